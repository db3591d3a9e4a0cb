#include "contract/PrimitiveIntersection.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/HalfFloat.h"
#include "contract/GeoMath.h"
#include "contract/PrimitiveKinds.h"
#include "contract/TriangleRecordLayout.h"

using namespace geomath;

namespace primitiveRecord
{
constexpr size_t hairRecordFloat4s = 6;
constexpr size_t hairMotionFloat4s = 4;
constexpr size_t displacedFloat4s = 17;
constexpr size_t triangleMotionFloat4s = 2;

size_t indexOf(uint32_t reference) { return reference >> 3; }
uint32_t kindOf(uint32_t reference) { return reference & 7u; }
Float3 xyz(const Float4& v) { return {v.x, v.y, v.z}; }

bool hairMoves(const Float4* data, size_t index)
{
    uint32_t material;
    std::memcpy(&material, &data[index + 5].x, 4);
    return (material & 0x80000000u) != 0;
}

size_t minimumFloat4s(uint32_t reference)
{
    switch (kindOf(reference))
    {
    case STATIC_TRIANGLE:
        return size_t(triangleRecord::float4sFor(triangleRecord::staticShortBytes));
    case MOVING_TRIANGLE:
        return size_t(triangleRecord::float4sFor(triangleRecord::movingBytes));
    case DISPLACED_TRIANGLE:
        return displacedFloat4s;
    case HAIR_SEGMENT:
        return hairRecordFloat4s;
    default:
        return 0;
    }
}

size_t prefixFloat4s(const Float4* data, size_t size, uint32_t reference)
{
    const size_t index = indexOf(reference);
    if (kindOf(reference) == MOVING_TRIANGLE)
        return triangleMotionFloat4s;
    if (kindOf(reference) == HAIR_SEGMENT && index + hairRecordFloat4s <= size && hairMoves(data, index))
        return hairMotionFloat4s;
    return 0;
}

bool fits(size_t size, const Float4* data, uint32_t reference)
{
    const size_t index = indexOf(reference), minimum = minimumFloat4s(reference);
    if (!(minimum > 0 && index + minimum <= size && prefixFloat4s(data, size, reference) <= index))
        return false;
    if (kindOf(reference) != STATIC_TRIANGLE)
        return true;
    // Room for the full form answers without the record's form word: the wide layout's build asks
    // this of every triangle of a mesh before it reads their corners, and the word would come from
    // memory far from the last one read.
    constexpr size_t fullFloat4s = size_t(triangleRecord::float4sFor(triangleRecord::staticFullBytes));
    return index + fullFloat4s <= size || index + triangleFloat4s(data, reference, false) <= size;
}

bool isShortTriangle(const Float4* data, uint32_t reference)
{
    if (kindOf(reference) != STATIC_TRIANGLE)
        return false;
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(data + indexOf(reference)) + triangleRecord::staticOffsets.material, 4);
    return (word & triangleRecord::shortForm) != 0;
}

size_t triangleFloat4s(const Float4* data, uint32_t reference, bool withExtraVectors)
{
    using namespace triangleRecord;
    const int bytes = kindOf(reference) == MOVING_TRIANGLE   ? movingBytes
                      : isShortTriangle(data, reference) ? staticShortBytes
                                                             : staticFullBytes;
    return size_t(float4sFor(bytes + (withExtraVectors ? extraVectorBytes : 0)));
}

int32_t extraUvIndex(const Float4* data, uint32_t reference)
{
    if (isShortTriangle(data, reference))
        return -1;
    const triangleRecord::Offsets& at =
        kindOf(reference) == MOVING_TRIANGLE ? triangleRecord::movingOffsets : triangleRecord::staticOffsets;
    int32_t first;
    std::memcpy(&first, reinterpret_cast<const unsigned char*>(data + indexOf(reference)) + at.extraUvIndex, 4);
    return first;
}

uint32_t triangleWord(const Float4* data, uint32_t reference, int triangleRecord::Offsets::*field)
{
    const triangleRecord::Offsets& at =
        kindOf(reference) == MOVING_TRIANGLE ? triangleRecord::movingOffsets : triangleRecord::staticOffsets;
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(data + indexOf(reference)) + at.*field, 4);
    return word;
}

uint32_t triangleMaterial(const Float4* data, uint32_t reference)
{
    return triangleWord(data, reference, &triangleRecord::Offsets::material) & triangleRecord::materialMask;
}

