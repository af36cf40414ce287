#!/usr/bin/env bash
# Builds the game (release) and starts it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quillvane
exec build/release/quillvane "$@"
