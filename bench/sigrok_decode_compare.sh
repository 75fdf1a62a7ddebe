#!/bin/sh
# Puts the sigrok engine beside sigrok-cli on the same samples: a full page of 262144 samples at
# 10 ns with a 1 Mbaud UART on channel 0, decoded with sigrok's UART decoder. The engine's figure
# comes from bench_annotations (the samples handed over packed from the bit planes, in chunks);
# sigrok-cli reads the same samples from a binary file (one byte a sample) and starts a process.
# Not part of the test suite.
#
#   bench/sigrok_decode_compare.sh BUILD_DIR
#
# Prints the wall time (best of five) of both and their ratio: the library decodes on threads of
# its own, so the CPU time of the calling thread would leave the decode out.
set -eu
build=${1:?usage: $0 BUILD_DIR}
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/bench_annotations" --write-samples "$work/samples.bin"

sigrok_us=$(python3 - "$work/samples.bin" <<'PY'
import subprocess, sys, time
best = None
for _ in range(5):
    before = time.perf_counter()
    subprocess.run(["sigrok-cli", "-i", sys.argv[1], "-I", "binary:numchannels=8:samplerate=100000000",
                    "-P", "uart:rx=0:baudrate=1000000", "-A", "uart=rx-data"],
                   check=True, stdout=subprocess.DEVNULL)
    t = time.perf_counter() - before
    best = t if best is None else min(best, t)
print(int(best * 1e6))
PY
)
ours_us=$(QT_QPA_PLATFORM=offscreen "$build/bin/bench_annotations" --benchmark_filter=BM_SigrokUart \
            --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
          python3 -c '
import csv, sys
rows = [r for r in csv.reader(sys.stdin) if r and r[0].startswith("BM_SigrokUart") and "_" not in r[0][len("BM_SigrokUart"):].replace("/real_time", "")]
# name,iterations,real_time,cpu_time,time_unit,...
best = min(float(r[2]) for r in rows)
unit = rows[0][4]
print(int(best * {"ns": 1e-3, "us": 1, "ms": 1e3, "s": 1e6}[unit]))
')
echo "sigrok-cli: ${sigrok_us} us (process start, file read, decode)"
echo "engine:     ${ours_us} us (decode of the page in the process)"
python3 -c "print('ratio sigrok-cli / engine: %.2f' % ($sigrok_us / max($ours_us, 1)))"
