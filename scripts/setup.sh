#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: it installs
# only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libglm-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The window and the renderer: GLFW, OpenGL, Mesa's software driver (llvmpipe), and
  # a virtual display for shots and the display tests on machines without one.
  libglfw3-dev libgl-dev libgl1-mesa-dri xvfb xauth
  # clang 14 builds the fuzz targets: libFuzzer and the sanitizer runtimes, and
  # llvm's symbolizer for readable crash reports.
  clang libclang-rt-14-dev llvm
)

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
