#pragma once
// Static descriptions of the kernel module's texture references: the name the module declares,
// the label that messages print, the texel format and how texels are read. Built by static
// initialisers; each device binds memory to them through its own TextureBinding records.

#include <array>
#include <cstdint>
#include <string>

#include "contract/DataTextures.h"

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
    // A texture the module declares with its element type.
    explicit TextureReference(const TextureDeclaration& declaration);

    std::string name;
    std::string label;
    std::int32_t dimensions = 0;
    std::int32_t channels = 0;
    std::int32_t format = 1;
    std::int32_t texelSize = 0;
    bool readNormalized = false;
};

// The data texture references, indexed by their slot (dataTexture::Slot).
constexpr int dataTextureCount = dataTexture::count;
extern const std::array<TextureReference, dataTextureCount> dataTextures;

extern const TextureReference filmTexture;
extern const TextureReference weightsTexture;
extern const TextureReference alphaFilmTexture;

// Image texture kinds: RGBA 8-bit, grey 8-bit, RGBA half, grey half.
constexpr int imageTextureKinds = imageTextureSlot::kindCount;
constexpr const int* imageTextureSlots = imageTextureSlot::slotCounts;
constexpr const int* imageTextureSlotsBelow30 = imageTextureSlot::slotCountsBelow30;

struct ImageTextureTable
{
    const TextureReference* references = nullptr;
    int count = 0;
};

// The table of an image kind; an empty table for any other kind.
ImageTextureTable imageTextureTable(int kind);
