#!/bin/sh
# What a user waits for, against sigrok-cli on the same samples and against a display frame.
# Not part of the test suite.
#
#   bench/compare_sigrok.sh BUILD_DIR [RUNS]
#   SEIRAN_BEFORE=OTHER/seiran-cli bench/compare_sigrok.sh BUILD_DIR [RUNS]
#
# Whole processes are timed RUNS times (default 7), the programs taking turns run by run; each
# row gives the median wall time and the median CPU time (user + system) of both programs and
# their ratio. The machine may be shared: CPU time is the steadier figure. With SEIRAN_BEFORE,
# another seiran-cli (an older build) takes its turn too and gets the same columns, so that a
# change is measured against its base in the same minutes. The first row is start-up alone
# (--version). The in-process rows come from bench_render and bench_files (median of RUNS
# repetitions) against their targets.
#
# The samples: a full "(Ver 5.0)" file, 262144 samples x 32 channels, channel c of word w being
# ((w + 1) * K) >> (c % 7) as in bench_files; sigrok-cli reads the same samples from a one-column
# hexadecimal CSV file. Needs sigrok-cli (Debian package sigrok-cli) and python3.
set -eu
build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-7}
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is not installed" >&2; exit 1; }
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/bin/seiran-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$here/../tests/data/analyzer/v50.ana" x.ana samples.csv <<'PY'
import sys
K = 0x9E3779B97F4A7C15
M = (1 << 64) - 1
header = open(sys.argv[1], "rb").read().split(b"\r\n")[:214]
header[9] = b"262144"  # (データ数)
values = []
for w in range(262144 // 64):
    words = [(((w + 1) * K) & M) >> (c % 7) for c in range(32)]
    for b in range(64):
        v = 0
        for c in range(32):
            v |= ((words[c] >> b) & 1) << c
        values.append(v)
with open(sys.argv[2], "wb") as out:
    out.write(b"\r\n".join(header) + b"\r\n")
    out.write(b"".join(b"%08X\r\n" % v for v in values))
with open(sys.argv[3], "w", newline="") as out:
    out.write("".join("%08X\r\n" % v for v in values))
PY
"$cli" export x.ana --vcd x.vcd >/dev/null
# The decode row needs text on a wire: a capture of the simulated TK-C4, whose channel 4 carries
# a line at 115200 baud, and the same samples for sigrok-cli.
"$cli" --simulate 11 capture --interval 100nS --save uart.ana >/dev/null
python3 - <<'PY'
lines = open("uart.ana", "rb").read().split(b"\r\n")
start = lines.index("(データ)".encode("cp932")) + 1
with open("uart.csv", "w", newline="") as out:
    out.write("".join(line.decode() + "\r\n" for line in lines[start:] if line))
PY
csv="csv:column_formats=x32:header=false:samplerate=100000000"

python3 - "$runs" "$cli" "$csv" "${SEIRAN_BEFORE:-}" <<'PY'
import os, resource, statistics, subprocess, sys, time
runs = int(sys.argv[1]); cli = sys.argv[2]; csv = sys.argv[3]; before = sys.argv[4]

def once(cmd, accepted):
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - t0
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode not in accepted:
        sys.exit("failed (%d): %s" % (r.returncode, " ".join(cmd)))
    return wall, (r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime)

# The commands of one row take turns, run by run; the medians of wall and CPU time in ms.
def timed(cmds, accepted):
    times = [([], []) for _ in cmds]
    for _ in range(runs):
        for (walls, cpus), cmd in zip(times, cmds):
            wall, cpu = once(cmd, accepted)
            walls.append(wall)
            cpus.append(cpu)
    return [(statistics.median(w) * 1e3, statistics.median(c) * 1e3) for w, c in times]

# Without an instrument a dump opens on the 16-channel page of 1024 samples, which cannot show all
# of it: seiran-cli reads and checks the whole dump and then exits with 1, which is accepted here.
rows = [
    ("start-up (--version)", ["--version"], ["sigrok-cli", "--version"]),
    ("open (Ver 5.0) 2.6 MB", ["open", "x.ana"],
     ["sigrok-cli", "-i", "samples.csv", "-I", csv, "-O", "null"]),
    ("decode 232C.ptc (TK-C4 UART)", ["decode", "uart.ana", "--protocol", "232C.ptc", "--no-color"],
     ["sigrok-cli", "-i", "uart.csv", "-I", csv.replace("100000000", "10000000"), "-P", "uart:rx=4:baudrate=115200"]),
    ("export --vcd", ["export", "x.ana", "--vcd", "out.vcd"],
     ["sigrok-cli", "-i", "samples.csv", "-I", csv, "-O", "vcd", "-o", "sigrok.vcd"]),
    ("open X.vcd (%.1f MB, 32 ch)" % (os.path.getsize("x.vcd") / 1e6), ["open", "x.vcd"],
     ["sigrok-cli", "-i", "x.vcd", "-O", "null"]),
]
programs = [("seiran", cli)] + ([("before", before)] if before else [])
print("%-28s" % ("whole process, median of %d" % runs)
      + "".join("%22s %16s" % ("%s wall / cpu ms" % name, "ratio wall / cpu") for name, _ in programs)
      + "%22s" % "sigrok wall / cpu ms")
for name, args, theirs in rows:
    accepted = (0, 1) if args[0] == "open" and args[1].endswith(".vcd") else (0,)
    results = timed([[program] + args for _, program in programs] + [theirs], accepted)
    tw, tc = results[-1]
    print("%-28s" % name + "".join("%10.1f / %9.1f %7.1fx / %5.1fx" % (ow, oc, tw / ow, tc / oc) for ow, oc in results[:-1])
          + "%10.1f / %9.1f" % (tw, tc))
PY

# bench NAME BINARY FILTER TARGET_MS: the median real and CPU time of a benchmark against a target.
bench() {
    "$build/bin/$2" --benchmark_filter="$3" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null | awk -F, -v name="$1" -v target="$4" '
        /_median"/ { scale = $5 == "\"us\"" ? 0.001 : ($5 == "\"ns\"" ? 0.000001 : 1)
                     printf "%-40s %8.2f / %7.2f ms  target %5.1f ms: %5.2fx of target (cpu)\n",
                            name, $3 * scale, $4 * scale, target, $4 * scale / target }'
}
echo
echo "in-process, median of $runs                 real / cpu"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} bench "redraw 64 ch whole data (frame 16 ms)" bench_render '^BM_RedrawWholeData/64/' 5
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} bench "redraw 64 ch x1" bench_render '^BM_RedrawTimesOne/64/262144' 3
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} bench "redraw 64 ch one in 64" bench_render '^BM_RedrawOneIn64/64/262144' 3
bench "save (Ver 5.0)" bench_files '^Save/Version50$' 15