uint32_t triangleObjectLayer(const Float4* data, uint32_t reference)
{
    return triangleWord(data, reference, &triangleRecord::Offsets::objectLayer);
}


Triangle triangleAt(const Float4* data, uint32_t reference, float time)
{
    const Float4* r = data + indexOf(reference);
    if (kindOf(reference) != MOVING_TRIANGLE)
        return {xyz(r[0]), xyz(r[1]), xyz(r[2])};
    // Every pair holds a value at shutter open and beside it the same value at shutter close.
    const Float3 a0{r[-2].x, r[-2].y, r[-1].x}, a1{r[-2].z, r[-2].w, r[-1].z};
    const Float3 e10{r[-1].y, r[0].x, r[0].y}, e11{r[-1].w, r[0].z, r[0].w};
    const Float3 e20{r[1].x, r[1].y, r[2].x}, e21{r[1].z, r[1].w, r[2].z};
    return {lerp(a0, a1, time), lerp(e10, e11, time), lerp(e20, e21, time)};
}

Aabb triangleBounds(const Float4* data, uint32_t reference)
{
    Aabb box;
    for (float time : {0.0f, 1.0f})
    {
        const Triangle triangle = triangleAt(data, reference, time);
        box.grow(triangle.a);
        box.grow(add(triangle.a, triangle.edge1));
        box.grow(add(triangle.a, triangle.edge2));
    }
    return box;
}

struct HairSegment
{
    Float3 p0, p1, d0, d1;
    float r0, r1;
};

// p0 and r0 of a segment block: the stored line point sits at parameter -t0 from p0, and p0 lies
// on its start plane (or p1 on its end plane, whichever meets the line less obliquely).
HairSegment hairBlock(const Float3& d0, float plane0, const Float3& d1, float plane1, const Float4* segment)
{
    const Float3 dir = xyz(segment[1]);
    const float dr = segment[1].w;
    const Float3 foot = xyz(segment[2]);
    const float footRadius = segment[2].w;
    const float along0 = dot(d0, dir), along1 = dot(d1, dir);
    float t0;
    if (std::fabs(along0) * length(d1) >= std::fabs(along1) * length(d0))
        t0 = (plane0 * dot(d0, d0) - dot(d0, foot)) / along0;
    else
        t0 = (plane1 * dot(d1, d1) - dot(d1, foot)) / along1 - 1.0f;
    HairSegment hair;
    hair.p0 = add(foot, scale(dir, t0));
    hair.p1 = add(hair.p0, dir);
    hair.r0 = footRadius + t0 * dr;
    hair.r1 = hair.r0 + dr;
    hair.d0 = d0;
    hair.d1 = d1;
    return hair;
}

HairSegment hairAt(const Float4* r, float time)
{
    const Float3 d0 = xyz(r[0]), d1 = xyz(r[1]);
    const HairSegment open = hairBlock(d0, r[0].w, d1, r[1].w, r + 2);
    if (!hairMoves(r, 0) || time == 0.0f)
        return open;
    const HairSegment close = hairBlock(d0, r[-4].x, d1, r[-4].y, r - 3);
    HairSegment hair = open;
    hair.p0 = lerp(open.p0, close.p0, time);
    hair.p1 = lerp(open.p1, close.p1, time);
    return hair;
}

bool insideHairPlanes(const HairSegment& hair, const Float3& point)
{
    return dot(hair.d0, sub(point, hair.p0)) <= 0.0f && dot(hair.d1, sub(point, hair.p1)) <= 0.0f;
}

