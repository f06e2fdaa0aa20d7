#!/usr/bin/env bash
# Sets up, builds and plays the game in its window. Extra arguments go to the game
# (for example --data <folder> for a separate save).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ledgerdash
exec build/release/app/ledgerdash "$@"
