#!/usr/bin/env bash
# Runs the example client as a user would: without arguments (the material preview scene into
# the default folder), with an OBJ model, with a missing and with a broken OBJ file, with models
# whose material file or texture is missing, with an Alembic archive, with an output path that is
# a file, ended by its time limit, by an interrupt (also while a large model compiles) and by the
# terminal's hang-up, into a pipe that closes, into a folder that a dead run left its staging
# folder in, with sizes beyond its limits, in its package mode and with the package as the scene
# to render, with a scene whose render target has no passes node, and with a graph script, a
# broken, a killed and a missing one.
# Written files must satisfy exrheader and pngcheck, state the film's chromaticities, and the EXR
# file must hold the beauty layer and the three extra passes, named as the PNG files without
# spaces; failing runs must exit non-zero, write nothing and remove nothing they did not create.
# Exit codes: 0 complete, 1 failure, 3 time limit, 128 + the signal, 141 for a closed output.
# A run that should end is guarded by a timeout, so that a client that waits for ever fails the
# test instead of holding it.
#
# Usage: zizuza_example_test.sh EXAMPLE_BINARY MODEL_OBJ BROKEN_OBJ SCRIPT BROKEN_SCRIPT NO_PASSES_SCENE
#        [ALEMBIC_ARCHIVE]
set -u
example=$1
model=$2
broken=$3
script=$4
broken_script=$5
no_passes=$6
alembic=${7:-}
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

# Renders the model into $work/NAME with far more samples than it takes, sends SIGNAL at the first
# progress line and waits for the end: seen says whether the client still ran when the line came,
# status is its exit code, $work/NAME.txt its output.
signal_while_rendering() {
  local signal=$1 name=$2
  mkfifo "$work/$name.pipe"
  # The time limit only ends a run that never shows progress.
  "$example" "$model" -o "$work/$name" -W 32 -H 24 -s 256000 --time-limit 120 >"$work/$name.pipe" 2>&1 &
  local pid=$!
  seen=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$work/$name.txt"
    if [ -z "$seen" ] && [[ $line == progress:*samples* ]]; then
      kill -0 "$pid" 2>/dev/null && seen=running || seen=gone
      kill "-$signal" "$pid"
    fi
  done <"$work/$name.pipe"
  wait "$pid"
  status=$?
  rm -f "$work/$name.pipe"
}

# Progress reaches a pipe while the render runs (the client is still there when the line comes),
# and an interrupt saves the passes so far.
signal_while_rendering INT interrupted
[ "$seen" = running ] || fail "interrupt: no progress line while the render ran (${seen:-none})"
grep -q "^interrupted: saving the passes" "$work/interrupted.txt" || fail "interrupt: no line says it saved"
check_files "interrupt" "$work/interrupted" "$(basename "$model" .obj)" $status "$work/interrupted.txt" 0 130

# The terminal's hang-up ends the run as SIGTERM does: the passes so far, 128 + SIGHUP, and no
# staging folder left (check_files counts every entry).
signal_while_rendering HUP hangup
[ "$seen" = running ] || fail "hang-up: no progress line while the render ran (${seen:-none})"
check_files "hang-up" "$work/hangup" "$(basename "$model" .obj)" $status "$work/hangup.txt" 0 129

# A staging folder that a dead run left goes at the next run into the folder; one that holds files
# that run had moved aside stays, with a line, and so does one of a live process.
# Both are numbers of processes that have ended (the one after the first may be anyone's).
dead=$(sh -c 'echo $$')
other_dead=$(sh -c 'echo $$')
mkdir -p "$work/stale/.zizuza_example.$dead.partial" "$work/stale/.zizuza_example.$other_dead.partial/.replaced"
printf 'half\n' >"$work/stale/.zizuza_example.$dead.partial/half.png"
printf 'mine\n' >"$work/stale/.zizuza_example.$other_dead.partial/.replaced/mine.png"
mkdir "$work/stale/.zizuza_example.$$.partial"
run "$work/stale.txt" "$example" "$model" -o "$work/stale" -W 16 -H 16 -s 1
status=$?
[ "$status" -eq 0 ] || fail "stale staging: exit status $status"
[ ! -e "$work/stale/.zizuza_example.$dead.partial" ] || fail "stale staging: the dead run's staging folder stayed"
[ "$(cat "$work/stale/.zizuza_example.$other_dead.partial/.replaced/mine.png" 2>/dev/null)" = mine ] ||
  fail "stale staging: the files a dead run had moved aside are gone"
grep -qF "holds files an ended run had moved aside; it stays" "$work/stale.txt" ||
  fail "stale staging: no line on the kept folder"