// The lateral surface |X - axis(s)| = r0 + s (r1 - r0), s the axis parameter of X, with X between
// the end planes and s within the segment, so every hit lies in the segment's box.
bool intersectHair(const HairSegment& hair, const TraversalRay& ray, float tMax, float& t)
{
    const Float3 dir = sub(hair.p1, hair.p0);
    const float lengthSquared = dot(dir, dir);
    if (!(lengthSquared > 0.0f))
        return false;
    const Float3 scaled = scale(dir, 1.0f / lengthSquared);
    const float dr = hair.r1 - hair.r0;
    const Float3 offset = sub(ray.origin, hair.p0);
    const float s0 = dot(scaled, offset), sd = dot(scaled, ray.direction);
    const Float3 w0 = sub(offset, scale(dir, s0)), w1 = sub(ray.direction, scale(dir, sd));
    const float radius0 = hair.r0 + dr * s0, radiusD = dr * sd;
    const double a = double(dot(w1, w1)) - double(radiusD) * radiusD;
    const double b = double(dot(w0, w1)) - double(radius0) * radiusD;
    const double c = double(dot(w0, w0)) - double(radius0) * radius0;
    double roots[2];
    int rootCount = 0;
    if (std::fabs(a) < 1e-12)
    {
        if (b != 0.0)
            roots[rootCount++] = -c / (2.0 * b);
    }
    else
    {
        const double discriminant = b * b - a * c;
        if (discriminant < 0.0)
            return false;
        const double root = std::sqrt(discriminant);
        const double q = b < 0.0 ? -b + root : -b - root;
        roots[0] = q / a;
        roots[1] = q != 0.0 ? c / q : roots[0];
        if (roots[0] > roots[1])
            std::swap(roots[0], roots[1]);
        rootCount = 2;
    }
    for (int i = 0; i < rootCount; ++i)
    {
        const float hit = float(roots[i]);
        if (!(hit >= ray.tMin && hit <= tMax))
            continue;
        const Float3 point = add(ray.origin, scale(ray.direction, hit));
        const float along = dot(scaled, sub(point, hair.p0));
        if (along < 0.0f || along > 1.0f || !insideHairPlanes(hair, point))
            continue;
        t = hit;
        return true;
    }
    return false;
}

// Where the ray is inside the convex prism: false when it never is.
bool shellInterval(const Float4* r, const TraversalRay& ray, float& enter, float& leave)
{
    enter = -FLT_MAX;
    leave = FLT_MAX;
    for (int face = 0; face < 5; ++face)
    {
        const Float3 normal = xyz(r[face]);
        const float distance = r[face].w - dot(normal, ray.origin);
        const float approach = dot(normal, ray.direction);
        if (approach == 0.0f)
        {
            if (distance < 0.0f)
                return false;
            continue;
        }
        const float crossing = distance / approach;
        if (approach < 0.0f)
            enter = std::max(enter, crossing);
        else
            leave = std::min(leave, crossing);
    }
    return enter <= leave;
}

// Entry into the convex prism, or its exit when the ray starts inside.
bool intersectShell(const Float4* r, const TraversalRay& ray, float tMax, float& t)
{
    float enter, leave;
    if (!shellInterval(r, ray, enter, leave))
        return false;
    const float hit = enter >= ray.tMin ? enter : leave;
    if (!(hit >= ray.tMin && hit <= tMax))
        return false;
    t = hit;
    return true;
}

// The displaced surface of a shell record. Its frame maps a point to (b1, b2, t) with
// X = P0 + b1 e1 + b2 e2 + t h N0; the surface point of barycentrics (x, y) at height s (texture
// height plus shift) maps to (x, y, 0) + s D(x, y), D interpolating the mapped vertex normals
// (0, 0, 1), (a1, b1, 1 + c1) and (a2, b2, 1 + c2).
class DisplacedSurface
{
public:
    DisplacedSurface(const Float4* r, const DisplacementHeights& heights, uint32_t materialBase) : r(r), heights(heights)
    {
        a1 = r[12].x;
        b1 = r[12].y;
        a2 = r[12].z;
        b2 = r[12].w;
        c1 = r[13].x;
        c2 = r[13].y;
        shift = r[16].w;
        std::memcpy(&level, &r[6].w, 4);
        uint32_t material;
        std::memcpy(&material, &r[13].z, 4);
        const size_t slot = size_t(material) + materialBase;
        valid = heights.isPresent() && slot < heights.slotCount && level >= 0 && level < 16;
        if (valid)
        {
            side = size_t(1) << level;
            firstHeight = size_t(heights.blockOffsets[slot]) + 2 * ((side * side - 1) / 3);
            valid = firstHeight + side * side <= heights.count;
        }
    }

    bool isValid() const { return valid; }

    Float3 mapped(const Float3& p) const
    {
        return {dot(xyz(r[7]), p) + r[7].w, dot(xyz(r[8]), p) + r[8].w, dot(xyz(r[9]), p) + r[9].w};
    }

