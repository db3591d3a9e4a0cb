#!/usr/bin/env bash
# Installs what the system needs on Debian 12, builds it and runs either the example client
# ("main") or every test under the sanitizers ("test"); "tsan" builds the ThreadSanitizer tree and
# runs its entries; "bench" also installs the peers that only benchmarks compare against and
# builds the benchmark programs; "fuzz [SECONDS]" builds the coverage-guided fuzz targets with
# clang and runs each for SECONDS (default 60). Run as root from the checkout.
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
# with, the test displays and window tools, the tracer that watches for X connections, the file
# checkers and the network peers.
test_packages=(
  ccache git libgtest-dev libgmock-dev libgsl-dev libtinyexr-dev libeigen3-dev liblcms2-dev
  xvfb openbox x11-utils xdotool xclip strace libgl1-mesa-dri imagemagick pngcheck openexr libtiff-tools
  libxml2-utils assimp-utils python3 python3-lz4 gzip lua-dkjson curl openssl
)
# Peers that only the benchmarks link or run (blender renders the path tracing comparison), and
# the benchmark frameworks; never installed by the test command.
bench_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libzstd-dev liblzma-dev libtinyobjloader-dev libopenimageio-dev libembree-dev blender
)
# The fuzz build's compiler: Debian's clang 14 brings libFuzzer and the sanitizer runtimes; the
# image library is built from its source there, against the codecs' headers (dpkg-dev unpacks it).
fuzz_packages=(clang libclang-rt-14-dev dpkg-dev libopenjp2-7-dev libraw-dev libjxr-dev libwebp-dev)
if [ "$mode" = test ] || [ "$mode" = tsan ]; then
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
    # every entry), then the build a user makes with CMake's default generator in Release. Every
    # entry runs once on each: an entry that fails (a crash, a timeout, a failed check) fails the
    # run, and the last lines name every failed entry of both roads with ctest's reason.
    failed=()
    # Runs a road's entries; its failures go into `failed`, as "road: entry (reason)".
    run_entries() {
      local road=$1 folder=$2 log="$2/Testing/first-run.log" code=0
      mkdir -p "$folder/Testing"
      # Each road's tests keep their files in a folder of their own, so that two runs on one
      # machine (two checkouts, or a developer's run beside CI) never share a fixture's folder.
      local scratch
      scratch=$(mktemp -d "${TMPDIR:-/tmp}/zizuza-tests.XXXXXX")
      (cd "$folder" && TEST_TMPDIR="$scratch/" ctest --output-on-failure -j "$test_jobs") 2>&1 | tee "$log" || code=$?
      rm -rf "$scratch"
      if [ "$code" -ne 0 ]; then
        local entries
        entries=$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - //p' "$log")
        [ -n "$entries" ] || entries="ctest ended with status $code"
        while IFS= read -r entry; do
          failed+=("$road: $entry")
        done <<<"$entries"
      fi
    }
    started=$SECONDS
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZUZA_SANITIZE=ON
    cmake --build build-test -j "$jobs"
    built=$SECONDS
    echo "sanitizer build, configure and build: $((built - started)) s"
    run_entries "sanitizer road" build-test
    tested=$SECONDS
    echo "sanitizer build: configure and build $((built - started)) s, tests $((tested - built)) s"
    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
    cmake --build build-release -j "$jobs"
    release_built=$SECONDS
    release_out=$(mktemp -d)
    ./build-release/bin/zizuza_example /usr/share/assimp/models/OBJ/box.obj -o "$release_out" ||
      failed+=("release road: the example client's render of box.obj (exit status $?)")
    rm -rf "$release_out"
    run_entries "release road" build-release
    echo "sanitizer build: configure and build $((built - started)) s, tests $((tested - built)) s;" \
         "release build: configure and build $((release_built - tested)) s, tests $((SECONDS - release_built)) s"
    if [ "${#failed[@]}" -ne 0 ]; then
      echo "${#failed[@]} entries failed (each entry runs once):"
      printf '  %s\n' "${failed[@]}"
      exit 1
    fi
    echo "every entry of both roads passed on its first run"
    ;;
  tsan)
    # The ThreadSanitizer build instruments the whole library a second time: with its entries it
    # does not fit the test command's cold two-core hour, so it is a command of its own. It builds
    # the entries labelled tsan (target tsan_tests) and runs them once each: a report is a race
    # or a lock-order inversion, never a flaky window, so nothing is run again. On a shared
    # machine ZIZUZA_JOBS caps the build's and the run's width (each entry runs several threads).
    jobs=${ZIZUZA_JOBS:-$jobs}
    test_jobs=${ZIZUZA_JOBS:-$test_jobs}
    started=$SECONDS
    cmake -S . -B build-tsan -G Ninja -DZIZUZA_TSAN=ON
    cmake --build build-tsan -j "$jobs" --target tsan_tests
    built=$SECONDS
    status=0
    (cd build-tsan && ctest -L tsan --output-on-failure -j "$test_jobs") || status=$?
    echo "thread sanitizer build: configure and build $((built - started)) s, tests $((SECONDS - built)) s"
    exit "$status"
    ;;
  bench)
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIZUZA_TESTS=OFF -DZIZUZA_BENCHMARKS=ON
    cmake --build build-bench -j "$jobs"
    ls build-bench/bin/*_bench
    ;;
  fuzz)
    if [ "${ZIZUZA_SKIP_INSTALL:-0}" != 1 ]; then
      bash scripts/freeimage_source.sh build-fuzz/freeimage-source
    fi
    exec bash scripts/fuzz.sh "${2:-60}"
    ;;
  *)
    echo "usage: $0 main|test|tsan|bench|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
