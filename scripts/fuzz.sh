#!/usr/bin/env bash
# Builds the coverage-guided fuzz targets of fuzz/ with clang (build-fuzz) and runs each for
# SECONDS (default 60) over its seeds: fuzz/corpus/READER/ is copied into fuzz-out/READER/corpus/,
# which keeps what the runs add for the next run, fuzz/dict/READER.dict is the target's dictionary
# when present, and a crasher (crash-, leak-, oom-, timeout- file) lands in fuzz-out/READER/. A
# target stops at its first crasher. Prints per target the inputs run, the edges covered (libFuzzer's
# "cov:") and the crashers, and exits 1 when a target crashed. ZIZUZA_FUZZ_TARGETS="obj drux"
# limits the run to some targets; as many run at once as there are processors and memory for them,
# or ZIZUZA_FUZZ_PARALLEL, and the build uses ZIZUZA_FUZZ_JOBS processes (all by default).
# `scripts/setup.sh fuzz [SECONDS]` installs the compiler and unpacks the image library's source
# first (scripts/freeimage_source.sh), which the build then compiles with the readers.
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

export CCACHE_BASEDIR="$top"
jobs=${ZIZUZA_FUZZ_JOBS:-$(nproc)}
# The image library's source, when scripts/freeimage_source.sh has unpacked it, is compiled into
# the fuzz build instead of linking the system's copy.
freeimage=()
if [ -f build-fuzz/freeimage-source/Source/FreeImage.h ]; then
  freeimage=(-DZIZUZA_FREEIMAGE_SOURCE="$top/build-fuzz/freeimage-source")
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZUZA_FUZZ=ON -DZIZUZA_TESTS=OFF \
  "${freeimage[@]}"
cmake --build build-fuzz -j "$jobs" --target fuzz

if [ -n "${ZIZUZA_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<< "$ZIZUZA_FUZZ_TARGETS"
else
  targets=()
  for harness in fuzz/*_fuzz.cpp; do
    name=$(basename "$harness" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

# Each target may take its whole RSS limit. No reader may take one block of more than a quarter
# of it for inputs of the seeds' size: the readers bound what files may claim well below that.
rss_limit_mb=2048
malloc_limit_mb=512
available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
parallel=$(( available_mb / (rss_limit_mb + 512) ))
[ "$parallel" -gt "$jobs" ] && parallel=$jobs
# ZIZUZA_FUZZ_PARALLEL sets the targets running at once instead (a machine shared with others, or
# targets known to stay far below their limit: the image targets take about 300 MB each).
if [ -n "${ZIZUZA_FUZZ_PARALLEL:-}" ]; then
  parallel=$ZIZUZA_FUZZ_PARALLEL
fi
[ "$parallel" -lt 1 ] && parallel=1

run_target() {
  local reader=$1 out=fuzz-out/$1
  mkdir -p "$out/corpus"
  if [ -d "fuzz/corpus/$reader" ]; then
    cp -n "fuzz/corpus/$reader"/* "$out/corpus/" 2>/dev/null || true
  fi
  local options=(-max_total_time="$seconds" -rss_limit_mb="$rss_limit_mb" -malloc_limit_mb="$malloc_limit_mb"
                 -timeout=10 -print_final_stats=1 -artifact_prefix="$out/")
  if [ -f "fuzz/dict/$reader.dict" ]; then
    options+=(-dict="fuzz/dict/$reader.dict")
  fi
  local status=0
  DISPLAY=:none UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/bin/fuzz_$reader" "${options[@]}" "$out/corpus" > "$out/fuzz.log" 2>&1 || status=$?
  echo "$status" > "$out/status"
}

echo "fuzzing ${#targets[@]} targets for $seconds s each, $parallel at a time"
for reader in "${targets[@]}"; do
  if [ ! -x "build-fuzz/bin/fuzz_$reader" ]; then
    echo "no fuzz target fuzz_$reader" >&2
    exit 2
  fi
done
running=0
for reader in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$reader" &
  running=$((running + 1))
done
wait || true

crashed=0
printf '%-22s %12s %8s  %s\n' target inputs edges crashers
for reader in "${targets[@]}"; do
  out=fuzz-out/$reader
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log" | tail -n 1)
  # A target that ended before its first run (a start-up check) has no coverage line.
  edges=$(grep -o 'cov: [0-9]*' "$out/fuzz.log" | tail -n 1 | cut -d' ' -f2 || true)
  artifacts=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$out/fuzz.log" | tr '\n' ' ')
  status=$(cat "$out/status")
  if [ "$status" != 0 ]; then
    crashed=1
    [ -n "$artifacts" ] || artifacts="exit status $status, see $out/fuzz.log"
  fi
  printf '%-22s %12s %8s  %s\n' "$reader" "${inputs:-?}" "${edges:-?}" "${artifacts:-none}"
done
exit "$crashed"
