#include "render/CameraVectors.h"

#include <cmath>

namespace cameraVectors
{

Imath::V3d normalisedOrZero(const Imath::V3d& v)
{
    const double length2 = v.length2();
    if (!(length2 >= degenerateLength2 * degenerateLength2) || !std::isfinite(length2))
        return Imath::V3d(0.0, 0.0, 0.0);
    return v / std::sqrt(length2);
}

Imath::V3d rotateAbout(const Imath::V3d& x, const Imath::V3d& k, double angle)
{
    if (k.length2() < degenerateLength2)
        return x;
    const double c = std::cos(angle), s = std::sin(angle);
    return (1.0 - c) * (x ^ k) * k + s * (k % x) + c * x;
}

bool isFinite(const Imath::V3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace cameraVectors
