#!/bin/sh
# vcd_sigrok.sh SEIRAN_CLI: a capture of the simulated TK-C4 exported as a Value Change Dump is
# read by sigrok-cli, whose UART decoder finds the instrument's text on channel 4 (wire CH4); the dump
# sigrok-cli writes of it opens in seiran-cli.
# Exits 77 (skipped) when sigrok-cli is not installed.
cli=${1:?usage: $0 SEIRAN_CLI}
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is not installed: skipped"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
"$cli" --simulate 11 capture --interval 100nS --save x.ana > capture.txt 2>&1 || { cat capture.txt; exit 1; }
"$cli" export x.ana --vcd x.vcd || exit 1
grep -q '^\$timescale 100 ns \$end$' x.vcd || { echo "no 100 ns timescale"; head -5 x.vcd; exit 1; }
sigrok-cli -i x.vcd -P uart:rx=CH4:baudrate=115200:format=ascii -A uart=rx-data > decoded.txt 2>&1 || {
  cat decoded.txt; exit 1; }
text=$(sed 's/^uart-1: //' decoded.txt | tr -d '\n')
echo "decoded: $text"
case "$text" in
  *"Hello from Seiran"*) ;;
  *) echo "the UART decoder did not find the text" >&2; exit 1 ;;
esac
# And back: the dump sigrok-cli writes (with its "META samplerate" line in front of the header)
# opens, the line passed over with one log line. The page without an instrument is narrower than
# the capture, so the command itself reports what it could not show.
sigrok-cli -i x.vcd -O vcd -o back.vcd || exit 1
"$cli" open back.vcd > back.txt 2>&1
grep -q 'データファイルを開きました。' back.txt || { echo "seiran-cli did not open sigrok-cli's dump"; cat back.txt; exit 1; }
if head -1 back.vcd | grep -q '^META'; then
  [ "$(grep -c '読み飛ばしました' back.txt)" = 1 ] || { echo "no single log line for the text in front"; cat back.txt; exit 1; }
fi
exit 0
