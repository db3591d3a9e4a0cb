#include "cuda/standin/kernels/SimdTraversal.h"

#include <emmintrin.h>
#include <cfloat>

#include "geometry/bvh/BvhBuilder.h"

namespace cudaStandIn {

namespace simdTraversalDetail {

// The reference walk's capacity and slab margin: the same boxes pass, so the same hits come back.
constexpr int stackSize = 256;
constexpr float slabMargin = 1e-5f;

// A ray's origin and reciprocal direction laid out for the lanes of childrenHit: x in the two
// low lanes (child 0, child 1) and y in the two high ones; z in all four.
struct RaySlabs
{
    __m128 originXY, originZ, inverseXY, inverseZ;
    // The constants of every box test, kept beside the ray rather than made again at each node.
    __m128 signBit = _mm_set1_ps(-0.0f), margin = _mm_set1_ps(slabMargin);

    explicit RaySlabs(const TraversalRay& ray) { set(ray); }

    void set(const TraversalRay& ray)
    {
        const Float3& o = ray.origin;
        const Float3 inverse{1.0f / ray.direction.x, 1.0f / ray.direction.y, 1.0f / ray.direction.z};
        originXY = _mm_setr_ps(o.x, o.x, o.y, o.y);
        originZ = _mm_set1_ps(o.z);
        inverseXY = _mm_setr_ps(inverse.x, inverse.x, inverse.y, inverse.y);
        inverseZ = _mm_set1_ps(inverse.z);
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
inline unsigned childrenHit(const Bvh::VNode& node, const RaySlabs& ray, float tMin, float tMax, float entries[2])
{
    // The 12 box floats: child 0's minimum and maximum, then child 1's.
    const float* bounds = reinterpret_cast<const float*>(&node);
    const __m128 a = _mm_loadu_ps(bounds), b = _mm_loadu_ps(bounds + 4), c = _mm_loadu_ps(bounds + 8);
    const __m128 lowAB = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0));
    // Lanes: child 0 x, child 1 x, child 0 y, child 1 y.
    const __m128 minXY = _mm_shuffle_ps(lowAB, lowAB, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128 maxXY = _mm_shuffle_ps(_mm_shuffle_ps(a, c, _MM_SHUFFLE(1, 1, 3, 3)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    // Lanes: child 0 z, child 1 z, twice.
    const __m128 minZ = _mm_shuffle_ps(_mm_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 2, 2)),
                                       _mm_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 maxZ = _mm_shuffle_ps(_mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 3, 1, 1)),
                                       _mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(2, 0, 2, 0));

    __m128 nearT = _mm_set1_ps(tMin), farT = _mm_set1_ps(tMax);
    clipBySlabs(minXY, maxXY, ray.originXY, ray.inverseXY, ray, nearT, farT);
    clipBySlabs(minZ, maxZ, ray.originZ, ray.inverseZ, ray, nearT, farT);
    nearT = _mm_max_ps(nearT, _mm_movehl_ps(nearT, nearT));
    farT = _mm_min_ps(farT, _mm_movehl_ps(farT, farT));
    const unsigned met = unsigned(_mm_movemask_ps(_mm_cmple_ps(nearT, farT))) & 3u;
    // A box the ray misses needs no check of its shape.
    if (met == 0)
        return 0;

    const unsigned empty = unsigned(_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(minXY, maxXY), _mm_cmpgt_ps(minZ, maxZ))));
    const unsigned point = unsigned(_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(minXY, maxXY), _mm_cmpeq_ps(minZ, maxZ))));
    entries[0] = _mm_cvtss_f32(nearT);
    entries[1] = _mm_cvtss_f32(_mm_shuffle_ps(nearT, nearT, _MM_SHUFFLE(1, 1, 1, 1)));
    return met & usableChildren.bits[empty | point << 4];
}

} // namespace simdTraversalDetail

using namespace simdTraversalDetail;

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
    const RaySlabs slabs(traced);
    const int floor = stack.depth;
    for (;;)
    {
        if (current.reference < 0)
        {
            for (size_t i = size_t(~current.reference);
                 i < arrays.referenceCount && arrays.references[i] != Bvh::emptyChild; ++i)
                if (onPrimitive(arrays.references[i], traced, instance))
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
                const unsigned hits = childrenHit(node, slabs, traced.tMin, tMax, entries);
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
    walk(ray, tMax, [&](uint32_t primitive, const TraversalRay& traced, uint32_t instance) {
        float t;
        if (meets(primitive, traced, instance, tMax, t) && best.take(t, primitive, instance))
            tMax = t;
        return false;
    });
    return best;
}

bool SimdTraversal::anyHit(const TraversalRay& ray) const
{
    float tMax = ray.tMax;
    bool found = false;
    walk(ray, tMax, [&](uint32_t primitive, const TraversalRay& traced, uint32_t instance) {
        float t;
        found = meets(primitive, traced, instance, tMax, t);
        return found;
    });
    return found;
}

} // namespace cudaStandIn
