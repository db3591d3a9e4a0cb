#include "render/ResolutionSettings.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodePinInfoSet.h"
#include "nodes/NodeTypes.h"

namespace resolutionSettingsDetail
{

// The range of the render target node's resolution pin, or null when the type or pin is unknown.
const IntRangeInfo* resolutionRange()
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(NT_RENDERTARGET);
    const PinLayout* layout = info ? info->pinInfos.layoutForVersion(currentEngineVersion) : nullptr;
    if (!layout)
        return nullptr;
    const uint32_t index = layout->findIndex(P_RESOLUTION);
    return index < layout->count() ? &layout->info(index)->intRange : nullptr;
}

int32_t clampToComponent(int32_t value, const IntRangeComponent& range)
{
    return value < range.minimum ? range.minimum : std::min(value, range.maximum);
}

} // namespace resolutionSettingsDetail

ResolutionSettings::ResolutionSettings()
{
    initDefaults(NT_IMAGE_RESOLUTION);
}

void ResolutionSettings::readNode()
{
    Zizuza::Vec2<int> size = node->attributes().valueById(A_VALUE).getInt2();
    if (const IntRangeInfo* range = resolutionSettingsDetail::resolutionRange())
    {
        size.x = resolutionSettingsDetail::clampToComponent(size.x, range->components[0]);
        size.y = resolutionSettingsDetail::clampToComponent(size.y, range->components[1]);
    }
    ResolutionSettingsData& r = makeWritable();
    r.width = size.x;
    r.height = size.y;
}
