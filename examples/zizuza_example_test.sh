#!/usr/bin/env bash
# Runs the example client as a user would: without arguments (the material preview scene into
# the default folder), with an OBJ model, with a missing and with a broken OBJ file, with an
# output path that is a file, ended by its time limit and by an interrupt (also while a large
# model compiles), into a pipe that closes, with sizes beyond its limits, in its package mode and
# with the package as the scene to render, and with a graph script, a broken and a missing one.
# Written files must satisfy exrheader and pngcheck, state the film's chromaticities, and the EXR
# file must hold the beauty layer and the three extra passes, named as the PNG files without
# spaces; failing runs must exit non-zero, write nothing and remove nothing they did not create.
# Exit codes: 0 complete, 1 failure, 3 time limit, 128 + the signal, 141 for a closed output.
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
# shellcheck source=examples/test_reporting.sh
. "$(dirname "$0")/test_reporting.sh"

# The names of the channels exrheader lists, one per line.
exr_channels() {
  exrheader "$1" | awk '/^channels/ {inside = 1; next} inside && /^    / {sub(/,.*/, ""); sub(/^ +/, ""); print; next} {inside = 0}'
}

# A render to the end: a line for each pass with all its samples, and its files.
check_render() {
  local name=$1 output=$5
  local lines
  lines=$(grep -v "^progress:" "$output" | grep -c " of .* samples")
  [ "$lines" -eq 4 ] || fail "$name: $lines finished passes instead of 4"
  check_files "$@"
}

