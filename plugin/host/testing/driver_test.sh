#!/bin/sh
# The driver run as a user runs it: the sample plug-in from message 1 to PluginEnd, and the build
# whose PluginStart answers false.
# Usage: driver_test.sh HOSTDRIVER PLUGINS_FOLDER
set -u
driver=$1
plugins=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

out=$("$driver" --plugin "$plugins/hostsample/hostsample.so" --scene box-room --scenario commands --root "$root/run1" -- -sample -other)
status=$?
echo "$out"
if [ $status -ne 0 ]; then
    echo "FAIL: the sample run ended with status $status"
    exit 1
fi
# The calls in their order.
expected="sample: message 1
sample: PluginStart
sample: engine started
sample: message 1001188
sample: took -sample
sample: message 1002
sample: document event, 4 top objects
sample: engine loop answered
sample: command on Untitled
sample: message 1001
sample: PluginEnd"
got=$(echo "$out" | grep '^sample: ')
if [ "$got" != "$expected" ]; then
    echo "FAIL: the plug-in saw"
    echo "$got"
    echo "instead of"
    echo "$expected"
    exit 1
fi

out=$("$driver" --plugin "$plugins/hostsample_failstart/hostsample_failstart.so" --root "$root/run2")
status=$?
echo "$out"
if [ $status -ne 1 ]; then
    echo "FAIL: a refused start ended with status $status, not 1"
    exit 1
fi
if ! echo "$out" | grep -q '^The plug-in did not start: PluginStart answered false$'; then
    echo "FAIL: no console line for the refused start"
    exit 1
fi
if echo "$out" | grep -q 'sample: message 1001188'; then
    echo "FAIL: the host went on after the refused start"
    exit 1
fi

if "$driver" --plugin "$plugins/hostsample/hostsample.so" --scene no-such-scene --root "$root/run3" >/dev/null 2>&1; then
    echo "FAIL: an unknown scene was accepted"
    exit 1
fi
echo "PASS"