    // The barycentrics and height of a mapped point; where the mapping cannot be solved they stay
    // the mapped point's own, those of height zero.
    void split(const Float3& m, float& x, float& y, float& s) const
    {
        x = m.x;
        y = m.y;
        s = m.z;
        for (int i = 0; i < 6; ++i)
        {
            const float m00 = 1.0f + s * a1, m01 = s * a2, m10 = s * b1, m11 = 1.0f + s * b2;
            const float det = m00 * m11 - m01 * m10;
            if (det == 0.0f)
                break;
            x = (m.x * m11 - m01 * m.y) / det;
            y = (m00 * m.y - m10 * m.x) / det;
            const float along = 1.0f + c1 * x + c2 * y;
            if (along == 0.0f)
                break;
            s = m.z / along;
        }
    }

    // Texture height plus shift at barycentrics (x, y): the heights sampled bilinearly, wrapping.
    float surfaceHeight(float x, float y) const
    {
        const float u = r[5].x + x * r[5].y + y * r[5].z, v = r[6].x + x * r[6].y + y * r[6].z;
        const float n = float(side);
        const float fx = (u - std::floor(u)) * n - 0.5f, fy = (v - std::floor(v)) * n - 0.5f;
        const float x0 = std::floor(fx), y0 = std::floor(fy);
        const float tx = fx - x0, ty = fy - y0;
        auto at = [&](float column, float row) {
            const size_t i = size_t((long long)(column) & (long long)(side - 1));
            const size_t j = size_t((long long)(row) & (long long)(side - 1));
            uint16_t stored = 3;
            heights.element(firstHeight + j * side + i, stored);
            return (float(stored) - 3.0f) / 65530.0f;
        };
        const float top = (1.0f - tx) * at(x0, y0) + tx * at(x0 + 1, y0);
        const float bottom = (1.0f - tx) * at(x0, y0 + 1) + tx * at(x0 + 1, y0 + 1);
        return (1.0f - ty) * top + ty * bottom + shift;
    }

    // How far above the surface a point of the ray lies, in height units; false outside the
    // base triangle.
    bool above(const TraversalRay& ray, float t, float& distance, float& x, float& y) const
    {
        float s;
        split(mapped(add(ray.origin, scale(ray.direction, t))), x, y, s);
        if (!(x >= -1e-4f && y >= -1e-4f && x + y <= 1.0001f))
            return false;
        distance = s - surfaceHeight(x, y);
        return true;
    }

    // The world point of barycentrics and height.
    Float3 point(float x, float y, float s) const
    {
        const Float3 m{x + s * (a1 * x + a2 * y), y + s * (b1 * x + b2 * y), s * (1.0f + c1 * x + c2 * y)};
        // Invert the frame rows (3 × 3 part and translation).
        const Float3 r0 = xyz(r[7]), r1 = xyz(r[8]), r2 = xyz(r[9]);
        const Float3 rhs{m.x - r[7].w, m.y - r[8].w, m.z - r[9].w};
        const float det = dot(r0, cross(r1, r2));
        return scale(add(add(scale(cross(r1, r2), rhs.x), scale(cross(r2, r0), rhs.y)), scale(cross(r0, r1), rhs.z)),
                     1.0f / det);
    }

    Float3 normal(float x, float y) const
    {
        constexpr float delta = 1e-3f;
        const Float3 p = point(x, y, surfaceHeight(x, y));
        const Float3 px = point(x + delta, y, surfaceHeight(x + delta, y));
        const Float3 py = point(x, y + delta, surfaceHeight(x, y + delta));
        Float3 n = cross(sub(px, p), sub(py, p));
        // Towards the side the heights grow to.
        const Float3 up = sub(point(x, y, 1.0f), point(x, y, 0.0f));
        if (dot(n, up) < 0.0f)
            n = scale(n, -1.0f);
        const float l = length(n);
        return l > 0.0f ? scale(n, 1.0f / l) : Float3{0, 0, 1};
    }

    float texelSize() const { return r[11].w; }

private:
    const Float4* r;
    const DisplacementHeights& heights;
    float a1 = 0, b1 = 0, a2 = 0, b2 = 0, c1 = 0, c2 = 0, shift = 0;
    int32_t level = 0;
    size_t side = 1, firstHeight = 0;
    bool valid = false;
};

