#!/bin/sh
# Makes the image texture fixtures of the shader tests with independent tools (run once; the
# files are committed). Needs ImageMagick 6 (/usr/bin/convert) and oiiotool (openimageio-tools).
set -e
cd "$(dirname "$0")"

# A 4 x 2 PNG with an alpha channel: a red-to-blue gradient, half transparent.
/usr/bin/convert -size 4x2 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel \
  -define png:exclude-chunks=date,time PNG32:rgba_4x2.png
# A 3 x 5 EXR of 32-bit float RGBA: a checker of two colours above 1.
oiiotool --pattern checker:width=1:height=1:color1=2,0.5,0.25,1:color2=0,4,1,0.5 3x5 4 -d float \
  --compression zip -o rgba_3x5.exr
