#include "shaders/DisplacementMaterialData.h"

#include <cstring>

namespace displacementDetail
{
bool settingsEqual(const DisplacementMaterialData& a, const DisplacementMaterialData& b)
{
    if (a.amount != b.amount || a.shift != b.shift || a.levelOfDetail != b.levelOfDetail || a.pixels != b.pixels)
        return false;
    for (int i = 0; i < 6; ++i)
        if (a.uvTransform[i] != b.uvTransform[i])
            return false;
    return true;
}

uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace displacementDetail

bool DisplacementMaterialData::operator==(const DisplacementMaterialData& other) const
{
    if (!enabled && !other.enabled)
        return true;
    return enabled == other.enabled && displacementDetail::settingsEqual(*this, other);
}

bool DisplacementMaterialData::sameGeometry(const DisplacementMaterialData& other) const
{
    if (!enabled && !other.enabled)
        return true;
    return enabled == other.enabled && levelOfDetail == other.levelOfDetail && pixels == other.pixels;
}

bool DisplacementMaterialData::identical(const DisplacementMaterialData& other) const
{
    if (!enabled && !other.enabled)
        return pixels == other.pixels;
    return enabled == other.enabled && displacementDetail::settingsEqual(*this, other);
}

uint64_t DisplacementMaterialData::hash() const
{
    if (!enabled)
        return 0;
    const auto p = uint64_t(reinterpret_cast<uintptr_t>(pixels ? pixels->data() : nullptr));
    uint64_t sum = p + (p >> 3);
    sum += displacementDetail::bitsOf(amount);
    sum += displacementDetail::bitsOf(shift);
    sum += uint32_t(levelOfDetail);
    for (float value : uvTransform)
        sum += displacementDetail::bitsOf(value);
    return sum;
}
