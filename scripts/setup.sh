#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: it installs
# only what is missing.
#   scripts/setup.sh        what the game, its tests and benchmarks need
#   scripts/setup.sh web    also the web build and its browser test (emscripten,
#                           Chromium, Node.js)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libglm-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The window and the renderer: GLFW, OpenGL, Mesa's software driver (llvmpipe), and
  # a virtual display for shots and the display tests on machines without one.
  libglfw3-dev libgl-dev libgl1-mesa-dri xvfb xauth
  # Sound on the desktop: OpenAL Soft; aplay plays what `ledgerdash sound` writes.
  libopenal-dev alsa-utils
  # Analytics: the collector's HTTP server is cpp-httplib; libcurl sends the queue to it.
  libcpp-httplib-dev libcurl4-openssl-dev
  # clang 14 builds the fuzz targets: libFuzzer and the sanitizer runtimes, and
  # llvm's symbolizer for readable crash reports.
  clang libclang-rt-14-dev llvm
  # The layout check of the C++ files (scripts/check-format.sh).
  clang-format
  # The collector's ClickHouse tests: a two-shard cluster of Debian's server, and the
  # ZooKeeper its ON CLUSTER statements go through.
  clickhouse-server zookeeper
)
web_packages=(emscripten chromium nodejs)

for list in "$@"; do
  case "$list" in
    web)
      packages+=("${web_packages[@]}")
      # Debian's Node.js comes without npm; other builds of it bring their own.
      command -v npm >/dev/null || packages+=(npm)
      ;;
    *) echo "setup.sh: unknown package list \"$list\" (known: web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
