#!/usr/bin/env bash
# Times the window from exec to its first shown frame, under a virtual display.
#   scripts/startup-time.sh [BUILD_DIR] [RUNS]     (default build/release, 10 runs)
# A small preloaded probe ends the game at its first buffer swap and prints the time.
# The process start time has clock-tick resolution (10 ms).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; }
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
esac
build="${1:-build/release}"
runs="${2:-10}"
if [ ! -x "$build/app/ledgerdash" ]; then
  echo "startup-time.sh: no $build/app/ledgerdash (build it first: cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "startup-time.sh: RUNS must be a whole number from 1, not \"$runs\"" >&2
  exit 2
fi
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