// Marches the ray through the shell in steps of about half a texel and refines the first
// crossing from above the surface to below it.
bool intersectDisplaced(const Float4* r, const TraversalRay& ray, float tMax, float& t, const DisplacedSurface& surface)
{
    float enter, leave;
    if (!shellInterval(r, ray, enter, leave))
        return false;
    const float from = std::max(enter, ray.tMin), to = std::min(leave, tMax);
    if (!(from <= to))
        return false;
    const float span = (to - from) * length(ray.direction);
    const float texel = surface.texelSize() > 0.0f ? surface.texelSize() : span;
    const int steps = std::clamp(int(std::ceil(2.0f * span / texel)), 8, 512);
    float previousT = from, previous = 0.0f, x, y;
    bool havePrevious = surface.above(ray, from, previous, x, y) && previous > 0.0f;
    for (int i = 1; i <= steps; ++i)
    {
        const float current = from + (to - from) * float(i) / float(steps);
        float distance;
        if (!surface.above(ray, current, distance, x, y))
        {
            havePrevious = false;
            continue;
        }
        if (havePrevious && distance <= 0.0f)
        {
            float low = previousT, high = current;
            for (int k = 0; k < 20; ++k)
            {
                const float middle = 0.5f * (low + high);
                float d;
                if (surface.above(ray, middle, d, x, y) && d > 0.0f)
                    low = middle;
                else
                    high = middle;
            }
            t = high;
            return true;
        }
        havePrevious = distance > 0.0f;
        previousT = current;
    }
    return false;
}

bool intersect(const Float4* data, uint32_t reference, const TraversalRay& ray, float tMax, float& t,
               const DisplacementHeights* heights, uint32_t materialBase)
{
    const Float4* record = data + indexOf(reference);
    switch (kindOf(reference))
    {
    case STATIC_TRIANGLE:
    case MOVING_TRIANGLE:
        return intersectTriangle(triangleAt(data, reference, ray.time), ray, tMax, t);
    case HAIR_SEGMENT:
        return intersectHair(hairAt(record, ray.time), ray, tMax, t);
    case DISPLACED_TRIANGLE:
        if (heights != nullptr)
        {
            const DisplacedSurface surface(record, *heights, materialBase);
            if (surface.isValid())
                return intersectDisplaced(record, ray, tMax, t, surface);
        }
        return intersectShell(record, ray, tMax, t);
    default:
        return false;
    }
}

namespace surfaceDetail
{
template <typename T>
T readAt(const Float4* record, size_t byteOffset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(record) + byteOffset, sizeof(T));
    return value;
}

// The unit vector along v, or what makeFallback gives where v has no usable length; the
// fallback is made only then.
template <typename MakeFallback>
Float3 unitOrElse(const Float3& v, MakeFallback makeFallback)
{
    const float l = length(v);
    return l > 0.0f && std::isfinite(l) ? scale(v, 1.0f / l) : makeFallback();
}

Float3 unitOr(const Float3& v, const Float3& fallback)
{
    return unitOrElse(v, [&] { return fallback; });
}

Float2 mix3(const Float2& a, const Float2& b, const Float2& c, float u, float v)
{
    const float w = 1.0f - u - v;
    return {w * a.x + u * b.x + v * c.x, w * a.y + u * b.y + v * c.y};
}

Float3 anyPerpendicular(const Float3& n)
{
    return unitOr(cross(std::fabs(n.x) > 0.1f ? Float3{0, 1, 0} : Float3{1, 0, 0}, n), {1, 0, 0});
}

bool hasHalfInstructions()
{
    static const bool supported = processorHasF16c();
    return supported;
}

// The twelve halves of a record's three vertex normals and tangent, from vectors, one vector to
// each row of out (the fourth column unused): the instructions widen them eight and four at a
// time, and round a short record's tangent in registers. A row written whole is read whole: a
// vector read across two stores waited for both of them.
__attribute__((target("avx,f16c"))) void widenVectorsF16c(const unsigned char* vectors, const Float3* roundedTangent,
                                                           float out[4][4])
{
    const __m256 first = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vectors)));
    __m128i last;
    if (roundedTangent)
    {
        const __m128 tangent = _mm_setr_ps(roundedTangent->x, roundedTangent->y, roundedTangent->z, 0.0f);
        const __m128i halves = _mm_cvtps_ph(tangent, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        uint16_t ninth;
        std::memcpy(&ninth, vectors + 16, 2);
        last = _mm_insert_epi16(_mm_slli_epi64(halves, 16), ninth, 0);
    }
    else
        last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vectors + 16));
    const __m128i low = _mm_castps_si128(_mm256_castps256_ps128(first));
    const __m128i high = _mm_castps_si128(_mm256_extractf128_ps(first, 1));
    const __m128i rest = _mm_castps_si128(_mm_cvtph_ps(last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0]), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1]), _mm_alignr_epi8(high, low, 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2]), _mm_alignr_epi8(rest, high, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3]), _mm_srli_si128(rest, 4));
}

