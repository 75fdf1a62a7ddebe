#!/bin/sh
# writer_bytes.sh SEIRAN_CLI WORK_DIR SOURCE_DIR [--record]
# Every writer keeps its bytes: the data files (.ana, .gen), the spreadsheet (.csv) and the Value
# Change Dump (.vcd) written from the older-version fixtures and from captures of each page kind
# on the simulated instruments must have the SHA-256 digests listed in writer_bytes.sha256. A
# change that is meant to change a file's bytes updates the list with --record (which prints it);
# any other change to a writer's output fails here with the name of the output.
set -u
cli=$1
work=$2
source=$3
record=${4:-}
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }

# run NAME ARGS...: runs seiran-cli with ARGS, which must succeed and write NAME.
run() {
    name=$1
    shift
    "$cli" "$@" > "$name.log" 2>&1 || fail "seiran-cli $* (exit $?): $(tail -3 "$name.log")"
    [ -s "$name" ] || fail "seiran-cli $* wrote no $name"
}

# Without an instrument: the file lays out the page it needs.
for version in v30 v31 v33 v34 v34_512 v40 v42 v43 v44 v50 v52; do
    for ext in ana csv vcd; do
        run "$version.$ext" open "$source/tests/data/analyzer/$version.ana" --save "$version.$ext"
    done
done

# Captures: bit planes of 16, 32 and 8 channels, compressed records, sampling enable, edge
# sampling, the serial mode's page and a generator mode's analyzer page.
capture() {
    base=$1
    model=$2
    mode=$3
    for ext in ana csv vcd; do
        if [ -n "$mode" ]; then
            run "$base.$ext" --simulate "$model" --mode "$mode" capture --save "$base.$ext"
        else
            run "$base.$ext" --simulate "$model" capture --save "$base.$ext"
        fi
    done
}
capture type11 11 ""
capture type7 7 ""
capture compressed 11 "圧縮 100MHz 16ch 256Kbit"
capture ch32 11 "100MHz 32ch 256Kbit"
capture sampling_enable 11 "ｸﾛｯｸ倍率x2 16ch 256Kbit"
capture serial 11 "232C 100MHz 2ch 256Kbit"
capture edge_sampling 7 "ｸﾛｯｸ倍率x1 16ch 256Kbit"
capture ch8 8 "200MHz 8ch 256Kbit"
capture generator_mode 7 "信号発生 8ch 32Kbit"

# Generator pages: a cell page and the large page of the generator mode.
run cells.gen --simulate 11 generate --pattern counter,0=01 --data-count 128 --save cells.gen
run large.gen --simulate 7 --mode "信号発生 8ch 32Kbit" generate --pattern counter,2=clock:3 --save large.gen

sha256sum -- *.ana *.csv *.vcd *.gen > unsorted || fail "sha256sum failed"
LC_ALL=C sort -k 2 unsorted > digests
if [ "$record" = "--record" ]; then
    cat digests
    exit 0
fi
diff -u "$source/tests/cli/writer_bytes.sha256" digests > digests.diff && exit 0
echo "Outputs whose bytes changed (- expected, + written):" >&2
cat digests.diff >&2
exit 1
