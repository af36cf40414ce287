#!/usr/bin/env bash
# Builds the game (release) in the repository and starts it in the folder this was called
# from, so that folder is searched for the game files and gets the screenshots and
# recordings; arguments go to the game.
set -euo pipefail
repo="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$repo"
  scripts/deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target quillvane
)
exec "$repo/build/release/quillvane" "$@"
