#include "nodetypes/FloatTextureNode.h"

#include <cmath>

#include "nodes/AttributeContainer.h"

void clampFloatTextureValue(AttributeContainer& attributes)
{
    AttributeValue& value = attributes.valueById(A_VALUE);
    const float v = value.getFloat();
    if (std::isnan(v))
        value.setFloat(0.0f);
    else if (v < 0.0f)
        value.setFloat(0.0f);
    else if (v > floatTextureMaximum)
        value.setFloat(floatTextureMaximum);
    attributes.noteWrite(value);
}

float textureLuminance(const Zizuza::Vec3<float>& colour)
{
    return 0.3086f * colour.x + 0.6094f * colour.y + 0.082f * colour.z;
}