# A run that saved its files (exit 0, or the code of what ended it early, EXPECTED_STATUS): the
# EXR with every layer and the film's chromaticities and one valid PNG per pass, each named in a
# "wrote" line; a beauty image that is not flat; beside them only the entries the folder had.
check_files() {
  local name=$1 folder=$2 base=$3 status=$4 output=$5 others=${6:-0} expected_status=${7:-0}
  [ "$status" -eq "$expected_status" ] || { fail "$name: exit status $status, not $expected_status"; return; }
  local exr="$folder/$base.exr"
  exrheader "$exr" >/dev/null 2>&1 || fail "$name: exrheader refuses $exr"
  local expected="A B Diffuse_direct.A Diffuse_direct.B Diffuse_direct.G Diffuse_direct.R Diffuse_indirect.A"
  expected+=" Diffuse_indirect.B Diffuse_indirect.G Diffuse_indirect.R G R Reflection_direct.A Reflection_direct.B"
  expected+=" Reflection_direct.G Reflection_direct.R"
  local channels
  channels=$(exr_channels "$exr" | tr '\n' ' ' | sed 's/ $//')
  [ "$channels" = "$expected" ] || fail "$name: EXR channels are '$channels'"
  # Rec. 709 primaries with the equal-energy white point: without the attribute readers take D65.
  local chromaticities
  chromaticities=$(exrheader "$exr" | grep -A4 '^chromaticities' | tr '\n' ' ' | tr -s ' ')
  [ "$chromaticities" = "chromaticities (type chromaticities): red (0.64 0.33) green (0.3 0.6) blue (0.15 0.06) white (0.333333 0.333333) " ] ||
    fail "$name: EXR chromaticities are '$chromaticities'"
  for pass in Beauty Diffuse_direct Diffuse_indirect Reflection_direct; do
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
  [ "$count" -eq $((5 + others)) ] || fail "$name: $count entries in $folder instead of $((5 + others))"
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
grep -qE "^reading .*/$(basename "$model"): done in [0-9.]+ s$" "$work/model.txt" || fail "OBJ model: no line on the read"

run "$work/missing.txt" "$example" "$work/no such model.obj" -o "$work/missing"
check_refused "missing OBJ" "$work/missing" $? "$work/missing.txt" "cannot read the file $work/no such model.obj"

run "$work/broken.txt" "$example" "$broken" -o "$work/broken"
check_refused "broken OBJ" "$work/broken" $? "$work/broken.txt" "holds no geometry"

# Coordinates beyond the float range would frame a camera on infinite bounds: the reader refuses
# them with the line, and the client renders nothing.
printf 'v 0 0 0\nv 1e400 0 0\nv 0 nan 0\nf 1 2 3\n' >"$work/infinite.obj"
run "$work/infinite.txt" "$example" "$work/infinite.obj" -o "$work/infinite"
check_refused "infinite OBJ" "$work/infinite" $? "$work/infinite.txt" "holds no geometry"
grep -qF "line 2: Badly formatted vertex" "$work/infinite.txt" || fail "infinite OBJ: no line names the vertex"

# A file where the output folder should be: refused before anything renders, the file kept.
printf 'keep me\n' >"$work/notes.txt"
for target in "$work/notes.txt" "$work/notes.txt/renders"; do
  run "$work/file_output.txt" "$example" "$model" -o "$target" -W 16 -H 16 -s 1
  status=$?
  [ "$status" -ne 0 ] || fail "output $target: exit status 0"
  grep -qF "$work/notes.txt is not a folder" "$work/file_output.txt" || fail "output $target: no line says so"
  grep -q "^rendering" "$work/file_output.txt" && fail "output $target: rendered before the refusal"
  [ "$(cat "$work/notes.txt" 2>/dev/null)" = "keep me" ] || fail "output $target: the file was changed or removed"
done

# A folder of the user's own: a failed run leaves it and its file; a render adds its files.
mkdir "$work/own"
printf 'mine\n' >"$work/own/mine.txt"
run "$work/own_broken.txt" "$example" "$broken" -o "$work/own"
[ -f "$work/own/mine.txt" ] && [ "$(find "$work/own" -mindepth 1 | wc -l)" -eq 1 ] || fail "own folder: changed by a failed run"
run "$work/own_model.txt" "$example" "$model" -o "$work/own" -W 32 -H 24 -s 4
check_render "own folder" "$work/own" "$(basename "$model" .obj)" $? "$work/own_model.txt" 1

# Files of the folder that a run replaces come back when a later move fails: the beauty PNG is
# moved before the EXR, whose name a folder holds here.
base=$(basename "$model" .obj)
mkdir -p "$work/replace/$base.exr"
printf 'mine\n' >"$work/replace/$base-Beauty.png"
printf 'inside\n' >"$work/replace/$base.exr/inside.txt"
run "$work/replace.txt" "$example" "$model" -o "$work/replace" -W 16 -H 16 -s 1
status=$?
[ "$status" -ne 0 ] || fail "failed move: exit status 0"
grep -qF "cannot move $base.exr into $work/replace" "$work/replace.txt" || fail "failed move: no line names the EXR"
[ "$(cat "$work/replace/$base-Beauty.png" 2>/dev/null)" = "mine" ] || fail "failed move: the folder's PNG is lost"
[ "$(cat "$work/replace/$base.exr/inside.txt" 2>/dev/null)" = "inside" ] || fail "failed move: the folder was changed"
entries=$(find "$work/replace" -mindepth 1 | wc -l)
[ "$entries" -eq 3 ] || fail "failed move: $entries entries in the folder instead of 3"

# The time limit ends a render of far more samples than it can take: the passes are saved with
# the samples they have.
run "$work/limit.txt" "$example" "$model" -o "$work/limit" -W 32 -H 24 -s 256000 --time-limit 2
status=$?
grep -qE "^time limit of 2 s reached: saving the passes with [0-9]+ of 256000 samples" "$work/limit.txt" ||
  fail "time limit: no line says it ended the render"
check_files "time limit" "$work/limit" "$(basename "$model" .obj)" $status "$work/limit.txt" 0 3

# Progress reaches a pipe while the render runs (the client is still there when the line comes),
# and an interrupt saves the passes so far.
mkfifo "$work/pipe"
# The time limit only ends a run that never shows progress.
"$example" "$model" -o "$work/interrupted" -W 32 -H 24 -s 256000 --time-limit 120 >"$work/pipe" 2>&1 &
pid=$!
seen=""
while IFS= read -r line; do
  printf '%s\n' "$line" >>"$work/interrupted.txt"
  if [ -z "$seen" ] && [[ $line == progress:*samples* ]]; then
    kill -0 "$pid" 2>/dev/null && seen=running || seen=gone
    kill -INT "$pid"
  fi
done <"$work/pipe"
wait "$pid"
status=$?
[ "$seen" = running ] || fail "interrupt: no progress line while the render ran (${seen:-none})"
grep -q "^interrupted: saving the passes" "$work/interrupted.txt" || fail "interrupt: no line says it saved"
check_files "interrupt" "$work/interrupted" "$(basename "$model" .obj)" $status "$work/interrupted.txt" 0 130

# A model large enough that its compile takes seconds: the client reports the compile, and an
# interrupt while it runs ends the run with nothing saved (or, had the first samples come, with
# the passes so far), as SIGINT's exit code.
awk -v n=1000 'BEGIN {
  for (j = 0; j <= n; ++j) for (i = 0; i <= n; ++i) printf "v %g %g %g\n", i / n * 4 - 2, ((i * j) % 7) / 70, j / n * 4 - 2
  for (j = 0; j < n; ++j) for (i = 0; i < n; ++i) {
    b = j * (n + 1) + i + 1
    printf "f %d %d %d %d\n", b, b + 1, b + n + 2, b + n + 1
  }
}' >"$work/grid.obj"
mkfifo "$work/compile_pipe"
"$example" "$work/grid.obj" -o "$work/compiling" -W 32 -H 24 -s 64 >"$work/compile_pipe" 2>&1 &
pid=$!
seen=""
while IFS= read -r line; do
  printf '%s\n' "$line" >>"$work/compiling.txt"
  if [ -z "$seen" ] && [[ $line == "progress: compiling the scene"* ]]; then
    seen=compiling
    kill -INT "$pid"
  fi
