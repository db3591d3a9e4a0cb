#pragma once
// The displacement settings of one material slot as the geometry side reads them: 64 bytes,
// laid out as the kernels expect. The pixel buffer is held by a counted reference, so a record
// keeps its height image alive for as long as a compiled mesh refers to it.

#include <cstddef>
#include <cstdint>

#include "nodes/ConstRefArray.h"

struct DisplacementMaterialData
{
    uint8_t enabled = 0;
    float amount = 0.0f;
    float shift = 0.0f;
    int32_t levelOfDetail = 0;
    // Image coordinates u' = a u + b v + tx, v' = c u + d v + ty, as (a, b, tx, c, d, ty).
    float uvTransform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    RefPtr<ConstRefArray<unsigned char>> pixels;
    // Written only while enabled.
    int32_t width = 0;
    int32_t height = 0;
    int32_t type = 0;

    // Records that are both not enabled are equal whatever they hold; floats compare as floats.
    bool operator==(const DisplacementMaterialData& other) const;
    bool operator!=(const DisplacementMaterialData& other) const { return !(*this == other); }
    // Whether the displaced geometry would be the same (detail level and height image).
    bool sameGeometry(const DisplacementMaterialData& other) const;
    // As ==, but two records that are not enabled are identical only with the same pixels.
    bool identical(const DisplacementMaterialData& other) const;
    // 0 when not enabled; otherwise mixes the pixel address with the bit patterns of the settings.
    uint64_t hash() const;
};

static_assert(sizeof(DisplacementMaterialData) == 64, "the kernels read 64-byte records");
static_assert(offsetof(DisplacementMaterialData, pixels) == 40, "the kernels find the pixels at offset 40");
