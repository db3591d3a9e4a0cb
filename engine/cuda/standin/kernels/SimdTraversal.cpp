#include "cuda/standin/kernels/SimdTraversal.h"

#include <emmintrin.h>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "contract/BvhNode.h"

namespace cudaStandIn {

namespace simdTraversalDetail {

// The reference walk's capacity and slab margin: the same boxes pass, so the same hits come back.
constexpr int stackSize = 256;
constexpr float slabMargin = 1e-5f;

// A ray's origin and direction in the first three lanes of a register; the fourth holds the next
// member's word, which no lane of a result used by the tests is made from.
static_assert(offsetof(TraversalRay, direction) == 12 && sizeof(TraversalRay) >= 28, "a ray's words in order");
inline __m128 originOf(const TraversalRay& ray) { return _mm_loadu_ps(&ray.origin.x); }
inline __m128 directionOf(const TraversalRay& ray) { return _mm_loadu_ps(&ray.direction.x); }

// A ray's origin and reciprocal direction laid out for the lanes of childrenHit: x in the two
// low lanes (child 0, child 1) and y in the two high ones; z in all four.
struct RaySlabs
{
    __m128 originXY, originZ, inverseXY, inverseZ;
    // The constants of every box test, kept beside the ray rather than made again at each node.
    __m128 signBit = _mm_set1_ps(-0.0f), margin = _mm_set1_ps(slabMargin);
    // The margin for a register of two entries and two exits.
    __m128 spanMargin = _mm_setr_ps(-slabMargin, -slabMargin, slabMargin, slabMargin);
    // Where the ray's window starts, in every lane.
    __m128 tMin;

    explicit RaySlabs(const TraversalRay& ray) : tMin(_mm_set1_ps(ray.tMin))
    {
        const __m128 origin = originOf(ray), inverse = _mm_div_ps(_mm_set1_ps(1.0f), directionOf(ray));
        originXY = _mm_unpacklo_ps(origin, origin);
        originZ = _mm_shuffle_ps(origin, origin, _MM_SHUFFLE(2, 2, 2, 2));
        inverseXY = _mm_unpacklo_ps(inverse, inverse);
        inverseZ = _mm_shuffle_ps(inverse, inverse, _MM_SHUFFLE(2, 2, 2, 2));
    }
};

// One axis pair of the slab test, rounding step for rounding step as ReferenceTraversal::hitsBox
// does it. The operand order of min and max is chosen so that a NaN never limits the span: a
// slab distance 0 × inf (the ray runs in the slab's plane) turns both of its lanes into NaNs by
// the unordered mask, and max(NaN, near) keeps near as std::max(near, NaN) does.
inline void clipBySlabs(__m128 lower, __m128 upper, __m128 origin, __m128 inverse, const RaySlabs& ray, __m128& nearT,
                        __m128& farT)
{
    const __m128 t0 = _mm_mul_ps(_mm_sub_ps(lower, origin), inverse);
    const __m128 t1 = _mm_mul_ps(_mm_sub_ps(upper, origin), inverse);
    const __m128 unordered = _mm_cmpunord_ps(t0, t1);
    __m128 entry = _mm_or_ps(_mm_min_ps(t1, t0), unordered);
    __m128 exit = _mm_or_ps(_mm_max_ps(t0, t1), unordered);
    // Widened by the share of their magnitude (the sign bit cleared).
    entry = _mm_sub_ps(entry, _mm_mul_ps(_mm_andnot_ps(ray.signBit, entry), ray.margin));
    exit = _mm_add_ps(exit, _mm_mul_ps(_mm_andnot_ps(ray.signBit, exit), ray.margin));
    nearT = _mm_max_ps(entry, nearT);
    farT = _mm_min_ps(exit, farT);
}

// The children whose boxes are usable, by the lane masks of childrenHit: bits 0-3 where a box's
// minimum exceeds its maximum on x or z (child 0 x, child 1 x, child 0 y, child 1 y), bits 4-7
// where they are equal on x and z. A box is left out when it is empty on any axis or a point.
struct UsableChildren
{
    uint8_t bits[256];

