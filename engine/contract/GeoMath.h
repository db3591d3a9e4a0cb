#pragma once
// Float3 arithmetic for the primitive records, in single precision as the kernels compute.
// Named functions instead of operators, so that nothing collides with operators the API
// records may gain.

#include <cmath>

#include "contract/GeometryTypes.h"

namespace geomath
{
inline Float3 add(const Float3& a, const Float3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Float3 sub(const Float3& a, const Float3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Float3 scale(const Float3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(const Float3& a, const Float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Float3 cross(const Float3& a, const Float3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(const Float3& a) { return std::sqrt(dot(a, a)); }
inline Float3 normalize(const Float3& a) { return scale(a, 1.0f / length(a)); }
inline bool isZero(const Float3& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
inline bool hasNaN(const Float3& a) { return std::isnan(a.x) || std::isnan(a.y) || std::isnan(a.z); }
inline bool isFinite(const Float3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// a + t (b - a)
inline Float3 lerp(const Float3& a, const Float3& b, float t) { return add(a, scale(sub(b, a), t)); }
} // namespace geomath
