/*
 * Turns texel type names, dimension counts and read modes into texture descriptions, and builds
 * the fixed tables of them for data, film and image textures. The constructor checks its arguments
 * one after another; a part it cannot use is logged and its field keeps the header's default, so
 * construction still completes. Data and film references are filled from the contract's
 * declarations during static initialisation. Image references are generated per kind on first
 * request and handed out as a borrowed pointer with a count.
 */
#include "cuda/TextureReference.h"

#include "base/Log.h"
#include "base/NeverDestroyed.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct TexelTypeRow
{
    const char* names[2]; // second name null when there is only one
    std::int32_t format;
    std::int32_t halfFormat; // the format with the half flag (float types only)
    std::int32_t channels;
};

// Format numbers are the CUDA driver's CUarray_format values, which is why they can be compared
// with the CU_AD_FORMAT constants.
constexpr std::int32_t texelFormatFloat = 32, texelFormatHalf = 16;

// Made of constants alone, so it is ready before the dynamic initialisers below construct
// references through it. Integer rows repeat their format in the half column, which makes the half
// flag a no-op for them.
const TexelTypeRow texelTypes[] = {
    {{"char", "char1"}, 8, 8, 1},     {{"char2", nullptr}, 8, 8, 2},     {{"char4", nullptr}, 8, 8, 4},
    {{"uchar", "uchar1"}, 1, 1, 1},   {{"uchar2", nullptr}, 1, 1, 2},    {{"uchar4", nullptr}, 1, 1, 4},
    {{"short", "short1"}, 9, 9, 1},   {{"short2", nullptr}, 9, 9, 2},    {{"short4", nullptr}, 9, 9, 4},
    {{"ushort", "ushort1"}, 2, 2, 1}, {{"ushort2", nullptr}, 2, 2, 2},   {{"ushort4", nullptr}, 2, 2, 4},
    {{"int", "int1"}, 10, 10, 1},     {{"int2", nullptr}, 10, 10, 2},    {{"int4", nullptr}, 10, 10, 4},
    {{"uint", "uint1"}, 3, 3, 1},     {{"uint2", nullptr}, 3, 3, 2},     {{"uint4", nullptr}, 3, 3, 4},
    {{"float", "float1"}, texelFormatFloat, texelFormatHalf, 1},
    {{"float2", nullptr}, texelFormatFloat, texelFormatHalf, 2},
    {{"float4", nullptr}, texelFormatFloat, texelFormatHalf, 4},
};

// Bytes of one channel, not of the whole texel. The default case serves the 32-bit formats 3, 10
// and 32, so a new narrower format needs a case of its own.
std::int32_t channelBytes(std::int32_t format)
{
    switch (format)
    {
    case 1:
    case 8: return 1;
    case 2:
    case 9:
    case texelFormatHalf: return 2;
    default: return 4;
    }
}

// Matches the exact spelling, case included: "float" is found, "Float" is not. The result points
// into the static table, or is null for a null or unknown name.
const TexelTypeRow* findTexelType(const char* text)
{
    if (text == nullptr)
        return nullptr;
    for (const TexelTypeRow& row : texelTypes)
        for (const char* name : row.names)
            if (name != nullptr && std::strcmp(name, text) == 0)
                return &row;
    return nullptr;
}

// CUDA can map 8- and 16-bit integers to floats on reading; 32-bit integers and float formats are
// read as they are.
bool readsNormalized(std::int32_t format)
{
    return format == 1 || format == 2 || format == 8 || format == 9;
}

// Building a std::string from a null pointer is undefined, as is printing one with %s, so null
// becomes visible text.
const char* orNull(const char* text)
{
    return text == nullptr ? "(null)" : text;
}

} // namespace

