#!/usr/bin/env bash
# Runs the test command as CI does, on a fresh clone of the current commit, in two ways:
#   load   three times in a row while a second process keeps every core busy: the first run
#          builds cold, the next two run every test again on the same build; each must pass.
#   cold2  once, cold, on two cores (taskset -c 0,1) and without the compiler cache, as a
#          small CI machine would run it.
# "all" (the default) does both. The packages must be installed already (the test command
# installs them). Prints each run's build and test times; exits non-zero when a run failed and
# keeps its log.
set -euo pipefail
mode=${1:-all}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zizuza-ci-load.XXXXXX")
loaders=()
failed=0

stop_load() {
  for pid in "${loaders[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  loaders=()
}
cleanup() {
  stop_load
  if [ "$failed" = 0 ]; then
    rm -rf "$work"
  else
    echo "logs kept in $work"
  fi
}
trap cleanup EXIT

# A clone with the shared data folder beside it, as the checkout has.
fresh_clone() {
  local place="$work/$1"
  mkdir -p "$place"
  git clone -q "$top" "$place/zizuza"
  if [ -d "$top/../shared" ]; then
    ln -s "$(cd "$top/../shared" && pwd)" "$place/shared"
  fi
  echo "$place/zizuza"
}

start_load() {
  for _ in $(seq "$(nproc)"); do
    sh -c 'while :; do :; done' &
    loaders+=("$!")
  done
}

# Runs the test command in a clone; its own last line gives the split.
run_tests() {
  local clone=$1 name=$2
  shift 2
  local log="$work/$name.log" started=$SECONDS
  if (cd "$clone" && env ZIZUZA_SKIP_INSTALL=1 "$@" bash scripts/setup.sh test) > "$log" 2>&1; then
    echo "$name: passed in $((SECONDS - started)) s ($(grep 'release build: configure' "$log" | tail -1))"
  else
    failed=1
    echo "$name: FAILED after $((SECONDS - started)) s ($(grep 'release build: configure' "$log" | tail -1)); log $log"
    grep -E "^[0-9]+% tests passed|entries failed \(each entry runs once\)|^  (sanitizer|release) road: " "$log" || true
  fi
}

if [ "$mode" = load ] || [ "$mode" = all ]; then
  clone=$(fresh_clone load)
  start_load
  echo "load: $(nproc) busy processes beside the runs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for run in 1 2 3; do
    run_tests "$clone" "load-run-$run"
  done
  stop_load
fi
if [ "$mode" = cold2 ] || [ "$mode" = all ]; then
  clone=$(fresh_clone cold2)
  echo "cold2: two cores, no compiler cache; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  run_tests "$clone" "cold-2-cores" CCACHE_DISABLE=1 taskset -c 0,1
fi
exit "$failed"
