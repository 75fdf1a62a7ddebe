#!/usr/bin/env bash
# Installs what the programs need, builds the programs only (build-run/), and starts the analyzer
# window on the simulated instrument. ./test.sh is the full check.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh run
model="${SEIRAN_MODEL:-11}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running one capture with seiran-cli instead of the window."
  exec build-run/bin/seiran-cli --simulate "$model" capture
fi
exec build-run/bin/seiran --simulate "$model"