    constexpr UsableChildren() : bits()
    {
        for (unsigned lanes = 0; lanes < 256; ++lanes)
        {
            const unsigned empty = lanes & 15u, point = lanes >> 4;
            const unsigned unusable = empty | (empty >> 2) | (point & (point >> 2));
            bits[lanes] = uint8_t(~unusable & 3u);
        }
    }
};
constexpr UsableChildren usableChildren;

// Bit c is set when child c's box is usable (not empty, not a point) and the ray meets it within
// [tMin, tMax]; entries[c] is then where it enters.
inline unsigned childrenHit(const Bvh::VNode& node, const RaySlabs& ray, float tMax, float entries[2])
{
    // The 12 box floats: child 0's minimum and maximum, then child 1's.
    const float* bounds = reinterpret_cast<const float*>(&node);
    const __m128 a = _mm_loadu_ps(bounds), b = _mm_loadu_ps(bounds + 4), c = _mm_loadu_ps(bounds + 8);
    const __m128 lowAB = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0));
    // Lanes: child 0 x, child 1 x, child 0 y, child 1 y.
    const __m128 minXY = _mm_shuffle_ps(lowAB, lowAB, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128 maxXY = _mm_shuffle_ps(_mm_shuffle_ps(a, c, _MM_SHUFFLE(1, 1, 3, 3)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    // Lanes: child 0 z minimum, child 1 z minimum, child 0 z maximum, child 1 z maximum.
    const __m128 boundsZ = _mm_shuffle_ps(_mm_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 2, 2)),
                                          _mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(2, 0, 2, 0));

    __m128 nearT = ray.tMin, farT = _mm_set1_ps(tMax);
    clipBySlabs(minXY, maxXY, ray.originXY, ray.inverseXY, ray, nearT, farT);
    nearT = _mm_max_ps(nearT, _mm_movehl_ps(nearT, nearT));
    farT = _mm_min_ps(farT, _mm_movehl_ps(farT, farT));
    // The z slabs of both children in one register: their entries in the low lanes and their
    // exits in the high ones, with the operand orders, the NaN lanes and the widening of
    // clipBySlabs (entry - |entry| m is entry + |entry| (-m) to the bit).
    const __m128 tZ = _mm_mul_ps(_mm_sub_ps(boundsZ, ray.originZ), ray.inverseZ);
    const __m128 tZSwapped = _mm_shuffle_ps(tZ, tZ, _MM_SHUFFLE(1, 0, 3, 2));
    __m128 spanZ = _mm_or_ps(_mm_shuffle_ps(_mm_min_ps(tZSwapped, tZ), _mm_max_ps(tZSwapped, tZ), _MM_SHUFFLE(3, 2, 1, 0)),
                             _mm_cmpunord_ps(tZ, tZSwapped));
    spanZ = _mm_add_ps(spanZ, _mm_mul_ps(_mm_andnot_ps(ray.signBit, spanZ), ray.spanMargin));
    nearT = _mm_max_ps(spanZ, nearT);
    farT = _mm_min_ps(_mm_movehl_ps(spanZ, spanZ), farT);
    const unsigned met = unsigned(_mm_movemask_ps(_mm_cmple_ps(nearT, farT))) & 3u;
    // A box the ray misses needs no check of its shape.
    if (met == 0)
        return 0;

    // Lanes: child 0 z, child 1 z, twice.
    const __m128 minZ = _mm_movelh_ps(boundsZ, boundsZ), maxZ = _mm_movehl_ps(boundsZ, boundsZ);
    const unsigned empty = unsigned(_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(minXY, maxXY), _mm_cmpgt_ps(minZ, maxZ))));
    const unsigned point = unsigned(_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(minXY, maxXY), _mm_cmpeq_ps(minZ, maxZ))));
    entries[0] = _mm_cvtss_f32(nearT);
    entries[1] = _mm_cvtss_f32(_mm_shuffle_ps(nearT, nearT, _MM_SHUFFLE(1, 1, 1, 1)));
    return met & usableChildren.bits[empty | point << 4];
}

