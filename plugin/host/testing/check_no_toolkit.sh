#!/bin/sh
# Fails when one of the files defines a symbol of the GUI toolkit or needs a toolkit or GL library
# of its own: the host and its plug-ins reach the engine only through libzizuza.so. Plain Xlib
# and FreeType are allowed: the host draws its dialogs with Cairo (text through FreeType) and
# shows them in windows of its own (Xlib), with no toolkit and no second toolkit loop.
status=0
for file in "$@"; do
    if nm -C --defined-only "$file" | grep -q 'juce::'; then
        echo "$file defines symbols of the GUI toolkit"
        status=1
    fi
    if readelf -d "$file" | grep NEEDED | grep -E -q 'libXinerama|libXrandr|libXcursor|libGL|libjuce'; then
        echo "$file needs a toolkit or GL library: $(readelf -d "$file" | grep NEEDED | tr -s ' ' | cut -d' ' -f6 | tr '\n' ' ')"
        status=1
    fi
done
exit $status
