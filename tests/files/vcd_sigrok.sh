#!/bin/sh
# vcd_sigrok.sh SEIRAN_CLI: a capture of the simulated TK-C4 exported as a Value Change Dump is
# read by sigrok-cli, whose UART decoder finds the instrument's text on channel 4 (wire CH4).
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
  *"Hello from Seiran"*) exit 0 ;;
  *) echo "the UART decoder did not find the text" >&2; exit 1 ;;
esac
