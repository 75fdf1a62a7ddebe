#!/bin/sh
# same_as_simulate.sh LAUNCHER CLI MODEL ARGS...
# Runs `CLI ARGS` on the simulated instrument MODEL twice, each in a fresh folder: in-process with
# --simulate MODEL, and without --simulate under LAUNCHER, which puts the instrument behind a
# mocked USB device (libusb, the emulated kernel interface and back). Both must succeed, print
# the same (the time of day in the log aside) and leave the same files.
launcher=$1; cli=$2; model=$3; shift 3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/simulate" "$dir/usb" || exit 1
(cd "$dir/simulate" && "$cli" --simulate "$model" "$@" > ../simulate.txt 2>&1); simulated=$?
(cd "$dir/usb" && "$launcher" --verbose "$model" -- "$cli" "$@" > ../usb.txt 2> ../launcher.txt); mocked=$?
cat "$dir/usb.txt" "$dir/launcher.txt"
if [ "$simulated" -ne 0 ] || [ "$mocked" -ne 0 ]; then
  echo "same_as_simulate.sh: exit status $simulated with --simulate, $mocked through the mocked USB device" >&2
  cat "$dir/simulate.txt" >&2
  exit 1
fi
# The launcher's own report goes to standard error; the program's error output is in usb.txt.
stamp='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
sed -E "s#$stamp#TIME#g" "$dir/simulate.txt" > "$dir/a.txt"
sed -E "s#$stamp#TIME#g" "$dir/usb.txt" > "$dir/b.txt"
if ! diff "$dir/a.txt" "$dir/b.txt" >&2; then
  echo "same_as_simulate.sh: the output differs from --simulate" >&2
  exit 1
fi
if ! diff -r "$dir/simulate" "$dir/usb" >&2; then
  echo "same_as_simulate.sh: the files differ from --simulate" >&2
  exit 1
fi
# The transfers really went through the mocked device.
grep -Eq 'bulk in [1-9][0-9]* ' "$dir/launcher.txt" || { echo "same_as_simulate.sh: nothing was read through the mocked device" >&2; exit 1; }
exit 0
