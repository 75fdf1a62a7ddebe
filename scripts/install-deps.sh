#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: `scripts/install-deps.sh run` only what the
# programs need to build and run; with no argument also what the tests, benchmarks and
# screenshots need.
# unrtf: the tests convert a protocol data file with it, as a reader of ours that is not ours;
# emf2svg and poppler-utils read our waveform pictures and printouts in the same way.
# umockdev, libumockdev-dev: a mocked USB bus, so the libusb path runs against the simulated instrument.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-svg-dev libusb-1.0-0-dev
  libsigrokdecode-dev qt6-translations-l10n fonts-vlgothic
)
if [ "${1:-all}" != run ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    dpkg-dev groff-base
    unrtf sigrok-cli
    emf2svg poppler-utils
    umockdev libumockdev-dev
  )
fi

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