TextureReference::TextureReference(const char* moduleName, const char* messageLabel, const char* texelType, bool half,
                                   int dimensionCount, int readMode)
    : name(orNull(moduleName)), label(orNull(messageLabel))
{
    // The type is resolved first because the read mode check below depends on the format.
    if (const TexelTypeRow* row = findTexelType(texelType))
    {
        format = half ? row->halfFormat : row->format;
        channels = row->channels;
        // For example, "float4" takes 4 * 4 = 16 bytes, or 2 * 4 = 8 with the half flag.
        texelSize = channelBytes(format) * channels;
    }
    else
    {
        Log::error("Unknown texel type '%s' specified for texture '%s'!", orNull(texelType), label.c_str());
    }

    if (dimensionCount >= 1 && dimensionCount <= 3)
        dimensions = dimensionCount;
    else
        Log::error("Unknown texture type %d specified for texture '%s'!", dimensionCount, label.c_str());

    if (readMode == READ_NORMALIZED_FLOAT)
    {
        if (readsNormalized(format))
            readNormalized = true;
        else
            Log::error("Not applicable read mode %d for texture '%s'", readMode, label.c_str());
    }
    else if (readMode != READ_ELEMENT_TYPE)
    {
        Log::error("Unknown texture read mode %d specified for texture '%s'!", readMode, label.c_str());
    }
}

TextureReference::TextureReference(const TextureDeclaration& declaration)
    : TextureReference(declaration.name, declaration.label, declaration.texelType, false, declaration.dimensions,
                       READ_ELEMENT_TYPE)
{
}

namespace {

// TextureReference has no default constructor, so the array cannot be created empty and filled in
// a loop. The pack expansion builds element n from table[n], which keeps slot and index equal.
template <std::size_t... slot>
std::array<TextureReference, dataTextureCount> dataTextureReferences(std::index_sequence<slot...>)
{
    return {TextureReference(dataTexture::table[slot])...};
}

} // namespace

const std::array<TextureReference, dataTextureCount> dataTextures =
    dataTextureReferences(std::make_index_sequence<dataTextureCount>());

const TextureReference filmTexture(filmBuffer::table[filmBuffer::colour]);
const TextureReference weightsTexture(filmBuffer::table[filmBuffer::weights]);
const TextureReference alphaFilmTexture(filmBuffer::table[filmBuffer::alpha]);

namespace {

// How each kind's texels are read, in imageTextureSlot's kind order.
struct ImageKindRow
{
    const char* texelType;
    bool half;
    int readMode;
};

// The 8-bit kinds are read as normalised floats, so a stored 255 reaches the kernel as 1.0. The
// half kinds already hold floats and keep their element type.
const ImageKindRow imageKinds[imageTextureKinds] = {
    {"uchar4", false, TextureReference::READ_NORMALIZED_FLOAT},
    {"uchar", false, TextureReference::READ_NORMALIZED_FLOAT},
    {"float4", true, TextureReference::READ_ELEMENT_TYPE},
    {"float", true, TextureReference::READ_ELEMENT_TYPE},
};

std::vector<TextureReference> buildImageTable(int kind)
{
    const ImageKindRow& row = imageKinds[kind];
    std::vector<TextureReference> table;
    table.reserve(static_cast<std::size_t>(imageTextureSlots[kind]));
    for (int slot = 0; slot < imageTextureSlots[kind]; ++slot)
    {
        const std::string suffix = std::to_string(slot);
        // The temporary strings last until the end of this statement, and the constructor copies
        // them. Slot 143 of kind 0 becomes "image_texture_32RGBA_143" with the label "i32_143".
        table.emplace_back((imageTextureSlot::namePrefixes[kind] + suffix).c_str(),
                           (imageTextureSlot::labelPrefixes[kind] + suffix).c_str(), row.texelType, row.half, 2,
                           row.readMode);
    }
    return table;
}

using ImageTables = std::array<std::vector<TextureReference>, imageTextureKinds>;

// Built on first use, so that devices set up from another file's initialiser find it filled, and
// never destroyed, since render threads bind through it until the library's stop at process exit.
const ImageTables& imageTables()
{
    static const NeverDestroyed<ImageTables> tables(
        ImageTables{buildImageTable(0), buildImageTable(1), buildImageTable(2), buildImageTable(3)});
    return *tables;
}

} // namespace

ImageTextureTable imageTextureTable(int kind)
{
    // Rejected before the cast below, which would turn -1 into a huge index.
    if (kind < 0 || kind >= imageTextureKinds)
        return {};
    const std::vector<TextureReference>& table = imageTables()[static_cast<std::size_t>(kind)];
    return {table.data(), static_cast<int>(table.size())};
}
