#!/usr/bin/env bash
# Sets up, builds and plays the game: in its window where there is a display, with
# the arguments going to the game (for example --data <folder> for a separate save).
# Without a display it plays headless: the arguments go to `ledgerdash sim`; without
# any it plays three levels with the seek-money autopilot and collects the money.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(ledger_jobs)

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target ledgerdash
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/ledgerdash "$@"
fi
[ $# -gt 0 ] || set -- --levels 3 --steer seek-money --collect plain
exec build/release/app/ledgerdash sim "$@"
