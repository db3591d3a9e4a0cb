/*
 * Looks up pixel format properties in a fixed table and picks the channel layout a decoder should
 * produce for a format.
 */
#include "image/ImageTypeInfo.h"

#include "base/Log.h"

const ImageTypeInfo& imageTypeInfo(ImageType type)
{
    // Indexed by the enum's value, so rows must keep the order of ImageType.
    static const ImageTypeInfo infos[] = {
        {4, 4, 1, 1, 0},  // LDR_RGBA
        {1, 1, 0, 0, 0},  // LDR_MONO
        {16, 4, 1, 1, 1}, // HDR_RGBA
        {4, 1, 0, 0, 1},  // HDR_MONO
    };
    if (type < LDR_RGBA || type > HDR_MONO)
    {
        Log::error("Invalid image type: %d", int(type));
        return infos[LDR_RGBA];
    }
    return infos[type];
}

ImageChannels channelsForImageType(ImageType type)
{
    return type == LDR_RGBA || type == HDR_RGBA ? COLOUR : MONOCHROME;
}
