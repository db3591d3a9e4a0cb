#pragma once
// The first image of a TIFF file, decoded through libtiff into a bitmap of the image library's
// types, in place of the library's TIFF decoder. That decoder sizes its bitmap by one reading of
// the samples and photometric and copies by another: a tiled file of two 8-bit samples a pixel
// marked RGB with one extra sample wrote 16 bytes past its rows a tile; it also loads the
// thumbnail a file points at, and parses the metadata directories itself. Here libtiff reads
// the directory and every strip or tile into buffers sized by what it reports, and the samples
// go into a bitmap of the type they make:
// - grey (either polarity) of 1, 4 or 8 bits: a bitmap of that depth with a grey palette; 8 bits
//   with alpha: 32-bit RGBA;
// - grey of 16-bit integers, 32-bit integers, halves, floats or doubles: the matching grey
//   type (halves as floats), or RGBA16 or RGBAF with alpha;
// - RGB of 8 bits: 24 or 32 bits with alpha; of 16-bit integers: RGB16 or RGBA16; of halves or
//   floats: RGBF or RGBAF;
// - colour-mapped of 1, 4 or 8 bits: a bitmap of that depth with the map as its palette;
// - every other colour space libtiff can turn into RGBA (YCbCr, CMYK, CIE L*a*b*, LogLuv, and
//   bit depths such as 2 or 12): 24-bit, or 32-bit with an extra sample.
// Alpha is the first extra sample; further ones are dropped.

#include <cstddef>
#include <string>

#include <FreeImagePlus.h>

// False with why not, for the refusal's line, when the first image is not one of the layouts
// above, claims more than its bytes can hold, or a strip or tile does not decode.
bool decodeTiff(const void* bytes, size_t size, fipImage& bitmap, std::string& refusal);
