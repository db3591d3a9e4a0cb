#!/bin/sh
# The deliverables run as a user runs them: the driver loads each of R17 to R14, which starts the
# engine once and closes it at the end of activity; the export switch is taken; each exports
# only its loader entry; R14 has no client test and no preferences page, the others register
# it, and every release makes as many registrations besides; the camera and object tags
# register with the flags of their release (R17 137 and 133, the older releases 9 and 5), the
# three custom GUIs with their own; and R17 runs every registered command once, 1031195 opening
# the settings dialog. Each run's command-line export writes its package into the host's user
# folder. Every picture a run saves is looked at (picture_check.py), not only read as a PNG:
# R16 to R14 render the box room once, and their first image shows its red box where the camera
# sees it; R17 starts a render of the box room without the live viewer, whose first image shows
# the box so, opens the live viewer by its command, starts the render there and saves the
# viewer's picture, which shows the box below the toolbar, renders three final frames through
# the plug-in's video post, each showing the box where the camera sees it, and opens the node
# editor on the shader tree of the active material, whose picture is not of one colour. Every
# release plays the user's edits in the live viewer (live-edits): each edit reaches the engine
# (the time after its change event is printed) and each image shows the box moved, turned,
# blue, gone and back as the edits make it. R17's live viewer renders a region (its region
# button) and, after the box turned blue, only the part of the box inside the region is blue.
# No run of a render, the live viewer or a final render asks the user a question (the plug-in
# asks for engine errors only). R17 also plays a
# user's whole session in the live viewer: a new object at the top of the object list during
# the start's export and as the first change after it leaves the picture as a start of the same
# document shows it; a second document made active is shown with its own material, and
# each document's edits reach the engine, both ways; 48 kernel switches write no engine error; a
# material package dropped on the image goes to the box under the pointer; the settings dialog
# shows the scene information with the links' lock counts; typed values that are no number or
# beyond the limits leave the sliders showing finite values; a cloner's counts set in the
# attribute manager reach the engine without anybody evaluating the document, the engine placing
# as many cubes as each count says, none for the cloner's own child; and 30 moves of
# the box in a scene of 3000 objects more all reach the engine, the last image showing the box
# back in its place.
# Usage: plugin_driver_test.sh HOSTDRIVER PLUGINS_FOLDER
set -u
driver=$1
plugins=$2
here=$(dirname "$0")
pictures() { /usr/bin/python3 "$here/picture_check.py" "$@"; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# A run of the release with the scenario; its console in $out.
run() {
    lib="$plugins/c4dzizuza_R$1/c4dzizuza_R$1.so"
    [ -f "$lib" ] || fail "no deliverable $lib"
    out=$("$driver" --plugin "$lib" --release $1 --scene "${scene:-box-room}" --scenario $2 --root "$root/r$1-$2" -- -exportDRUX out.drux)
    status=$?
    echo "$out"
    [ $status -eq 0 ] || fail "R$1 ($2) ended with status $status"
    for line in "Zizuza Render for Cinema 4D 2.25 R2.1" "Export Drux: out.drux" "Start Drux Export...." "Closing Zizuza" "Closed Zizuza Live..."; do
        echo "$out" | grep -qxF "$line" || fail "R$1 ($2): no console line \"$line\""
    done
    if echo "$out" | grep -q -e "Initialization error" -e "^ERROR:" -e "register ERROR"; then
        fail "R$1 ($2) did not start cleanly"
    fi
    [ "$(echo "$out" | grep -cxF "Closed Zizuza Live...")" -eq 1 ] || fail "R$1 ($2) closed more than once"
    # Every command once without a display, and the node editor opened before any render (no
    # render device is on for its previews), make the engine report errors, which are asked.
    case $2 in
    commands | node-editor) ;;
    *) echo "$out" | grep -qxF "host: 0 questions asked" || fail "R$1 ($2) asked the user questions" ;;
    esac
    [ -s "$root/r$1-$2/startup/out.drux" ] || fail "R$1 ($2) wrote no package"
}

for release in 17 16 15 14; do
    run $release plugins
    if [ $release -eq 17 ]; then camera=137; object=133; else camera=9; object=5; fi
    for line in "registered tag 1029524 info $camera" "registered tag 1029603 info $object" "registered object 1035961 info 4" \
        "registered custom GUI 1030680 info 0" "registered custom GUI 1029945 info 536870912" "registered custom GUI 1030909 info 536870912"; do
        echo "$out" | grep -qxF "$line" || fail "R$release: no console line \"$line\""
    done
    registrations=$(echo "$out" | grep -c "^registered ")
    if [ $release -eq 17 ]; then newest=$registrations; elif [ $release -eq 14 ]; then
        [ "$registrations" -eq $((newest - 1)) ] || fail "R14 makes $registrations registrations, R17 $newest"
    else [ "$registrations" -eq "$newest" ] || fail "R$release makes $registrations registrations, R17 $newest"; fi
    prefs=$(echo "$out" | grep -cxF "registered preferences page 1035356 info 0")
    if [ $release -eq 14 ]; then [ "$prefs" -eq 0 ] || fail "R14 registers the preferences page"; else
        [ "$prefs" -eq 1 ] || fail "R$release does not register the preferences page"; fi
    exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TW]$/ {print $3}')
    [ "$exported" = "c4d_main" ] || fail "R$release exports $exported"
    # R17 renders it at 4 samples below; the older releases render the box room once.
    if [ $release -ne 17 ]; then
        run $release render-once
        echo "$out" | grep -q "^render-once: first image " || fail "R$release rendered no image"
        pngcheck -q "$root/r$release-render-once/first-image.png" || fail "R$release's first image is no valid PNG"
        pictures box-room "$root/r$release-render-once/first-image.png" || fail "R$release's first image does not show the box room"
    fi
    run $release live-edits
    for edit in move rotate colour delete undo; do
        echo "$out" | grep -q "^live-edits: $edit reached the engine in [0-9]* ms$" || fail "R$release: the $edit did not reach the engine"
    done
    pictures live-edits "$root/r$release-live-edits" || fail "R$release's live viewer did not show the edits"