[ -d "$work/stale/.zizuza_example.$$.partial" ] || fail "stale staging: a live process's staging folder was removed"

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
run "$work/scene.txt" "$example" "$work/package/zizuza_example.drux" -o "$work/scene" -s 4 -W 40
check_render "package as scene" "$work/scene" zizuza_example $? "$work/scene.txt"
grep -qxF "the scene's render target: 40 x 24, 4 samples" "$work/scene.txt" ||
  fail "package as scene: no line on its target, 40 wide and as high as its own"

# A render target without a passes node (as the plug-in exports a scene) renders its beauty pass
# alone, and the run ends; -H alone keeps the scene's own width (40 x 30).
run "$work/no_passes.txt" timeout 600 "$example" "$no_passes" -o "$work/no_passes" -H 20
status=$?
[ "$status" -eq 0 ] || fail "no passes node: exit status $status"
grep -qxF "the scene's render target: 40 x 20, 8 samples" "$work/no_passes.txt" ||
  fail "no passes node: no line on its target"
lines=$(grep -v "^progress:" "$work/no_passes.txt" | grep -c " of .* samples")
[ "$lines" -eq 1 ] || fail "no passes node: $lines finished passes instead of 1"
channels=$(exr_channels "$work/no_passes/no_passes.exr" | tr '\n' ' ' | sed 's/ $//')
[ "$channels" = "A B G R" ] || fail "no passes node: EXR channels are '$channels'"
[ "$(identify -format "%w x %h" "$work/no_passes/no_passes-Beauty.png" 2>/dev/null)" = "40 x 20" ] ||
  fail "no passes node: the beauty image is not 40 x 20"
[ "$(find "$work/no_passes" -mindepth 1 | wc -l)" -eq 2 ] || fail "no passes node: other files than the beauty's two"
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

# A script that the sandbox kills in its evaluation fails the run with the library's line, after the
# results it gave before.
cat >"$work/endless.lua" <<'LUA'
local Loop = {}
function Loop.onInit(self, graph)
    self.inputs = self:setInputLinkers({ { type = zizuza.PT_FLOAT, label = "Scale" } })
    self.value = zizuza.node.create({ type = zizuza.NT_FLOAT, name = "Scaled value", graphOwner = graph })
end
function Loop.onEvaluate(self, graph)
    local scale = self:getInputValue(self.inputs[1])
    while scale > 2 do end
    self.value:setAttribute(zizuza.A_VALUE, { 2 * scale, 0, 0 }, true)
    return true
end
return Loop
LUA
run "$work/endless.txt" timeout 600 "$example" --script "$work/endless.lua" -i 1 -i 3
status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "killed script: exit status $status"
grep -q '^Script killed: .* in scripted graph "endless.lua"' "$work/endless.txt" ||
  fail "killed script: no line from the library"
grep -qxF 'input 1: "Scaled value" = 2' "$work/endless.txt" || fail "killed script: no result before it was killed"
grep -q "^input 3" "$work/endless.txt" && fail "killed script: printed a result for the input that killed it"

run "$work/missing_script.txt" "$example" --script "$work/no such script.lua"
status=$?
[ "$status" -ne 0 ] && grep -qF "cannot read the script" "$work/missing_script.txt" ||
  fail "missing script: exit status $status"

# A material file or a texture that a model names and that cannot be read is named in a line; the
# model renders all the same.
mkdir "$work/textured"
printf 'mtllib wood.mtl\nmtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl oak\nf 1 2 3\n' >"$work/textured/model.obj"
printf 'newmtl oak\nKd 0.6 0.4 0.2\nmap_Kd maps/oak.png\n' >"$work/textured/wood.mtl"
run "$work/textured.txt" "$example" "$work/textured/model.obj" -o "$work/textured/out" -W 16 -H 16 -s 1
status=$?
[ "$status" -eq 0 ] || fail "missing material files: exit status $status"
grep -qF "Can't load material file 'gone.mtl'. It is not at $work/textured/gone.mtl." "$work/textured.txt" ||
  fail "missing material files: no line names the material file"
grep -qF "Can't find the texture 'maps/oak.png' of the material 'oak'." "$work/textured.txt" ||
  fail "missing material files: no line names the texture"

# An Alembic archive renders through a geometry archive graph.
if [ -f "$alembic" ]; then
  run "$work/alembic.txt" "$example" "$alembic" -o "$work/alembic" -W 32 -H 24 -s 4
  check_render "Alembic archive" "$work/alembic" "$(basename "$alembic" .abc)" $? "$work/alembic.txt"
fi

finish "all example runs behaved"
