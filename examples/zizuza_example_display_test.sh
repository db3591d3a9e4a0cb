#!/usr/bin/env bash
# The example client run as a batch renderer beside a display, in one of two ways:
#   no-display    DISPLAY unset, under strace: the render writes its files, and nothing in the
#                 process tried to reach an X server (no connect to an X socket or an X port);
#                 the same check sees the connection attempt of a program that makes one.
#   display-lost  DISPLAY names an X server of the test's own, killed once the client has begun
#                 to render (as a desktop session ends or an ssh forwarding drops): the client
#                 goes on to the end and writes its files.
#
# Usage: zizuza_example_display_test.sh EXAMPLE_BINARY MODEL_OBJ no-display|display-lost
set -u
example=$1
model=$2
mode=$3
base=$(basename "$model" .obj)
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill -9 "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=examples/test_reporting.sh
. "$(dirname "$0")/test_reporting.sh"

# A complete run: exit status 0, the multi-layer EXR that exrheader reads and a PNG per pass that
# pngcheck passes.
check_written() {
  local name=$1 folder=$2 status=$3
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
  exrheader "$folder/$base.exr" >/dev/null 2>&1 || fail "$name: exrheader refuses $folder/$base.exr"
  for pass in Beauty Diffuse_direct Diffuse_indirect Reflection_direct; do
    pngcheck -q "$folder/$base-$pass.png" >/dev/null 2>&1 || fail "$name: pngcheck refuses $base-$pass.png"
  done
}

# The connect calls of an strace log that reach for an X server: its socket (abstract or under
# /tmp/.X11-unix) or its TCP port (6000 and up).
x_connections() {
  grep -E 'connect\(.*(X11-unix/X[0-9]|htons\(60[0-9][0-9]\))' "$1"
}

case "$mode" in
  no-display)
    env -u DISPLAY strace -f -qq -e trace=connect -o "$work/connects.txt" \
      "$example" "$model" -o "$work/out" -W 64 -H 48 -s 16 >"$work/run.txt" 2>&1
    check_written "DISPLAY unset" "$work/out" $?
    if x_connections "$work/connects.txt"; then
      fail "DISPLAY unset: the client reached for an X server"
    fi
    # The check sees an attempt where one is made (a display number nobody runs).
    env DISPLAY=:4095 strace -f -qq -e trace=connect -o "$work/probe.txt" xdpyinfo >/dev/null 2>&1
    x_connections "$work/probe.txt" >/dev/null || fail "the check saw no attempt of xdpyinfo to reach :4095"
    ;;
  display-lost)
    Xvfb -displayfd 3 -nolisten tcp 3>"$work/display.txt" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 1200); do
      [ -s "$work/display.txt" ] && break
      sleep 0.1
    done
    [ -s "$work/display.txt" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
    display=":$(head -n 1 "$work/display.txt")"
    mkfifo "$work/pipe"
    DISPLAY=$display "$example" "$model" -o "$work/out" -W 64 -H 48 -s 256 >"$work/pipe" 2>&1 &
    pid=$!
    seen=""
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$work/run.txt"
      if [ -z "$seen" ] && [[ $line == rendering* ]]; then
        kill -0 "$pid" 2>/dev/null && seen=rendering || seen=gone
        kill -9 "$server"
        wait "$server" 2>/dev/null
        server=""
      fi
    done <"$work/pipe"
    wait "$pid"
    status=$?
    [ "$seen" = rendering ] || fail "display lost: the display was not killed while the client rendered (${seen:-no line})"
    check_written "display lost" "$work/out" $status
    ;;
  *)
    echo "usage: $0 EXAMPLE_BINARY MODEL_OBJ no-display|display-lost" >&2
    exit 2
    ;;
esac

finish "the $mode run behaved"
