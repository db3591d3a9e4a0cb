#pragma once
// Vector helpers of the camera navigators: conversions between pin vectors and double-precision
// vectors, and rotations that leave a vector alone instead of producing NaN when the axis is
// degenerate (a camera whose position equals its target has no view direction).

#include <Imath/ImathVec.h>

#include "base/ApiRecords.h"

namespace cameraVectors
{

inline Imath::V3d toV3d(const Zizuza::Vec3<float>& v)
{
    return Imath::V3d(v.x, v.y, v.z);
}

inline Zizuza::Vec3<float> toVec3f(const Imath::V3d& v)
{
    return {float(v.x), float(v.y), float(v.z)};
}

// Squared lengths below this count as no direction at all.
constexpr double degenerateLength2 = 1e-8;

// The unit vector along v, or the zero vector when v has no usable direction.
Imath::V3d normalisedOrZero(const Imath::V3d& v);

// Rodrigues' rotation of x about the unit axis k by angle radians; x itself for a zero axis.
Imath::V3d rotateAbout(const Imath::V3d& x, const Imath::V3d& k, double angle);

// True when every component is finite.
bool isFinite(const Imath::V3d& v);

} // namespace cameraVectors
