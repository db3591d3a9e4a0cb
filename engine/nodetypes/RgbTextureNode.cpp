#include "nodetypes/RgbTextureNode.h"

#include <algorithm>
#include <cmath>

#include "nodes/AttributeContainer.h"

namespace rgbTextureNodeDetail
{

float clampedChannel(float channel)
{
    return std::isnan(channel) ? 0.0f : std::min(1.0f, std::max(0.0f, channel));
}

} // namespace rgbTextureNodeDetail

void clampRgbTextureValue(AttributeContainer& attributes)
{
    using rgbTextureNodeDetail::clampedChannel;
    AttributeValue& value = attributes.valueById(A_VALUE);
    const Zizuza::Vec3<float> colour = value.getFloat3();
    const Zizuza::Vec3<float> clamped = {clampedChannel(colour.x), clampedChannel(colour.y),
                                         clampedChannel(colour.z)};
    if (clamped.x != colour.x || clamped.y != colour.y || clamped.z != colour.z)
        value.setFloat3(clamped);
    attributes.noteWrite(value);
}