constexpr int turnedOnce = _MM_SHUFFLE(0, 0, 2, 1), turnedTwice = _MM_SHUFFLE(0, 1, 0, 2);

// A ray's origin and direction for the triangle test, with the direction's components also
// turned once (y, z, x) and twice (z, x, y) for the cross products.
struct TriangleRay
{
    __m128 origin, direction, directionYzx, directionZxy;

    explicit TriangleRay(const TraversalRay& ray)
        : origin(originOf(ray)), direction(directionOf(ray)),
          directionYzx(_mm_shuffle_ps(direction, direction, turnedOnce)),
          directionZxy(_mm_shuffle_ps(direction, direction, turnedTwice))
    {
    }
};

// a × b from the turned components, lane for lane the products and differences of geomath::cross.
inline __m128 crossOf(__m128 aYzx, __m128 aZxy, __m128 b)
{
    return _mm_sub_ps(_mm_mul_ps(aYzx, _mm_shuffle_ps(b, b, turnedTwice)),
                      _mm_mul_ps(aZxy, _mm_shuffle_ps(b, b, turnedOnce)));
}

// primitiveRecord::intersectStaticTriangle with the same roundings in the same order, its four
// dot products summed at once, each as (x + y) + z.
inline bool meetsStaticTriangle(const Float4* record, const TriangleRay& ray, float tMin, float tMax, float& t)
{
    const float* words = reinterpret_cast<const float*>(record);
    const __m128 a = _mm_loadu_ps(words), edge1 = _mm_loadu_ps(words + 4), edge2 = _mm_loadu_ps(words + 8);
    const __m128 p = crossOf(ray.directionYzx, ray.directionZxy, edge2);
    const __m128 s = _mm_sub_ps(ray.origin, a);
    const __m128 q = crossOf(_mm_shuffle_ps(s, s, turnedOnce), _mm_shuffle_ps(s, s, turnedTwice), edge1);
    // Lanes: the determinant, then the numerators of u, v and the distance.
    const __m128 m1 = _mm_mul_ps(edge1, p), m2 = _mm_mul_ps(s, p), m3 = _mm_mul_ps(ray.direction, q),
                 m4 = _mm_mul_ps(edge2, q);
    const __m128 low12 = _mm_unpacklo_ps(m1, m2), low34 = _mm_unpacklo_ps(m3, m4);
    const __m128 high12 = _mm_unpackhi_ps(m1, m2), high34 = _mm_unpackhi_ps(m3, m4);
    const __m128 sums = _mm_add_ps(_mm_add_ps(_mm_movelh_ps(low12, low34), _mm_movehl_ps(low34, low12)),
                                   _mm_movelh_ps(high12, high34));
    const float det = _mm_cvtss_f32(sums);
    if (det == 0.0f || !std::isfinite(det))
        return false;
    float scaled[4];
    _mm_storeu_ps(scaled, _mm_mul_ps(sums, _mm_set1_ps(1.0f / det)));
    const float u = scaled[1], v = scaled[2], hit = scaled[3];
    if (u < 0.0f || u > 1.0f || v < 0.0f || u + v > 1.0f || !(hit >= tMin && hit <= tMax))
        return false;
    t = hit;
    return true;
}

} // namespace simdTraversalDetail

using namespace simdTraversalDetail;

struct SimdTraversal::RaySpace
{
    const TraversalRay& ray;
    RaySlabs slabs;
    TriangleRay triangle;

    explicit RaySpace(const TraversalRay& ray) : ray(ray), slabs(ray), triangle(ray) {}
};