// The same through the portable conversions: a short record's tangent goes through half as the
// compile stored it.
inline void widenVectors(const unsigned char* vectors, const Float3* roundedTangent, float out[4][4])
{
    if (hasHalfInstructions())
    {
        widenVectorsF16c(vectors, roundedTangent, out);
        return;
    }
    half halves[12];
    std::memcpy(halves, vectors, (roundedTangent ? 9 : 12) * sizeof(half));
    if (roundedTangent)
    {
        halves[9] = half(roundedTangent->x);
        halves[10] = half(roundedTangent->y);
        halves[11] = half(roundedTangent->z);
    }
    float widened[12];
    halfToFloat(widened, halves, 12);
    for (int i = 0; i < 4; ++i)
    {
        std::memcpy(out[i], widened + 3 * i, 3 * sizeof(float));
        out[i][3] = 0.0f;
    }
}

// One body for each kind, so that the record's offsets are constants.
template <bool moving>
SurfacePoint triangleSurface(const Float4* data, uint32_t reference, const TraversalRay& ray, float t)
{
    const Float4* record = data + indexOf(reference);
    // Static triangles, most of any scene, read their corner and edges in place.
    const Triangle triangle = moving ? triangleAt(data, reference, ray.time)
                                     : Triangle{xyz(record[0]), xyz(record[1]), xyz(record[2])};
    SurfacePoint surface;
    // Made in the surface and read from there: made apart, the normal was written word by word
    // and copied over two words at a time, which waited for those stores.
    surface.geometricNormal = unitOr(cross(triangle.edge1, triangle.edge2), {0, 0, 1});
    const Float3& g = surface.geometricNormal;
    // Barycentrics of the hit point, by areas against the normal.
    const Float3 hit = sub(add(ray.origin, scale(ray.direction, t)), triangle.a);
    const Float3 n = cross(triangle.edge1, triangle.edge2);
    const float area = dot(n, n);
    if (area > 0.0f)
    {
        surface.u = dot(cross(hit, triangle.edge2), n) / area;
        surface.v = dot(cross(triangle.edge1, hit), n) / area;
    }
    const float w = 1.0f - surface.u - surface.v;
    constexpr triangleRecord::Offsets at = moving ? triangleRecord::movingOffsets : triangleRecord::staticOffsets;
    const uint32_t materialWord = readAt<uint32_t>(record, at.material);
    const bool shortForm = !moving && (materialWord & triangleRecord::shortForm) != 0;
    // A moving triangle stores its normals relative to the geometric normal, which turns with it.
    const Float3 base = moving ? g : Float3{0, 0, 0};
    // The three vertex normals and the tangent lie one after the other; a short record stores
    // only the normals and gets the tangent that its compile would have stored, through the same
    // rounding.
    Float3 perpendicular;
    if (shortForm)
        perpendicular = normalize(cross(std::fabs(g.x) > 0.1f ? Float3{0, 1, 0} : Float3{1, 0, 0}, g));
    float vectors[4][4];
    widenVectors(reinterpret_cast<const unsigned char*>(record) + at.normals, shortForm ? &perpendicular : nullptr,
                 vectors);
    const auto vectorAt = [&](int i) { return Float3{vectors[i][0], vectors[i][1], vectors[i][2]}; };
    const Float3 na = add(vectorAt(0), base), nb = add(vectorAt(1), base), nc = add(vectorAt(2), base);
    surface.vertexNormal = unitOr(add(add(scale(na, w), scale(nb, surface.u)), scale(nc, surface.v)), g);
    surface.tangent = unitOrElse(vectorAt(3), [&] { return anyPerpendicular(g); });
    // Zero UVs mix to +0 whatever the weights, which sum to 1.
    surface.uv = shortForm ? Float2{0.0f, 0.0f}
                           : mix3(readAt<Float2>(record, at.uvs), readAt<Float2>(record, at.uvs + 8),
                                  readAt<Float2>(record, at.uvs + 16), surface.u, surface.v);
    surface.materialIndex = materialWord & triangleRecord::materialMask;
    surface.objectLayerIndex = readAt<uint32_t>(record, at.objectLayer);
    return surface;
}

