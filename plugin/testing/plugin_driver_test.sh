#!/bin/sh
# The deliverables run as a user runs them: the driver loads each of R17 to R14, which starts the
# engine once, registers its classes, runs every registered command once (1031195 opens the
# settings dialog) and closes at the end of activity; the export switch is taken; each exports
# only its loader entry, and R14 has no client test.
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

for release in 17 16 15 14; do
    lib="$plugins/c4dzizuza_R$release/c4dzizuza_R$release.so"
    [ -f "$lib" ] || fail "no deliverable $lib"
    out=$("$driver" --plugin "$lib" --release $release --scene box-room --scenario commands --root "$root/r$release" -- -exportDRUX out.drux)
    status=$?
    echo "$out"
    [ $status -eq 0 ] || fail "R$release ended with status $status"
    for line in "Zizuza Render for Cinema 4D 2.25 R2.1" "Export Drux: out.drux" "Closing Zizuza" "Closed Zizuza Live..."; do
        echo "$out" | grep -qxF "$line" || fail "R$release: no console line \"$line\""
    done
    if echo "$out" | grep -q -e "Initialization error" -e "^ERROR:" -e "register ERROR"; then
        fail "R$release did not start cleanly"
    fi
    [ "$(echo "$out" | grep -cxF "Closed Zizuza Live...")" -eq 1 ] || fail "R$release closed more than once"
    exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TW]$/ {print $3}')
    [ "$exported" = "c4d_main" ] || fail "R$release exports $exported"
done

nm -C "$plugins/c4dzizuza_R17/c4dzizuza_R17.so" | grep -q "IsClient()" || fail "R17 has no client test"
if nm -C "$plugins/c4dzizuza_R14/c4dzizuza_R14.so" | grep -q "IsClient()"; then
    fail "R14 has a client test"
fi
echo "PASS"
