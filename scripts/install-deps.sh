#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the screenshots need, if any is missing.
# unrtf: the tests convert a protocol data file with it, as a reader of ours that is not ours;
# emf2svg and poppler-utils read our waveform pictures and printouts in the same way.
# umockdev, libumockdev-dev: a mocked USB bus, so the libusb path runs against the simulated instrument.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-svg-dev libusb-1.0-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-vlgothic
  dpkg-dev groff-base
  unrtf sigrok-cli libsigrokdecode-dev
  qt6-translations-l10n
  emf2svg poppler-utils
  umockdev libumockdev-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq || echo "apt-get update failed; trying the package lists already here"
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
