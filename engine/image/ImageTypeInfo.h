#pragma once
// What each pixel format holds, and how a decoder shapes what it reads.

#include <cstdint>

#include "image/ImageType.h"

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
