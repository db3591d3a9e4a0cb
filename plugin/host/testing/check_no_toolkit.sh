#!/bin/sh
# Fails when one of the files defines a symbol of the GUI toolkit or needs a toolkit, X11 or GL
# library of its own: the host and its plug-ins reach the engine only through libzizuza.so.
status=0
for file in "$@"; do
    if nm -C --defined-only "$file" | grep -q 'juce::'; then
        echo "$file defines symbols of the GUI toolkit"
        status=1
    fi
    if readelf -d "$file" | grep NEEDED | grep -E -q 'libX11|libXext|libXinerama|libXrandr|libXcursor|libGL|libfreetype|libjuce'; then
        echo "$file needs a toolkit, X11 or GL library: $(readelf -d "$file" | grep NEEDED | tr -s ' ' | cut -d' ' -f6 | tr '\n' ' ')"
        status=1
    fi
done
exit $status
