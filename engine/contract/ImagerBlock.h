#pragma once
// The imager block: what the image kernels read of the imager settings, as the module global
// cuImagerParams holds it (96 bytes, little-endian). The render thread fills it by field and
// uploads its bytes; the kernels read it back with imagerBlockFrom.

#include <cstdint>
#include <cstring>
#include <type_traits>

// The flags word of the block.
namespace imagerFlags {
// The film holds info values rather than colours: the simple tone mapping shows value * exposure
// without colour matrix, white balance, response or gamma (the host sets the exposure to 1 or to
// 1 / the channel's range).
constexpr std::int32_t infoImage = 0x20;
// Signed values (unit vectors, speeds): with tone mapping applied the scaled value is clamped to
// [-1, 1] and shown as 0.5 + 0.5 * v; together with infoCoordinate the values are non-negative
// measures and are shown clamped to [0, 1] instead.
constexpr std::int32_t infoSigned = 0x01;
// Coordinates (position, depth, texture coordinates): the pixel's value is divided by its
// coverage, sum(w * alpha), when the alpha buffer is bound, so that a pixel at an object's edge
// keeps the object's coordinate rather than a blend with the empty background.
constexpr std::int32_t infoCoordinate = 0x02;
} // namespace imagerFlags

struct ImagerBlock
{
    // imagerFlags.
    std::int32_t flags = 0;
    // CIE XYZ to linear RGB of the imager's colour space by columns: colourMatrix[3 * column + row]
    // holds M[row][column].
    float colourMatrix[9] = {};
    float exposure = 0;
    float inverseGamma = 0;
    float highlightCompression = 0;
    float vignetting = 0;
    float saturation = 0;
    // Pixels brighter than their neighbourhood by more than this factor count as hot.
    float hotPixelThreshold = 0;
    float saturateToWhite = 0;
    // Bytes read as booleans (0 or not).
    std::uint8_t responsePresent = 0;
    std::uint8_t premultipliedAlpha = 0;
    std::uint8_t keepEnvironment = 0;
    std::uint8_t dithering = 0;
    std::uint8_t applyToneMapping = 0;
    std::uint8_t hdrOutput = 0;
    std::uint8_t unused[2] = {};
    // Red, green and blue multipliers.
    float whiteBalance[3] = {};
    std::int32_t stereoOutput = 0;
    std::int32_t randomValue = 0;
};
static_assert(std::is_trivially_copyable<ImagerBlock>::value && std::is_standard_layout<ImagerBlock>::value,
              "the imager block travels as bytes");
static_assert(sizeof(ImagerBlock) == 96, "the module global cuImagerParams holds 96 bytes");

// The block from bytes that need not be aligned (a module global, a host copy).
inline ImagerBlock imagerBlockFrom(const unsigned char* bytes)
{
    ImagerBlock block;
    std::memcpy(&block, bytes, sizeof block);
    return block;
}

// The bytes to upload or to hand to code that reads them as the kernels do.
inline const unsigned char* imagerBlockBytes(const ImagerBlock& block)
{
    return reinterpret_cast<const unsigned char*>(&block);
}
