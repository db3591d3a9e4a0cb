/*
 * Builds the pin descriptions and value ranges that the transform node types share, so that their
 * pins look and behave alike. The functions return fresh values and keep no state.
 */
#include "nodetypes/TransformPins.h"

#include <cfloat>

#include "nodes/RotationOrder.h"

namespace transformPinsDetail
{

const EnumEntry rotationOrderItems[] = {
    {ROT_XYZ, "XYZ"}, {ROT_XZY, "XZY"}, {ROT_YXZ, "YXZ"}, {ROT_YZX, "YZX"}, {ROT_ZXY, "ZXY"}, {ROT_ZYX, "ZYX"},
};

constexpr uint32_t scaleFlags = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT | RANGE_ASPECT_LOCK;

} // namespace transformPinsDetail

EnumPinInfo rotationOrderEnum()
{
    // The count must match the table above.
    return EnumPinInfo(transformPinsDetail::rotationOrderItems, 6, ROT_YXZ);
}

FloatRangeInfo scaleRange(uint8_t componentCount)
{
    using transformPinsDetail::scaleFlags;
    FloatRangeInfo range;
    // Any count other than 2 gives three components.
    if (componentCount == 2)
        return range.setVec2(scaleFlags, 1.0f, 1.0f, -FLT_MAX, FLT_MAX, 0.001f, 1000.0f);
    // A logarithmic slider needs a lower end above zero, hence 0.001; the value range itself still
    // admits zero and negative scales.
    return range.setVec3(scaleFlags, 1.0f, 1.0f, 1.0f, -FLT_MAX, FLT_MAX, 0.001f, 1000.0f);
}

FloatRangeInfo translationRange(uint8_t componentCount)
{
    FloatRangeInfo range;
    if (componentCount == 2)
        return range.setVec2(0, 0.0f, 0.0f, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX);
    return range.setVec3(0, 0.0f, 0.0f, 0.0f, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX);
}

NodePinInfo makeRotationOrderPin(const char* label)
{
    // The last argument withholds the pin from items older than rotationOrderPinSince.
    return NodePinInfo::makeEnumPin(
        P_ROTATION_ORDER, label, "Provides the rotation order that is used when the transformation matrix calculated.",
        NT_ENUM, rotationOrderEnum(), rotationOrderPinSince);
}

NodePinInfo makeAnglesPin(const char* label)
{
    return NodePinInfo::makeFloatPin(P_ROTATION, label, "Provides the X/Y/Z rotation angles.", NT_FLOAT,
                                     FloatRangeInfo().setAngles(0.0f, 0.0f, 0.0f));
}
