#!/usr/bin/env bash
# Configures (once) and builds with a CMake preset: `dev` (the default, into build/, everything,
# warnings as errors), `asan` (into build-asan/, with the sanitizers) or `run` (into build-run/,
# the programs only, for a first start).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
case "$preset" in
  dev) dir=build; deps=all ;;
  asan) dir=build-asan; deps=all ;;
  run) dir=build-run; deps=run ;;
  *) echo "usage: scripts/build.sh [dev|asan|run]" >&2; exit 2 ;;
esac
scripts/install-deps.sh "$deps"
[ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
