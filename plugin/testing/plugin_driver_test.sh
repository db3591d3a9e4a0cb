#!/bin/sh
# The deliverables run as a user runs them: the driver loads R17 and R14, each starts the engine
# once and closes it at the end of activity; the export switch is taken; each exports only its
# loader entry, R14 has no client test, and the camera and object tags register with the flags
# of their release (R17 137 and 133, the older releases 9 and 5).
# Usage: plugin_driver_test.sh HOSTDRIVER PLUGINS_FOLDER
set -u
driver=$1
plugins=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

for release in 17 14; do
    lib="$plugins/c4dzizuza_R$release/c4dzizuza_R$release.so"
    [ -f "$lib" ] || fail "no deliverable $lib"
    out=$("$driver" --plugin "$lib" --release $release --scene box-room --scenario plugins --root "$root/r$release" -- -exportDRUX out.drux)
    status=$?
    echo "$out"
    [ $status -eq 0 ] || fail "R$release ended with status $status"
    for line in "Zizuza Render for Cinema 4D 2.25 R2.1" "Export Drux: out.drux" "Closing Zizuza" "Closed Zizuza Live..."; do
        echo "$out" | grep -qxF "$line" || fail "R$release: no console line \"$line\""
    done
    if echo "$out" | grep -q -e "Initialization error" -e "ERROR:" -e "register ERROR"; then
        fail "R$release did not start cleanly"
    fi
    [ "$(echo "$out" | grep -cxF "Closed Zizuza Live...")" -eq 1 ] || fail "R$release closed more than once"
    if [ $release -eq 17 ]; then camera=137; object=133; else camera=9; object=5; fi
    for line in "registered tag 1029524 info $camera" "registered tag 1029603 info $object" "registered object 1035961 info 4"; do
        echo "$out" | grep -qxF "$line" || fail "R$release: no console line \"$line\""
    done
    exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TW]$/ {print $3}')
    [ "$exported" = "c4d_main" ] || fail "R$release exports $exported"
done

nm -C "$plugins/c4dzizuza_R17/c4dzizuza_R17.so" | grep -q "IsClient()" || fail "R17 has no client test"
if nm -C "$plugins/c4dzizuza_R14/c4dzizuza_R14.so" | grep -q "IsClient()"; then
    fail "R14 has a client test"
fi
echo "PASS"
