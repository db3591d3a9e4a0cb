#!/usr/bin/env bash
# Which functions the test suite never calls. Builds the tree with gcc's coverage counters in
# a build directory of its own (build-coverage), runs the tests (every ctest entry, or the
# entries the arguments after "--" choose), and writes per source file of engine/ and plugin/
# the functions whose counters stayed at zero:
#   build-coverage/coverage/uncalled.txt  every file with its never-called functions (line, name)
#   build-coverage/coverage/summary.txt   per folder: functions, called, never called
# and prints the summary. "report" reads the counters of the last run again without building
# or testing.
#
#   scripts/coverage.sh [-jN] [report] [-- ctest arguments, e.g. -R test_plugin]
#
# What counts: functions the compiler emitted (an inline function no unit uses is not emitted
# and so not listed), called in any process that ended normally. A test child that ends with
# _exit writes no counters unless it calls __gcov_dump first (the plug-in tests' fresh processes
# do, under ZIZUZA_COVERAGE), so what only other such children call is listed as never called.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=build-coverage
jobs=4
report_only=0
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j*) jobs=${1#-j} ;;
    report) report_only=1 ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "usage: $0 [-jN] [report] [-- ctest arguments]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$report_only" = 0 ]; then
  export CCACHE_BASEDIR="$top"
  # -O1 keeps the render tests' run time near the sanitizer road's; the counters are placed
  # before inlining, so a function inlined into its callers still counts its calls.
  flags="-O1 -g1 -DNDEBUG -DZIZUZA_COVERAGE --coverage"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage -DCMAKE_MODULE_LINKER_FLAGS=--coverage >/dev/null
  ninja -C "$build" -j "$jobs"
  # Counters of an earlier run would count as calls of this one.
  find "$build" -name '*.gcda' -delete
  (cd "$build" && DISPLAY=:none ctest -j "$jobs" --output-on-failure "${ctest_args[@]}") || echo "coverage: some tests failed; their calls count all the same" >&2
fi

out="$build/coverage"
rm -rf "$out"
mkdir -p "$out/json"
# One JSON document per object's counters; gcov runs in the object's folder so that it finds
# the matching notes file.
find "$build" -name '*.gcda' -print0 | xargs -0 -r -n 32 -P "$jobs" sh -c '
  for gcda in "$@"; do
    dir=$(dirname "$gcda")
    (cd "$dir" && gcov --json-format --stdout "$(basename "$gcda")" 2>/dev/null) > "$0/$(echo "$gcda" | md5sum | cut -c1-16).json" || true
  done' "$out/json"
/usr/bin/python3 "$top/scripts/coverage_summary.py" --top "$top" --out "$out" "$out/json"
cat "$out/summary.txt"
