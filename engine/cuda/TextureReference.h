#pragma once
// Static descriptions of the kernel module's texture references: the name the module declares,
// the label that messages print, the texel format and how texels are read. Built by static
// initialisers; each device binds memory to them through its own TextureBinding records.

#include <cstdint>
#include <string>

class TextureReference
{
public:
    enum ReadMode : int
    {
        READ_ELEMENT_TYPE = 0,
        READ_NORMALIZED_FLOAT = 1,
    };

    TextureReference(const char* name, const char* label, const char* texelType, bool half, int dimensions,
                     int readMode);

    std::string name;
    std::string label;
    std::int32_t dimensions = 0;
    std::int32_t channels = 0;
    std::int32_t format = 1;
    std::int32_t texelSize = 0;
    bool readNormalized = false;
};

// The data texture references, indexed by the render device's data texture index.
constexpr int dataTextureCount = 25;
extern const TextureReference dataTextures[dataTextureCount];

extern const TextureReference filmTexture;
extern const TextureReference weightsTexture;
extern const TextureReference alphaFilmTexture;

// Image texture kinds: RGBA 8-bit, grey 8-bit, RGBA half, grey half.
constexpr int imageTextureKinds = 4;
constexpr int imageTextureSlots[imageTextureKinds] = {144, 68, 10, 10};
// Devices below compute model 3.0 declare fewer image references.
constexpr int imageTextureSlotsBelow30[imageTextureKinds] = {64, 32, 4, 4};

struct ImageTextureTable
{
    const TextureReference* references = nullptr;
    int count = 0;
};

// The table of an image kind; an empty table for any other kind.
ImageTextureTable imageTextureTable(int kind);
