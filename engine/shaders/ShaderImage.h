#pragma once
// The image records of a shader program and the links that tie image texture entries to them.
// A record holds its pixels (and the file image they came from) by counted reference: the device
// layer reads the pixels, the record never copies them.

#include <cstddef>
#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/ConstRefArray.h"
#include "nodes/RefCounter.h"

class FileImage;

struct ShaderImage
{
    RefPtr<ConstRefArray<unsigned char>> pixels;
    Zizuza::Vec2<int> size{0, 0};
    // An ImageType.
    int32_t type = 0;
    bool wrapX = false;
    bool wrapY = false;
    // Null when the pixels did not come from a file image.
    RefPtr<FileImage> file;

    // Out of line: copying and destroying a record counts the file image's references.
    ShaderImage();
    ShaderImage(const ShaderImage& other);
    ShaderImage(ShaderImage&& other) noexcept;
    ShaderImage& operator=(const ShaderImage& other);
    ShaderImage& operator=(ShaderImage&& other) noexcept;
    ~ShaderImage();
};

static_assert(sizeof(ShaderImage) == 32, "the device reads 32-byte image records");
static_assert(offsetof(ShaderImage, size) == 8 && offsetof(ShaderImage, type) == 16, "image record layout");
static_assert(offsetof(ShaderImage, wrapX) == 20 && offsetof(ShaderImage, wrapY) == 21, "image record layout");

struct ImageLink
{
    // Position of an image texture entry in shaderNodes.
    uint16_t entryIndex = 0;
    // Position of that entry's record in images.
    uint16_t imageIndex = 0;
};

static_assert(sizeof(ImageLink) == 4, "two 16-bit words");
