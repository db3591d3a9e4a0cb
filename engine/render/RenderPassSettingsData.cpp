#include "render/RenderPassSettingsData.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace renderPassSettingsDataDetail
{

std::vector<RenderPassId> sortedMembers(const RenderPassIdSet& set)
{
    std::vector<RenderPassId> ids(set.begin(), set.end());
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool sameMembers(const RenderPassIdSet& a, const RenderPassIdSet& b)
{
    return a.size() == b.size() && sortedMembers(a) == sortedMembers(b);
}

} // namespace renderPassSettingsDataDetail

void RenderPassWipeData::assignFrom(const RenderPassWipeData& other)
{
    motionBlur = other.motionBlur;
    passes = other.passes;
}

bool RenderPassWipeData::equals(const RenderPassWipeData& other) const
{
    return motionBlur == other.motionBlur && renderPassSettingsDataDetail::sameMembers(passes, other.passes);
}

uint32_t RenderPassWipeData::size() const
{
    return uint32_t(5 + 4 * passes.size());
}

void RenderPassWipeData::write(uint8_t*& cursor) const
{
    *cursor++ = motionBlur;
    const uint32_t count = uint32_t(passes.size());
    std::memcpy(cursor, &count, 4);
    cursor += 4;
    for (RenderPassId id : passes)
    {
        const int32_t value = id;
        std::memcpy(cursor, &value, 4);
        cursor += 4;
    }
}

bool RenderPassWipeData::read(const uint8_t*& cursor, size_t available)
{
    if (available < 5)
        return false;
    uint32_t count;
    std::memcpy(&count, cursor + 1, 4);
    if (uint64_t(count) * 4 > uint64_t(available - 5))
        return false;
    motionBlur = *cursor;
    cursor += 5;
    passes = RenderPassIdSet();
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t id;
        std::memcpy(&id, cursor, 4);
        cursor += 4;
        passes.insert(RenderPassId(id));
    }
    return true;
}

void RenderPassNoWipeData::assignFrom(const RenderPassNoWipeData& other)
{
    setPayload(other.payload());
    infoPasses = other.infoPasses;
}

bool RenderPassNoWipeData::equals(const RenderPassNoWipeData& other) const
{
    return samePayload(other.payload()) && renderPassSettingsDataDetail::sameMembers(infoPasses, other.infoPasses);
}

int32_t RenderPassNoWipeData::maxSamplesFor(RenderPassId pass) const
{
    return pass == RENDER_PASS_AMBIENT_OCCLUSION ? aoMaxSamples : infoMaxSamples;
}
