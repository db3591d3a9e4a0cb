#include "nodetypes/ScaleNode.h"

Zizuza::Vec3<float> upgradedScale(const Zizuza::Vec3<float>& stored)
{
    Zizuza::Vec3<float> scale = stored;
    if (scale.x == 0.0f)
        scale.x = 1.0f;
    if (scale.y == 0.0f)
        scale.y = scale.x;
    if (scale.z == 0.0f)
        scale.z = scale.x;
    return scale;
}
