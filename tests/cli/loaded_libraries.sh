#!/bin/sh
# loaded_libraries.sh SEIRAN_CLI WORK_DIR
# Commands start with only what they need. A capture, and open, decode and export of a data file,
# load no graphics library (Qt Gui, Qt Svg), no sigrok decoder library and no Python; a picture
# loads the drawing module and a --sigrok decode libsigrokdecode, each only then. Without the
# drawing module a picture fails with the reason, before anything runs.
set -u
cli=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }

# loads NAME ARGS...: runs seiran-cli with ARGS (it must succeed) and prints the libraries it loaded.
loads() {
    name=$1
    shift
    LD_DEBUG=files "$cli" "$@" > "$name.out" 2> "$name.err" || fail "seiran-cli $*: $(cat "$name.out" "$name.err")"
    sed -n 's/.*file=\([^ ]*\) .*/\1/p' "$name.err" | sort -u
}
heavy='libQt6Gui|libQt6Svg|libsigrokdecode|libpython|seiran-cli-drawing'

loads capture --simulate 11 capture --save x.ana > capture.libs
grep -q 'libQt6Core' capture.libs || fail "LD_DEBUG shows no libraries: $(head -5 capture.err)"
for command in "open x.ana" "decode x.ana --protocol 232C.ptc --no-color" "export x.ana --vcd x.vcd" "open x.vcd"; do
    # shellcheck disable=SC2086
    libs=$(loads file $command)
    heavy_loaded=$(echo "$libs" | grep -E "$heavy")
    [ -z "$heavy_loaded" ] || fail "seiran-cli $command loads $(echo $heavy_loaded)"
done
[ -s x.vcd ] || fail "export wrote no VCD"

QT_QPA_PLATFORM=offscreen loads picture open x.ana --picture x.svg > picture.libs
grep -q 'seiran-cli-drawing' picture.libs || fail "a picture did not load the drawing module"
grep -q 'libQt6Gui' picture.libs || fail "a picture did not load Qt Gui"
grep -Eq 'libsigrokdecode|libpython' picture.libs && fail "a picture loads sigrok's decoder library"
loads sigrok open x.ana --sigrok uart:rx=4:baudrate=115200 > sigrok.libs
grep -q 'libsigrokdecode' sigrok.libs || fail "--sigrok did not load libsigrokdecode"
grep -Eq 'libQt6Gui|seiran-cli-drawing' sigrok.libs && fail "--sigrok loads the graphics libraries"

# A program without its drawing module beside it or installed: a picture fails and says why.
mkdir alone
cp "$cli" alone/seiran-cli
status=0
QT_QPA_PLATFORM=offscreen alone/seiran-cli --simulate 11 capture --picture y.svg > alone.out 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without the drawing module a picture exits with $status: $(cat alone.out)"
grep -q "cannot load the drawing module seiran-cli-drawing.so" alone.out || fail "no reason given: $(cat alone.out)"
[ ! -e y.svg ] || fail "a picture was written without the drawing module"
echo "loaded libraries: all checks passed"
