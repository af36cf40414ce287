#!/usr/bin/env bash
# Builds everything (debug) and runs the whole test suite. The game is built once more as
# ./run.sh builds it (release): the optimiser sees things the debug build does not, and a
# warning there would greet every new player's first build. Each long step says what it does
# first: on a fresh clone the two builds take minutes each.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
started=$SECONDS
step() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$1"; }
cmake --preset debug >/dev/null
step "Building the debug tree (the engine, the tests and the tools)..."
cmake --build --preset debug
cmake --preset release >/dev/null
step "Building the game as ./run.sh does (release)..."
# Shown as it goes, and kept to look for warnings afterwards.
release_log=$(mktemp)
trap 'rm -f "$release_log"' EXIT
cmake --build --preset release --target quillvane 2>&1 | tee "$release_log"
if grep -q 'warning:' "$release_log"; then
  echo "The release build of the game has compiler warnings (above)." >&2
  exit 1
fi
step "Running the tests..."
ctest --preset debug
step "Done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s."