inline bool SimdTraversal::meets(uint32_t primitive, const RaySpace& space, uint32_t instance, float tMax,
                                 float& t) const
{
    if ((primitive & 7u) == STATIC_TRIANGLE)
        return meetsStaticTriangle(arrays.primitives + (primitive >> 3), space.triangle, space.ray.tMin, tMax, t);
    return reference.intersect(primitive, space.ray, instance, tMax, t);
}

// The farther children waiting to be walked; `floor` is the depth below which the entries belong
// to the walk of the space outside the current one.
struct SimdTraversal::Stack
{
    Pending entries[stackSize];
    int depth = 0;
};

template <bool inInstance, typename OnPrimitive>
bool SimdTraversal::walkFrom(Pending current, const TraversalRay& traced, uint32_t instance, Stack& stack, float& tMax,
                             OnPrimitive& onPrimitive) const
{
    // Held in registers over the whole walk of this space.
    const RaySpace space(traced);
    const int floor = stack.depth;
    for (;;)
    {
        if (current.reference < 0)
        {
            for (size_t i = size_t(~current.reference);
                 i < arrays.referenceCount && arrays.references[i] != Bvh::emptyChild; ++i)
                if (onPrimitive(arrays.references[i], space, instance))
                    return true;
        }
        else if (const size_t index = size_t(current.reference) / 4; index < arrays.nodeCount)
        {
            const Bvh::VNode& node = arrays.nodes[index];
            if (!inInstance && node.instanceSlot >= 0)
            {
                // An instance root: its subtree is walked with the ray in the mesh's space, on the
                // same stack, and the world walk goes on where that walk falls back to it.
                TraversalRay local;
                if (reference.instanceRay(uint32_t(node.instanceSlot), node.instanceFlag == 1, traced, local) &&
                    walkFrom<true>(current, local, uint32_t(node.instanceSlot), stack, tMax, onPrimitive))
                    return true;
            }
            else
            {
                float entries[2];
                const unsigned hits = childrenHit(node, space.slabs, tMax, entries);
                if (hits == 3u)
                {
                    // The nearer child goes on at once, so the farther one is often cut by its hit.
                    const int first = entries[1] < entries[0] ? 1 : 0;
                    if (stack.depth < stackSize)
                        stack.entries[stack.depth++] = {node.child[1 - first], entries[1 - first]};
                    current = {node.child[first], entries[first]};
                    continue;
                }
                if (hits != 0u)
                {
                    const int only = hits == 2u ? 1 : 0;
                    current = {node.child[only], entries[only]};
                    continue;
                }
            }
        }
        // A stacked box that the ray now enters beyond its nearest hit so far would fail the
        // box test the walk made when it stacked it, had the walk made it now: nothing in it
        // can be nearer.
        do
        {
            if (stack.depth == floor)
                return false;
            current = stack.entries[--stack.depth];
        } while (current.entry > tMax);
    }
}

template <typename OnPrimitive>
void SimdTraversal::walk(const TraversalRay& ray, float& tMax, OnPrimitive onPrimitive) const
{
    if (arrays.nodeCount == 0)
        return;
    Stack stack;
    walkFrom<false>({0, -FLT_MAX}, ray, 0xFFFFFFFFu, stack, tMax, onPrimitive);
}

TraversalHit SimdTraversal::closestHit(const TraversalRay& ray) const
{
    TraversalHit best;
    float tMax = ray.tMax;
    walk(ray, tMax, [&](uint32_t primitive, const RaySpace& space, uint32_t instance) {
        float t;
        if (meets(primitive, space, instance, tMax, t) && best.take(t, primitive, instance))
            tMax = t;
        return false;
    });
    return best;
}

bool SimdTraversal::anyHit(const TraversalRay& ray) const
{
    float tMax = ray.tMax;
    bool found = false;
    walk(ray, tMax, [&](uint32_t primitive, const RaySpace& space, uint32_t instance) {
        float t;
        found = meets(primitive, space, instance, tMax, t);
        return found;
    });
    return found;
}

} // namespace cudaStandIn
