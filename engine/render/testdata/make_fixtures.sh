#!/bin/sh
# Makes the image fixtures of the render tests with independent tools (run once; the files are
# committed). Needs oiiotool (openimageio-tools 2.4), ImageMagick 6 (convert) and python3.
set -e
cd "$(dirname "$0")"

# EXR files: a 3 x 2 checker of two colours (first pixel colour 1), written by OpenImageIO.
checker() { # channels values1 values2
  echo "--pattern checker:width=1:height=1:color1=$2:color2=$3 3x2 $1"
}
oiiotool $(checker 1 0.25 0.75) --chnames Y -d float --compression zip -o oiio_y_float.exr
oiiotool $(checker 2 0.25,0.5 0.75,1) --chnames Y,A -d half --compression zip -o oiio_ya_half.exr
oiiotool $(checker 3 0.25,0.5,0.75 1,0.125,0) --chnames R,G,B -d float --compression piz -o oiio_rgb_float.exr
oiiotool $(checker 4 0.25,0.5,0.75,1 1,0.125,0,0.5) -d float --compression zip -o oiio_rgba_float.exr
for c in none rle zips zip piz pxr24 b44 b44a; do
  oiiotool $(checker 4 0.25,0.5,0.75,1 1,0.125,0,0.5) -d half --compression $c -o oiio_rgba_half_$c.exr
done
oiiotool $(checker 3 0.25,0.5,0.75 1,0.125,0) --chnames R,G,B -d float --origin +10+20 -o oiio_rgb_window_10_20.exr

# Files of the image library's formats, from raw bytes (rows top first).
printf '\000\100\200\300\377\020' > grey.raw
convert -size 3x2 -depth 8 gray:grey.raw -type Grayscale -define png:color-type=0 -define png:bit-depth=8 grey8.png
printf '\377\000\000\000\377\000\000\000\377\377\377\377\000\000\000\377\000\000' > rgb.raw
convert -size 3x2 -depth 8 rgb:rgb.raw -type Palette -define png:bit-depth=4 -define png:color-type=3 palette4.png
# A 16-bit BMP with 5-6-5 bit fields, written byte by byte (ImageMagick 6 writes wrong masks).
/usr/bin/python3 -c "
import struct, sys
rows = [(0xFFFF, 0x0000, 0xF800), (0xF800, 0x07E0, 0x001F)]  # bottom row first
pixels = b''.join(struct.pack('<3H', *r) + b'\\0\\0' for r in rows)
info = struct.pack('<IiiHHIIiiII', 40, 3, 2, 1, 16, 3, len(pixels), 2835, 2835, 0, 0)
masks = struct.pack('<3I', 0xF800, 0x07E0, 0x001F)
head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(masks) + len(pixels), 0, 0, 14 + len(info) + len(masks))
sys.stdout.buffer.write(head + info + masks + pixels)" > rgb565.bmp
/usr/bin/python3 -c "import struct, sys; sys.stdout.buffer.write(struct.pack('<18f', 0.25, 0.5, 0.75, 1, 0, 2, 0, 0, 0, 0.125, 0.25, 0.375, 1, 1, 1, 0, 0, 0))" > float.raw
convert -size 3x2 -depth 32 -endian LSB -define quantum:format=floating-point rgb:float.raw -define quantum:format=floating-point -depth 32 -compress zip float_rgb.tif
# Files whose size our readers take from their own headers or strips: a progressive grey JPEG,
# a JNG and an uncompressed TIFF of one row a strip.
convert -size 3x2 -depth 8 gray:grey.raw -interlace Plane -quality 100 grey_progressive.jpg
convert -size 3x2 -depth 8 rgb:rgb.raw -quality 100 -sampling-factor 1x1 rgb.jng
convert -size 3x2 -depth 8 rgb:rgb.raw -compress none -define tiff:rows-per-strip=1 rgb_strips.tif
rm -f grey.raw rgb.raw float.raw
