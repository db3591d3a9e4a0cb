#pragma once
// Pixel formats of images (decoded textures, image file data, render results, saved images);
// their sizes and how a decoder shapes what it reads: image/ImageTypeInfo.h.

#include <cstdint>

enum ImageType : int32_t
{
    LDR_RGBA = 0, // bytes R, G, B, A
    LDR_MONO = 1, // one byte
    HDR_RGBA = 2, // 32-bit floats R, G, B, A
    HDR_MONO = 3, // one 32-bit float
};
