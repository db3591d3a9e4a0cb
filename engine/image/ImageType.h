#pragma once
// Pixel formats of images (decoded textures, image file data, render results, saved images)
// and how a decoder shapes what it reads.

#include <cstdint>

enum ImageType : int32_t
{
    LDR_RGBA = 0, // bytes R, G, B, A
    LDR_MONO = 1, // one byte
    HDR_RGBA = 2, // 32-bit floats R, G, B, A
    HDR_MONO = 3, // one 32-bit float
};

struct ImageTypeInfo
{
    uint8_t bytesPerPixel;
    uint8_t channels;
    uint8_t hasColour;
    uint8_t hasAlpha;
    uint8_t isHdr;
};

// Every size computation goes through this table; a value outside it logs "Invalid image type"
// and reads as LDR_RGBA.
const ImageTypeInfo& imageTypeInfo(ImageType type);

enum ImageChannels : int32_t
{
    COLOUR = 0,          // RGBA of the source's range; grey sources become grey RGB
    MONOCHROME = 1,      // one channel; colour sources become luminance
    ALPHA_DEPENDENT = 2, // RGBA when some pixel is not opaque, otherwise one channel
};

// MONOCHROME unless the type holds colour.
ImageChannels channelsForImageType(ImageType type);
