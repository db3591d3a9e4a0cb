#!/usr/bin/env bash
# Installs the engine library into a fresh prefix, builds the smallest client against that copy
# alone (its own CMake project, the installed package) and runs it on a model: the image must be
# exposed as a daylight scene should be, with the model where the camera looks. A model that does
# not exist and an image that cannot be written fail the client with a line naming that file; the
# library found through a relative LD_LIBRARY_PATH starts as well. The installed library exports
# the interface alone, under its versioned soname and a link name.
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
project=$(cd "$source/../.." && pwd)
library=$(readlink -f "$work/prefix/lib/libzizuza.so")
if [ ! -f "$library" ]; then
  echo "FAIL: no link name lib/libzizuza.so in the prefix"
  ls -l "$work/prefix/lib"
  exit 1
fi
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
case "$soname" in
  libzizuza.so.[0-9]*) ;;
  *) echo "FAIL: the installed library's soname is '$soname'"; exit 1 ;;
esac
if [ ! -e "$work/prefix/lib/$soname" ]; then
  echo "FAIL: no $soname in the prefix"
  exit 1
fi
bash "$project/engine/api/check_exported_symbols.sh" "$library" "$work/prefix/include/zizuza/api/zizuza.h" "$soname"
# C++11, the oldest standard the header promises.
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_CXX_STANDARD=11 -DCMAKE_CXX_EXTENSIONS=OFF >"$work/configure.txt"
cmake --build "$work/build" >"$work/build.txt"
# The header comes from the prefix, nothing from the source tree.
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
# The client's answer for a file that is not there, and for an image it cannot write.
expect_failure() {
  local expected=$1 image=$2
  shift 2
  local status=0
  "$work/build/zizuza_client" "$@" "$image" >"$work/failure.out" 2>"$work/failure.err" || status=$?
  [ "$status" -eq 1 ] || fail "the client exited with $status for $*"
  grep -qxF "$expected" "$work/failure.err" || fail "no line '$expected' for $*: $(cat "$work/failure.err")"
  if grep -q "^wrote" "$work/failure.out" || [ -e "$image" ]; then
    fail "the client wrote an image for $*"
  fi
}
expect_failure "could not load the model $work/missing.obj" "$work/missing.ppm" "$work/missing.obj"
# Found through a relative LD_LIBRARY_PATH (ahead of the client's run path), the library finds its
# resource file beside itself all the same.
(cd "$work/prefix" && LD_LIBRARY_PATH=lib "$work/build/zizuza_client" "$model" "$work/relative.ppm") \
  >"$work/relative.txt" 2>&1 || fail "with a relative LD_LIBRARY_PATH: $(cat "$work/relative.txt")"
[ -s "$work/relative.ppm" ] || fail "with a relative LD_LIBRARY_PATH: no image"
expect_failure "could not write $work/no/such/folder/image.ppm" "$work/no/such/folder/image.ppm" "$model"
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
