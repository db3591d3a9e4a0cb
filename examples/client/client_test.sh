#!/usr/bin/env bash
# Installs the engine library into a fresh prefix, builds the smallest client against that copy
# alone (its own CMake project, the installed package) and runs it on a model: the image must be
# exposed as a daylight scene should be, with the model where the camera looks.
#
# Usage: client_test.sh BUILD_DIR CLIENT_SOURCE_DIR MODEL_OBJ CXX_COMPILER [COMPILER_LAUNCHER]
set -eu
build=$1
source=$2
model=$3
compiler=$4
launcher=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.txt"
# C++11, the oldest standard the header promises.
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_CXX_STANDARD=11 -DCMAKE_CXX_EXTENSIONS=OFF >"$work/configure.txt"
cmake --build "$work/build" >"$work/build.txt"
# The header comes from the prefix, nothing from the source tree.
project=$(cd "$source/../.." && pwd)
commands="$work/build/compile_commands.json"
if grep -qF "$project/engine" "$commands" || ! grep -qF "$work/prefix/include/zizuza" "$commands" ||
  ! grep -qF -- "-std=c++11" "$commands"; then
  echo "FAIL: the client was not compiled as C++11 against the installed header alone"
  cat "$commands"
  exit 1
fi
"$work/build/zizuza_client" "$model" "$work/image.ppm"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The mean of a region (W x H at X, Y; the whole image without one) of one channel expression.
mean() {
  local fx=$1 region=${2:-}
  if [ -n "$region" ]; then
    convert "$work/image.ppm" -crop "$region" +repage -fx "$fx" -format "%[fx:mean]" info:
  else
    convert "$work/image.ppm" -fx "$fx" -format "%[fx:mean]" info:
  fi
}
within() {
  awk -v v="$1" -v low="$2" -v high="$3" 'BEGIN {exit !(v >= low && v <= high)}'
}

size=$(identify -format "%w x %h" "$work/image.ppm")
[ "$size" = "320 x 240" ] || fail "image size $size"
overall=$(mean "(r+g+b)/3")
within "$overall" 0.1 0.8 || fail "mean brightness $overall: not a daylight exposure"
burnt=$(mean "r>0.99&&g>0.99&&b>0.99")
within "$burnt" 0 0.01 || fail "$burnt of the pixels burnt out white"
# The box fills the middle, lit but not white; the sky shows above it, blue; below the horizon,
# beside the box, the sky is black.
centre=$(mean "(r+g+b)/3" 60x60+130+120)
within "$centre" 0.15 0.95 || fail "the middle (the box) has brightness $centre"
sky_blue=$(mean "b-r" 320x12+0+0)
within "$sky_blue" 0.05 1 || fail "the top rows are not sky blue ($sky_blue)"
corner=$(mean "(r+g+b)/3" 30x30+0+210)
within "$corner" 0 0.02 || fail "the lower corner, below the horizon, has brightness $corner"

if [ "$failures" -ne 0 ]; then
  cat "$work"/*.txt
  exit 1
fi
echo "the installed library's client rendered a daylight image"