done <"$work/compile_pipe"
wait "$pid"
status=$?
[ "$seen" = compiling ] || fail "compile interrupt: no line while the scene compiled"
[ "$status" -eq 130 ] || fail "compile interrupt: exit status $status, not 130"
if grep -q "^interrupted before the first samples\|^error: interrupted before the first samples" "$work/compiling.txt"; then
  [ ! -e "$work/compiling" ] || fail "compile interrupt: $work/compiling left behind with nothing saved"
else
  check_files "compile interrupt" "$work/compiling" grid $status "$work/compiling.txt" 0 130
fi

# A closed pipe on standard output (here after the first line, while the large model is read or
# compiles, or a small one renders) ends the run without SIGPIPE's death and leaves no trace.
for piped in "$work/grid.obj" "$model"; do
  "$example" "$piped" -o "$work/piped" -W 32 -H 24 -s 256000 2>"$work/piped_errors.txt" | head -n 1 >"$work/piped.txt"
  status=${PIPESTATUS[0]}
  [ "$status" -eq 141 ] || fail "closed pipe ($(basename "$piped")): exit status $status, not 141"
  [ ! -e "$work/piped" ] || fail "closed pipe ($(basename "$piped")): left $(find "$work/piped" | tr '\n' ' ')"
  [ -s "$work/piped.txt" ] || fail "closed pipe ($(basename "$piped")): no first line"
done

# Sizes beyond the client's limits are refused before anything is made, not clamped into an
# image the machine may not hold.
for option in "-W 100000" "-H 0" "-s 0" "-t -1"; do
  # shellcheck disable=SC2086
  run "$work/limits.txt" "$example" "$model" -o "$work/limits" $option
  check_refused "limit $option" "$work/limits" $? "$work/limits.txt" "is outside"
done
grep -qF -- "--time-limit -1 is outside 0 to" "$work/limits.txt" || fail "limits: no line names the time limit"

# The help gives each option's default (its lines wrapped at any blank).
"$example" --help >"$work/help.txt" 2>&1
help=$(tr -s ' \n' ' ' <"$work/help.txt")
for default in "Default: 64" "Default: 320" "Default: 240" "Default: zizuza_renders" "Default: 0, wait" \
  "Default: 1 and 2.5"; do
  [[ $help == *"$default"* ]] || fail "help: no '$default'"
done

# The package goes into the output folder and stays, and renders as a scene through its render
# target; a file that is no package is refused with a line.
mkdir "$work/tmp"
TMPDIR="$work/tmp" run "$work/package.txt" "$example" --package -o "$work/package" -W 32 -H 24 -s 4
status=$?
[ "$status" -eq 0 ] && grep -q "loaded it back: ok" "$work/package.txt" || fail "package mode: exit status $status"
[ -s "$work/package/zizuza_example.drux" ] || fail "package mode: no package in the output folder"
[ "$(find "$work/package" "$work/tmp" -mindepth 1 | wc -l)" -eq 1 ] || fail "package mode: other files written"
run "$work/scene.txt" "$example" "$work/package/zizuza_example.drux" -o "$work/scene" -s 4
check_render "package as scene" "$work/scene" zizuza_example $? "$work/scene.txt"
grep -qxF "the scene's render target: 32 x 24, 4 samples" "$work/scene.txt" || fail "package as scene: no line on its target"
printf 'not a package\n' >"$work/fake.drux"
run "$work/fake.txt" "$example" "$work/fake.drux" -o "$work/fake"
check_refused "fake package" "$work/fake" $? "$work/fake.txt" "cannot load the scene $work/fake.drux"

# One name and version: the program's, the EXR files' and the log's.
"$example" --version >"$work/version.txt" 2>&1
grep -qF "version: VazivuDodaro 2.25" "$work/version.txt" || fail "version: $(cat "$work/version.txt")"
exrheader "$work/model/$(basename "$model" .obj).exr" | grep -qF '"VazivuDodaro 2.25"' || fail "version: not in the EXR file"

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

finish "all example runs behaved"
