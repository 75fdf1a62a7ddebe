#!/usr/bin/env bash
# Retakes every picture of README.md and docs/ from the current build, in one command:
#   scripts/screenshots.sh [dev|run]
# It builds with that preset first (dev, into build/, by default; run builds only the programs,
# into build-run/), then runs each picture's program on the simulated instrument without a
# display (under xvfb-run when it is installed, else on Qt's offscreen platform) and writes the
# PNG files into docs/. A picture that cannot be made stops the script with a message and a
# status that is not 0, and the pictures already in docs/ stay as they were.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
case "$preset" in
  dev) dir=build ;;
  run) dir=build-run ;;
  *) echo "usage: scripts/screenshots.sh [dev|run]" >&2; exit 2 ;;
esac
# xvfb-run and pdftoppm come with the packages of the tests (a no-op when they are installed).
scripts/install-deps.sh
scripts/build.sh "$preset"
bin="$PWD/$dir/bin"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs' own settings file stays out of the picture: each run starts from the defaults.
export SEIRAN_HOME="$work/home"
mkdir -p "$SEIRAN_HOME"
cp -r "$bin"/. "$SEIRAN_HOME"/
rm -f "$SEIRAN_HOME/Seiran.ini"

if command -v xvfb-run > /dev/null; then
  display=(xvfb-run -a -s "-screen 0 1600x1200x24")
else
  display=(env QT_QPA_PLATFORM=offscreen)
fi

made=()
# window NAME ARGS...: the analyzer window on the simulated TK-C4 (type 11), one picture.
window() {
  local name=$1; shift
  echo "docs/$name.png: seiran --simulate 11 $*"
  "${display[@]}" "$SEIRAN_HOME/seiran" --simulate 11 "$@" --screenshot "$work/$name.png" > "$work/$name.log" 2>&1 \
    || { cat "$work/$name.log" >&2; echo "screenshots.sh: docs/$name.png could not be made" >&2; exit 1; }
  [ -s "$work/$name.png" ] || { echo "screenshots.sh: seiran wrote no docs/$name.png" >&2; exit 1; }
  made+=("$name")
}

# README: the window after a capture, with the trigger in the middle, a bus and the A-B readout.
window seiran-capture --interval 100nS --position 中央 --cursors -320,320 --bus "12-15=CNT[7..4]"
# README and user guide: UART and I2C decoded by sigrok's decoders in annotation rows.
window seiran-decoded --interval 100nS --position 中央 --zoom "×1/8" \
  --sigrok 'uart:rx=CH4:baudrate=115200:format=ascii' --sigrok 'i2c:scl=CH5:sda=CH6'
# User guide, the analyzer pages.
window seiran-measure --interval 100nS --position 中央 --cursors -20,80 --zoom "×4"
window seiran-bus --interval 100nS --bus "12-15=CNT[7..4]" --zoom "×1/4"
window seiran-whole-data --zoom "全データ"
window seiran-zoomed --interval 10nS --zoom "×8"
window seiran-32ch --mode "100MHz 32ch 32Kbit"
window seiran-compressed --mode "圧縮 100MHz 16ch 256Kbit"
# User guide, a pattern drawn on the generator page 信号発生１.
window seiran-generator --page 4

# User guide, the waveform copy: seiran-cli writes it as a PDF, and poppler's pdftoppm (a reader
# that is not ours) renders the PDF to PNG.
echo "docs/seiran-copy.png: seiran-cli --simulate 11 capture --picture copy.pdf | pdftoppm"
(cd "$work" && "$SEIRAN_HOME/seiran-cli" --simulate 11 capture --picture copy.pdf > copy.log 2>&1) \
  || { cat "$work/copy.log" >&2; echo "screenshots.sh: the waveform copy could not be made" >&2; exit 1; }
pdftoppm -png -r 110 -singlefile "$work/copy.pdf" "$work/seiran-copy"
[ -s "$work/seiran-copy.png" ] || { echo "screenshots.sh: pdftoppm wrote no picture" >&2; exit 1; }
made+=(seiran-copy)

mkdir -p docs
for name in "${made[@]}"; do cp "$work/$name.png" "docs/$name.png"; done
echo "${#made[@]} pictures written into docs/"
