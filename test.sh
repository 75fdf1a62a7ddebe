#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in build/ (the dev preset), then in
# build-asan/ under the address and undefined-behaviour sanitizers (the asan preset, whose
# environment makes any finding fail its test). CI runs exactly this.
# Each step's elapsed seconds go to stderr as it ends, and all of them to stdout at the end.
set -euo pipefail
cd "$(dirname "$0")"

timings=()
# step NAME COMMAND...: runs COMMAND and notes how long it took, also when it fails.
step() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  local line
  line=$(printf '%-12s %5d s' "$name" $((SECONDS - start)))
  [ "$status" -eq 0 ] || line+=" (failed, status $status)"
  timings+=("$line")
  echo "time: $line" >&2
  return "$status"
}
summary() {
  local status=$?
  echo "Elapsed seconds:"
  local line
  for line in "${timings[@]}"; do echo "  $line"; done
  printf '  %-12s %5d s\n' total "$SECONDS"
  exit "$status"
}
trap summary EXIT

step packages scripts/install-deps.sh
step "dev build" scripts/build.sh dev
step "dev tests" ctest --preset dev -j "$(nproc)"
step "asan build" scripts/build.sh asan
step "asan tests" ctest --preset asan -j "$(nproc)"
