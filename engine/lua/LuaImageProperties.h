#pragma once
// The property table that describes a script image: size, type and what the type means in
// channels and bytes, storage size and source text. Built from an empty reference it is the
// documentation of the table, and the form a script fills to create an image.

#include <cstdint>

#include "image/ImageType.h"
#include "lua/LuaProperties.h"
#include "nodes/RefCounter.h"

class ImageBuffer;
namespace Zizuza
{
struct ApiRenderImage;
}

class LuaImageProperties : public LuaProperties
{
public:
    explicit LuaImageProperties(const RefPtr<ImageBuffer>& image);
    ~LuaImageProperties() override = default;
};

// Scripts may create images of at most 2^28 pixels (the decoders' limit) whose pixels take less
// than 2 GiB, so that "byteSize" fits the 32-bit integer scripts read.
bool luaImageSizeAllowed(uint64_t width, uint64_t height, ImageType type);

// A new zero-filled image of the table's "size" and "type"; empty when they describe no image
// (a side below 1, a type outside 0 to 3) or one that luaImageSizeAllowed refuses.
RefPtr<ImageBuffer> createImageFromProperties(const LuaProperties& properties);

// A copy of a render pass image whose first row is the render image's last: render images
// store their rows bottom up, script images top down. Empty when the render image has no
// pixels, an unknown type, a pitch shorter than one row, or a size luaImageSizeAllowed refuses.
RefPtr<ImageBuffer> imageFromRenderImage(const Zizuza::ApiRenderImage& renderImage);
