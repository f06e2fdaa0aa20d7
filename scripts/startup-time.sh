#!/usr/bin/env bash
# Times the window from exec to its first shown frame, under a virtual display.
#   scripts/startup-time.sh [BUILD_DIR] [RUNS]     (default build/release, 10 runs)
# A small preloaded probe ends the game at its first buffer swap and prints the time.
# The process start time has clock-tick resolution (10 ms).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-10}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/probe.so" bench/startup/first_frame_probe.c -ldl
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1280x1024x24")
for i in $(seq "$runs"); do
  rm -rf "$work/data"
  mkdir "$work/data"
  LD_PRELOAD="$work/probe.so" "${display[@]}" "$build/app/ledgerdash" window --data "$work/data" 2>&1 | grep "first frame" || true
done
