#!/usr/bin/env bash
# Sets up, builds and plays the game. Arguments go to `ledgerdash sim` (for example
# --data <folder> for a separate save); without any it plays three levels with the
# seek-money autopilot and collects the money each time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ledgerdash
[ $# -gt 0 ] || set -- --levels 3 --steer seek-money --collect plain
exec build/release/app/ledgerdash sim "$@"
