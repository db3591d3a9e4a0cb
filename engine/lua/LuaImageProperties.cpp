#include "lua/LuaImageProperties.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "api/zizuza.h"

#include "image/ImageBuffer.h"

namespace {

LuaProperties::Property writableEntry(const char* description, const LuaValue& value)
{
    return LuaProperties::Property(true, description, value, false);
}

LuaProperties::Property writableEntry(const char* description, const LuaValueArray& value)
{
    return LuaProperties::Property(true, description, value, false);
}

LuaProperties::Property readOnlyEntry(const char* description, const LuaValue& value)
{
    return LuaProperties::Property(false, description, value, false);
}

} // namespace

LuaImageProperties::LuaImageProperties(const RefPtr<ImageBuffer>& image)
{
    int32_t size[2] = {0, 0};
    int32_t type = 0;
    int32_t byteSize = 0, channels = 0, bytesPerPixel = 0, bytesPerChannel = 0;
    bool alpha = false, colour = false, hdr = false;
    std::string source;
    if (image)
    {
        const ImageTypeInfo& info = imageTypeInfo(image->type());
        size[0] = int32_t(image->width());
        size[1] = int32_t(image->height());
        type = image->type();
        // Scripts read a 32-bit integer: a decoded image of 2 GiB or more reads as the largest.
        byteSize = int32_t(std::min<size_t>(image->pixelByteCount(), INT32_MAX));
        channels = info.channels;
        bytesPerPixel = info.bytesPerPixel;
        bytesPerChannel = info.bytesPerPixel / info.channels;
        alpha = info.hasAlpha != 0;
        colour = info.hasColour != 0;
        hdr = info.isHdr != 0;
        source = image->sourceInfo();
    }
    add("size", writableEntry("Horizontal and vertical size of the image in pixels.", LuaValueArray::fromInt2(size)));
    add("type", writableEntry("Type of the image, zizuza.image.type.", LuaValue(type)));
    add("byteSize", readOnlyEntry("Size of the image in bytes.", LuaValue(byteSize)));
    add("channelCount", readOnlyEntry("Number of channels.", LuaValue(channels)));
    add("bytesPerPixel", readOnlyEntry("Bytes per pixel.", LuaValue(bytesPerPixel)));
    add("bytesPerChannel", readOnlyEntry("Bytes per channel (Bytes per pixel / #channels).", LuaValue(bytesPerChannel)));
    add("sourceInfo", readOnlyEntry("Image source information string.", LuaValue(source)));
    add("hasTransparancy", readOnlyEntry("True if the image has transparency.", LuaValue(alpha)));
    add("hasColour", readOnlyEntry("True if the image has colour.", LuaValue(colour)));
    add("isHdr", readOnlyEntry("True if the image is HDR.", LuaValue(hdr)));
}

bool luaImageSizeAllowed(uint64_t width, uint64_t height, ImageType type)
{
    const uint64_t pixels = width * height; // both sides are below 2^32: no overflow
    return pixels <= ImageBuffer::maxPixels && pixels * imageTypeInfo(type).bytesPerPixel < (uint64_t(1) << 31);
}

RefPtr<ImageBuffer> createImageFromProperties(const LuaProperties& properties)
{
    const LuaValueArray& size = properties.get("size").arrayValue();
    const int64_t width = size.size() > 0 ? size.at(0).getInt() : 0;
    const int64_t height = size.size() > 1 ? size.at(1).getInt() : 0;
    const uint32_t type = uint32_t(properties.get("type").value().getInt());
    if (width < 1 || height < 1 || type > HDR_MONO)
        return {};
    if (!luaImageSizeAllowed(uint64_t(width), uint64_t(height), ImageType(type)))
        return {};
    return ImageBuffer::create({unsigned(width), unsigned(height)}, ImageType(type));
}

RefPtr<ImageBuffer> imageFromRenderImage(const Zizuza::ApiRenderImage& renderImage)
{
    if (renderImage.buffer == nullptr || uint32_t(renderImage.type) > HDR_MONO)
        return {};
    const uint64_t width = renderImage.size.x;
    const uint64_t height = renderImage.size.y;
    const uint64_t rowLength = width * imageTypeInfo(renderImage.type).bytesPerPixel;
    // A shorter pitch would read the last rows past the end of the render image's buffer.
    if (height > 0 && renderImage.pitch < rowLength)
        return {};
    if (!luaImageSizeAllowed(width, height, renderImage.type))
        return {};
    RefPtr<ImageBuffer> image = ImageBuffer::create({unsigned(width), unsigned(height)}, renderImage.type);
    if (!image)
        return {};
    const auto* source = static_cast<const unsigned char*>(renderImage.buffer);
    for (uint64_t row = 0; row < height; ++row)
        std::memcpy(image->pixels() + row * rowLength, source + (height - 1 - row) * renderImage.pitch, rowLength);
    return image;
}
