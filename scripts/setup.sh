#!/usr/bin/env bash
# Installs what the system needs on Debian 12, builds it and runs either the example client
# ("main") or every test under the sanitizers ("test"); "bench" also installs the peers that only
# benchmarks compare against and builds the benchmark programs; "fuzz [SECONDS]" builds the
# coverage-guided fuzz targets with clang and runs each for SECONDS (default 60). Run as root from
# the checkout.
set -euo pipefail
mode=${1:-main}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

# What the build (library, tools, host stand-in, plug-in, example client) links or compiles
# against, and what the example client's runs read; the fonts give the resource file's pictures
# their texts. Only the Boost component the build links is named; its headers come with it.
packages=(
  build-essential cmake ninja-build pkg-config
  juce-modules-source libfreetype-dev libpng-dev libjpeg-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
  libboost-dev libboost-filesystem-dev libssl-dev libcurl4-openssl-dev libfreeimage-dev libfreeimageplus-dev libtiff-dev
  zlib1g-dev liblz4-dev libluajit-5.1-dev libopenexr-dev libimath-dev libosd-dev libtinyxml2-dev libtclap-dev
  libcairo2-dev fonts-dejavu-core assimp-testmodels
)
# What only the tests build against or run: GoogleTest, the reference libraries they compare
# with, the test displays and window tools, the file checkers and the network peers.
test_packages=(
  ccache git libgtest-dev libgmock-dev libgsl-dev libtinyexr-dev libeigen3-dev liblcms2-dev
  xvfb openbox x11-utils xdotool xclip libgl1-mesa-dri imagemagick pngcheck openexr libtiff-tools
  libxml2-utils assimp-utils python3 python3-lz4 gzip lua-dkjson curl openssl
)
# Peers that only the benchmarks link or run (blender renders the path tracing comparison), and
# the benchmark frameworks; never installed by the test command.
bench_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libzstd-dev liblzma-dev libtinyobjloader-dev libopenimageio-dev libembree-dev blender
)
# The fuzz build's compiler: Debian's clang 14 brings libFuzzer and the sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)
if [ "$mode" = test ]; then
  packages+=("${test_packages[@]}")
elif [ "$mode" = bench ]; then
  packages+=("${bench_packages[@]}")
elif [ "$mode" = fuzz ]; then
  packages+=("${fuzz_packages[@]}")
fi
if [ "${ZIZUZA_SKIP_INSTALL:-0}" != 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${packages[@]}"
fi

# Compiler cache hits across checkouts in other folders.
export CCACHE_BASEDIR="$top"
jobs=$(nproc)
# The Release road's tests spend about a quarter of their time waiting on windows and sockets, so
# two more entries than cores keep the cores busy (the sanitizer road is busy either way).
test_jobs=$((jobs + 2))
case "$mode" in
  main)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIZUZA_TESTS=OFF
    cmake --build build -j "$jobs"
    ./build/bin/zizuza_example
    ./build/bin/zizuza_example /usr/share/assimp/models/OBJ/spider.obj
    ./build/bin/zizuza_example --script resources/scripts/scriptgraph_example.lua
    ;;
  test)
    # Two roads: the sanitizer build (Ninja, with AddressSanitizer's initialisation-order checks in
    # every entry), then the build a user makes with CMake's default generator in Release. Both
    # run every test; the run fails when either fails. An entry that fails is run once more (its
    # first output stays in the log): the windows' tests meet a loaded window manager now and then.
    started=$SECONDS
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZUZA_SANITIZE=ON
    cmake --build build-test -j "$jobs"
    built=$SECONDS
    echo "sanitizer build, configure and build: $((built - started)) s"
    status=0
    (cd build-test && ctest --output-on-failure --repeat until-pass:2 -j "$test_jobs") || status=$?
    tested=$SECONDS
    echo "sanitizer build: configure and build $((built - started)) s, tests $((tested - built)) s"
    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
    cmake --build build-release -j "$jobs"
    release_built=$SECONDS
    release_out=$(mktemp -d)
    ./build-release/bin/zizuza_example /usr/share/assimp/models/OBJ/box.obj -o "$release_out" || status=$?
    rm -rf "$release_out"
    (cd build-release && ctest --output-on-failure --repeat until-pass:2 -j "$test_jobs") || status=$?
    echo "sanitizer build: configure and build $((built - started)) s, tests $((tested - built)) s;" \
         "release build: configure and build $((release_built - tested)) s, tests $((SECONDS - release_built)) s"
    exit "$status"
    ;;
  bench)
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIZUZA_TESTS=OFF -DZIZUZA_BENCHMARKS=ON
    cmake --build build-bench -j "$jobs"
    ls build-bench/bin/*_bench
    ;;
  fuzz)
    exec bash scripts/fuzz.sh "${2:-60}"
    ;;
  *)
    echo "usage: $0 main|test|bench|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
