#!/usr/bin/env bash
# Builds everything (debug) and runs the whole test suite. The game is built once more as
# ./run.sh builds it (release): the optimiser sees things the debug build does not, and a
# warning there would greet every new player's first build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
cmake --preset release >/dev/null
release_log=$(cmake --build --preset release --target quillvane 2>&1) || { printf '%s\n' "$release_log"; exit 1; }
if grep -q 'warning:' <<<"$release_log"; then
  printf '%s\n' "$release_log"
  echo "The release build of the game has compiler warnings (above)." >&2
  exit 1
fi
ctest --preset debug
