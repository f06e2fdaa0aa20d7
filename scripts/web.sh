#!/usr/bin/env bash
# Builds the web game with emscripten into build/web/ (index.html, index.js,
# index.wasm, index.data) and prints its download size.
#   scripts/web.sh                      build
#   scripts/web.sh --serve              build, then serve it on http://127.0.0.1:8080/
#   scripts/web.sh --serve --host ADDR  serve on ADDR (0.0.0.0: every network, for a phone)
#   scripts/web.sh --serve --port N     another port
#   scripts/web.sh --no-build --serve   serve what was built
# Ctrl-C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

serve=0
build=1
host=127.0.0.1
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --no-build) build=0 ;;
    --host) host="${2:?--host needs an address}"; shift ;;
    --host=*) host="${1#--host=}" ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    --port=*) port="${1#--port=}" ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in ''|*[!0-9]*) echo "web.sh: --port must be a number" >&2; exit 2 ;; esac

out=build/web
if [ "$build" -eq 1 ]; then
  scripts/setup.sh web
  jobs=$(ledger_jobs)
  # emscripten builds its system libraries on first use, with as many jobs as this.
  export EMCC_CORES="$jobs"
  # emscripten's JavaScript tools use Debian's node modules (node-acorn); a Node.js
  # from elsewhere does not look for them there by itself.
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  emcmake cmake -S . -B build/web-cmake -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DLEDGER_BUILD_TESTS=OFF -DLEDGER_BUILD_BENCHMARKS=OFF \
    -DLEDGER_WEB_OUTPUT_DIR="$PWD/$out" >/dev/null
  cmake --build build/web-cmake -j "$jobs" --target ledgerdash_web
  # The download as a server that compresses would send it.
  total=0
  for f in index.html index.js index.wasm index.data; do
    size=$(gzip -9 -c "$out/$f" | wc -c)
    total=$((total + size))
    printf '  %-11s %9d bytes, %9d gzip-compressed\n' "$f" "$(wc -c <"$out/$f")" "$size"
  done
  awk -v out="$out" -v total="$total" \
    'BEGIN { printf "web build in %s/: %d bytes (%.2f MB) to download, gzip-compressed\n", out, total, total / 1048576 }'
fi

[ "$serve" -eq 1 ] || exit 0
[ -f "$out/index.html" ] || { echo "web.sh: nothing built in $out/ yet" >&2; exit 1; }
if [ "$host" = 0.0.0.0 ]; then
  echo "Serving $out/ on every network on port $port. Open on a phone on the same network:"
  for a in $(hostname -I 2>/dev/null); do
    case "$a" in *:*) ;; *) echo "  http://$a:$port/" ;; esac
  done
else
  echo "Serving $out/ at http://$host:$port/"
fi
echo "(Ctrl-C stops it)"
exec python3 scripts/web-server.py --bind "$host" --port "$port" --directory "$out"
