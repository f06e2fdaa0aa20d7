#!/usr/bin/env bash
# Builds the web game, serves it on 127.0.0.1 and plays it in Debian's headless
# Chromium (tests/web/web-test.mjs, through playwright-core from the npm registry).
# Also checks that the web build's number conversions write what the desktop's do.
#   scripts/web-test.sh                 build and test
#   LEDGER_WEB_SHOTS=DIR scripts/web-test.sh   also keep the test's screenshots in DIR
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

scripts/web.sh
# The README gives the download's size ("about N MB to download"): it stays within 0.1 MB.
readme_mb=$(grep -o 'about [0-9.]* MB to download' README.md | grep -o '[0-9.]*' | head -n 1)
download=0
for f in index.html index.js index.wasm index.data; do download=$((download + $(gzip -9 -c "build/web/$f" | wc -c))); done
if ! awk -v b="$download" -v r="${readme_mb:-0}" 'BEGIN { d = b / 1048576 - r; exit !(r > 0 && d <= 0.1 && d >= -0.1) }'; then
  echo "web test: the download is $download bytes, not about ${readme_mb:-?} MB as the README says" >&2
  exit 1
fi
echo "ok   the download is about $readme_mb MB, as the README says ($download bytes)"
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The web build's libc++ lacks floating-point <charconv>; cmake/web-include/charconv
# stands in for it and must write and read numbers as the desktop's library does.
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
g++ -std=c++20 -O1 -o "$work/charconv-desktop" tests/web/charconv_cases.cpp
em++ -std=c++20 -O1 -sSINGLE_FILE=1 -isystem cmake/web-include -o "$work/charconv-web.js" tests/web/charconv_cases.cpp
"$work/charconv-desktop" >"$work/desktop.txt"
node "$work/charconv-web.js" >"$work/web.txt"
if ! diff -u "$work/desktop.txt" "$work/web.txt" >"$work/charconv.diff"; then
  head -40 "$work/charconv.diff"
  echo "web test: the web build's <charconv> differs from the desktop's" >&2
  exit 1
fi
echo "ok   the web build's <charconv> agrees with the desktop's ($(wc -l <"$work/desktop.txt") cases)"

# The synthesiser renders the shipped sounds to the same samples on both.
synth_sources=(tests/web/synth_cases.cpp engine/audio/Synth.cpp engine/audio/SoundBank.cpp)
g++ -std=c++20 -O2 -I. -o "$work/synth-desktop" "${synth_sources[@]}"
em++ -std=c++20 -O2 -fexceptions -sSINGLE_FILE=1 -sNODERAWFS=1 -I. -isystem build/web-cmake/header-libraries \
  -o "$work/synth-web.js" "${synth_sources[@]}"
"$work/synth-desktop" content/Audio/Sounds.json >"$work/synth-desktop.txt"
node "$work/synth-web.js" content/Audio/Sounds.json >"$work/synth-web.txt"
if ! diff -u "$work/synth-desktop.txt" "$work/synth-web.txt"; then
  echo "web test: the web build's synthesiser renders other samples than the desktop's" >&2
  exit 1
fi
echo "ok   the web build renders the same samples as the desktop's ($(wc -l <"$work/synth-desktop.txt") sounds)"

# playwright-core, pinned by tests/web/package-lock.json; the browser is the system's.
if [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi

# The page sends analytics to a real collector: the desktop game's own command. The
# newest desktop build is taken (CI has just built build/ci); without one, a debug build.
collector_exe=$(ls -t build/{ci,debug,release}/app/ledgerdash 2>/dev/null | head -n 1 || true)
if [ -z "$collector_exe" ]; then
  jobs=$(ledger_jobs)
  cmake --preset debug >/dev/null
  cmake --build --preset debug -j "$jobs" --target ledgerdash
  collector_exe=build/debug/app/ledgerdash
fi

# A port nobody listens on, then the page's own small server on it.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 scripts/web-server.py --bind 127.0.0.1 --port "$port" --directory build/web 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

shots=()
[ -z "${LEDGER_WEB_SHOTS:-}" ] || shots=(--shots "$LEDGER_WEB_SHOTS")
# The test stops the server near its end, to play offline from the service worker.
node tests/web/web-test.mjs --url "http://127.0.0.1:$port/" --chromium "$(command -v chromium)" --server-pid "$server" \
  --collector-exe "$collector_exe" "${shots[@]}"
