#!/usr/bin/env bash
# Runs the example client as a user would: without arguments (the material preview scene into
# the default folder), with an OBJ model, with a missing and with a broken OBJ file, in its
# package mode, and with a graph script, a broken and a missing one. Written files must satisfy exrheader and pngcheck and the EXR file must hold the
# beauty layer and the three extra passes; failing runs must exit non-zero and write nothing.
#
# Usage: zizuza_example_test.sh EXAMPLE_BINARY MODEL_OBJ BROKEN_OBJ SCRIPT BROKEN_SCRIPT
set -u
example=$1
model=$2
broken=$3
script=$4
broken_script=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The names of the channels exrheader lists, one per line.
exr_channels() {
  exrheader "$1" | awk '/^channels/ {inside = 1; next} inside && /^    / {sub(/,.*/, ""); sub(/^ +/, ""); print; next} {inside = 0}'
}

# A successful render: exit 0, one progress line per pass, the EXR with every layer and one
# valid PNG per pass, each named in a "wrote" line; a beauty image that is not flat.
check_render() {
  local name=$1 folder=$2 base=$3 status=$4 output=$5
  [ "$status" -eq 0 ] || { fail "$name: exit status $status"; return; }
  local lines
  lines=$(grep -c " of .* samples" "$output")
  [ "$lines" -eq 4 ] || fail "$name: $lines progress lines instead of 4"
  local exr="$folder/$base.exr"
  exrheader "$exr" >/dev/null 2>&1 || fail "$name: exrheader refuses $exr"
  local expected="A B Diffuse direct.A Diffuse direct.B Diffuse direct.G Diffuse direct.R Diffuse indirect.A"
  expected+=" Diffuse indirect.B Diffuse indirect.G Diffuse indirect.R G R Reflection direct.A Reflection direct.B"
  expected+=" Reflection direct.G Reflection direct.R"
  local channels
  channels=$(exr_channels "$exr" | tr '\n' ' ' | sed 's/ $//')
  [ "$channels" = "$expected" ] || fail "$name: EXR channels are '$channels'"
  for pass in Beauty "Diffuse direct" "Diffuse indirect" "Reflection direct"; do
    local png="$folder/$base-$pass.png"
    pngcheck -q "$png" >/dev/null 2>&1 || fail "$name: pngcheck refuses '$png'"
    grep "^wrote " "$output" | grep -qF "/$base-$pass.png" || fail "$name: no line names '$png'"
  done
  # A black or flat beauty image passes pngcheck too: its pixels must spread.
  local spread
  spread=$(identify -format "%[fx:standard_deviation]" "$folder/$base-Beauty.png" 2>/dev/null)
  awk -v s="${spread:-0}" 'BEGIN {exit !(s > 0.05)}' || fail "$name: the beauty image is flat (deviation ${spread:-none})"
  local count
  count=$(find "$folder" -mindepth 1 | wc -l)
  [ "$count" -eq 5 ] || fail "$name: $count entries in $folder instead of 5"
}

# A refused run: non-zero exit, the expected error line, and no output folder at all.
check_refused() {
  local name=$1 folder=$2 status=$3 output=$4 message=$5
  [ "$status" -ne 0 ] || fail "$name: exit status 0"
  grep -qF "$message" "$output" || fail "$name: no line says '$message'"
  [ ! -e "$folder" ] || fail "$name: $folder was written"
}

run() {
  local output=$1
  shift
  "$@" >"$output" 2>&1
}

mkdir "$work/user"
# Without a model or a folder; a smaller image than the default keeps the sanitizer build quick.
(cd "$work/user" && run "$work/preview.txt" "$example" -W 160 -H 120 -s 16)
check_render "no model" "$work/user/zizuza_renders" preview $? "$work/preview.txt"

run "$work/model.txt" "$example" "$model" -o "$work/model" -W 160 -H 120 -s 16
check_render "OBJ model" "$work/model" "$(basename "$model" .obj)" $? "$work/model.txt"

run "$work/missing.txt" "$example" "$work/no such model.obj" -o "$work/missing"
check_refused "missing OBJ" "$work/missing" $? "$work/missing.txt" "cannot read the OBJ file"

run "$work/broken.txt" "$example" "$broken" -o "$work/broken"
check_refused "broken OBJ" "$work/broken" $? "$work/broken.txt" "holds no geometry"

# Coordinates beyond the float range would frame a camera on infinite bounds: the reader refuses
# them with the line, and the client renders nothing.
printf 'v 0 0 0\nv 1e400 0 0\nv 0 nan 0\nf 1 2 3\n' >"$work/infinite.obj"
run "$work/infinite.txt" "$example" "$work/infinite.obj" -o "$work/infinite"
check_refused "infinite OBJ" "$work/infinite" $? "$work/infinite.txt" "holds no geometry"
grep -qF "line 2: Badly formatted vertex" "$work/infinite.txt" || fail "infinite OBJ: no line names the vertex"

run "$work/package.txt" "$example" --package
status=$?
[ "$status" -eq 0 ] && grep -q "loaded it back: ok" "$work/package.txt" || fail "package mode: exit status $status"

# The graph script doubles its input: one line per input value, nothing written.
(cd "$work/user" && run "$work/script.txt" "$example" --script "$script" -i 1.5 -i 4)
status=$?
[ "$status" -eq 0 ] || fail "script: exit status $status"
for line in 'input 1.5: "Scaled value" = 3' 'input 4: "Scaled value" = 8'; do
  grep -qxF "$line" "$work/script.txt" || fail "script: no line '$line'"
done
grep -q "^error" "$work/script.txt" && fail "script: an error line"

# The broken script calls a missing method in line 15: its message and line, a non-zero exit.
run "$work/broken_script.txt" "$example" --script "$broken_script"
status=$?
[ "$status" -ne 0 ] || fail "broken script: exit status 0"
grep -qF "broken_script.lua\"]:15: attempt to call method 'setAtribute'" "$work/broken_script.txt" ||
  fail "broken script: no line with its message and line"
grep -q "^input " "$work/broken_script.txt" && fail "broken script: printed a result"

run "$work/missing_script.txt" "$example" --script "$work/no such script.lua"
status=$?
[ "$status" -ne 0 ] && grep -qF "cannot read the script" "$work/missing_script.txt" ||
  fail "missing script: exit status $status"

if [ "$failures" -ne 0 ]; then
  for log in "$work"/*.txt; do
    echo "--- $(basename "$log")"
    cat "$log"
  done
  exit 1
fi
echo "all example runs behaved"