SurfacePoint hairSurface(const Float4* record, const TraversalRay& ray, float t)
{
    const HairSegment hair = hairAt(record, ray.time);
    const Float3 dir = sub(hair.p1, hair.p0);
    const Float3 hit = add(ray.origin, scale(ray.direction, t));
    const float lengthSquared = dot(dir, dir);
    const float along = lengthSquared > 0.0f ? dot(sub(hit, hair.p0), dir) / lengthSquared : 0.0f;
    SurfacePoint surface;
    surface.tangent = unitOr(dir, {0, 1, 0});
    surface.geometricNormal =
        unitOrElse(sub(hit, add(hair.p0, scale(dir, along))), [&] { return anyPerpendicular(surface.tangent); });
    surface.vertexNormal = surface.geometricNormal;
    surface.u = along;
    surface.uv = readAt<Float2>(record, 88);
    surface.materialIndex = readAt<uint32_t>(record, 80) & 0x7FFFFFFFu;
    surface.objectLayerIndex = readAt<uint32_t>(record, 84);
    return surface;
}

SurfacePoint shellSurface(const Float4* record, const TraversalRay& ray, float t, const DisplacementHeights* heights,
                          uint32_t materialBase)
{
    const Float3 hit = add(ray.origin, scale(ray.direction, t));
    SurfacePoint surface;
    // The face the hit lies on: the plane it is closest to.
    float nearest = FLT_MAX;
    for (int face = 0; face < 5; ++face)
    {
        const float distance = std::fabs(dot(xyz(record[face]), hit) - record[face].w);
        if (distance < nearest)
        {
            nearest = distance;
            surface.geometricNormal = unitOr(xyz(record[face]), {0, 0, 1});
        }
    }
    surface.vertexNormal = surface.geometricNormal;
    surface.tangent = anyPerpendicular(surface.geometricNormal);
    // The frame rows map the hit onto the base triangle's barycentric coordinates.
    surface.u = dot(xyz(record[7]), hit) + record[7].w;
    surface.v = dot(xyz(record[8]), hit) + record[8].w;
    if (heights != nullptr)
    {
        const DisplacedSurface displaced(record, *heights, materialBase);
        if (displaced.isValid())
        {
            float s;
            displaced.split(displaced.mapped(hit), surface.u, surface.v, s);
            surface.geometricNormal = displaced.normal(surface.u, surface.v);
            // The displaced surface already follows the interpolated vertex normals: shading
            // sees its slopes, not the shell's faces.
            surface.vertexNormal = surface.geometricNormal;
            surface.tangent = anyPerpendicular(surface.geometricNormal);
        }
    }
    const Float4 us = record[14], vs = record[15];
    surface.uv = {us.x + surface.u * us.y + surface.v * us.z, vs.x + surface.u * vs.y + surface.v * vs.z};
    surface.materialIndex = readAt<uint32_t>(record, 216);
    surface.objectLayerIndex = readAt<uint32_t>(record, 220);
    return surface;
}
} // namespace surfaceDetail

SurfacePoint surfaceAt(const Float4* data, uint32_t reference, const TraversalRay& ray, float t,
                       const DisplacementHeights* heights, uint32_t materialBase)
{
    using namespace surfaceDetail;
    switch (kindOf(reference))
    {
    case STATIC_TRIANGLE:
        return triangleSurface<false>(data, reference, ray, t);
    case MOVING_TRIANGLE:
        return triangleSurface<true>(data, reference, ray, t);
    case HAIR_SEGMENT:
        return hairSurface(data + indexOf(reference), ray, t);
    case DISPLACED_TRIANGLE:
        return shellSurface(data + indexOf(reference), ray, t, heights, materialBase);
    default:
        return {};
    }
}
} // namespace primitiveRecord

bool DisplacementHeights::element(size_t i, uint16_t& value) const
{
    if (i >= count || rows == nullptr || rowElements == 0)
        return false;
    std::memcpy(&value, rows + (i / rowElements) * pitch + (i % rowElements) * sizeof(uint16_t), sizeof value);
    return true;
}