done
run 17 commands
run 17 render-start
echo "$out" | grep -q "^render-start: first image " || fail "R17 rendered no first image"
pngcheck -q "$root/r17-render-start/first-image.png" || fail "the first image is no valid PNG"
pictures box-room "$root/r17-render-start/first-image.png" || fail "the first image does not show the box room"
run 17 live-viewer
echo "$out" | grep -q "^live-viewer: image " || fail "R17's live viewer showed no image"
pngcheck -q "$root/r17-live-viewer/live-viewer.png" || fail "the live viewer's picture is no valid PNG"
pictures viewer "$root/r17-live-viewer/live-viewer.png" || fail "the live viewer's picture does not show the box"
run 17 live-region
corners=$(echo "$out" | sed -n 's/^live-region: region \([0-9]* [0-9]* [0-9]* [0-9]*\)$/\1/p')
[ -n "$corners" ] || fail "R17's live viewer rendered no region"
pictures region "$root/r17-live-region/live-region.png" $corners || fail "R17's region rendered outside itself or not at all"
run 17 live-insert-control
for insert in live-insert-export live-insert-first; do
    run 17 $insert
    pictures insert-top "$root/r17-$insert" $insert "$root/r17-live-insert-control/live-insert-control.png" ||
        fail "R17 ($insert): a new object at the top changed the picture"
done
run 17 two-docs
pictures two-docs "$root/r17-two-docs" || fail "R17's live viewer did not follow the active document"
run 17 kernel-switches
echo "$out" | grep -qxF "kernel-switches: 48 switches" || fail "R17 did not switch the kernels"
if echo "$out" | grep -q -e "ZIZUZA API ERROR" -e "invalid ID" -e "null node pin"; then fail "R17's kernel switches wrote engine errors"; fi
run 17 drop-package
echo "$out" | grep -qxF "drop-package: the box's material is moss" || fail "R17's dropped package did not reach the box"
pictures not-red "$root/r17-drop-package/drop-package.png" || fail "R17's box kept its red after the drop"
run 17 scene-info
echo "$out" | grep -qxF "scene-info: *---------- MATERIAL MANAGER -----------2" || fail "R17's settings dialog shows no scene information"
[ "$(echo "$out" | grep -c "^scene-info:  matLink:.* lock:1 baseLink:")" -eq 2 ] || fail "R17's scene information lacks the links' lock counts"
run 17 settings-hostile
hostile=$(echo "$out" | sed -n 's/^settings-hostile: [0-9]* was \([^ ]*\) typed \([^ ]*\) shows \([^ ]*\)$/\1 \2 \3/p')
[ "$(echo "$hostile" | wc -l)" -eq 12 ] || fail "R17's settings dialog did not take the typed values"
echo "$hostile" | awk '{ v = $3 + 0; if ($3 ~ /[nN][aA][nN]|[iI][nN][fF]/ || v > 1e6 || v < -1e6 || (($2 == "nan" || $2 == "inf") && $3 != $1)) exit 1 }' ||
    fail "a slider shows what was typed, not what the settings keep"
scene=cloner
run 17 cloner-count
clones=$(echo "$out" | sed -n 's/^cloner-count: \([0-9]*\) placed$/\1/p' | tr '\n' ' ')
[ "$clones" = "5 2 0 " ] || fail "R17's engine does not place the cloner's count of cubes, 5, 2 and 0 (placed objects: $clones)"
scene=box-room
run 17 live-many-moves
echo "$out" | grep -qxF "live-many-moves: 30 of 30 moves reached the engine" || fail "R17 lost a move in a big scene"
pictures box-room "$root/r17-live-many-moves/live-many-moves.png" || fail "R17's box is not back in its place after the moves"
run 17 final-render
echo "$out" | grep -qxF "final-render: 3 frames, result 0" || fail "R17 rendered no final frames"
pngcheck -q "$root"/r17-final-render/render/*.png || fail "a final frame is no valid PNG"
for frame in "$root"/r17-final-render/render/*.png; do
    pictures box-room "$frame" || fail "the final frame $(basename "$frame") does not show the box room"
done
scene=shader-tree
run 17 node-editor
echo "$out" | grep -qxF "node-editor: Zizuza Node Editor (WIP) in node-editor.png" || fail "R17 opened no node editor"
pngcheck -q "$root/r17-node-editor/node-editor.png" || fail "the node editor's picture is no valid PNG"
pictures varied "$root/r17-node-editor/node-editor.png" || fail "the node editor's picture is of one colour"

nm -C "$plugins/c4dzizuza_R17/c4dzizuza_R17.so" | grep -q "IsClient()" || fail "R17 has no client test"
if nm -C "$plugins/c4dzizuza_R14/c4dzizuza_R14.so" | grep -q "IsClient()"; then
    fail "R14 has a client test"
fi
echo "PASS"
