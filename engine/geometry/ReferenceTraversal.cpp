#include "geometry/ReferenceTraversal.h"

#include <algorithm>
#include <cmath>

#include "geometry/BvhBuilder.h"

namespace referenceTraversalDetail
{
constexpr int stackSize = 256;
// The slab distances widen by this share on both sides: a primitive's own hit distance, found by
// another sequence of roundings, may lie a few ulps beyond its (possibly flat) box's slab.
constexpr float slabMargin = 1e-5f;
} // namespace referenceTraversalDetail

using namespace referenceTraversalDetail;

bool ReferenceTraversal::hitsBox(const Aabb& box, const Float3& origin, const Float3& inverseDirection, float tMin,
                                 float tMax, float& entry)
{
    float nearT = tMin, farT = tMax;
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        float t0 = (box.min[axis] - origin[axis]) * inverseDirection[axis];
        float t1 = (box.max[axis] - origin[axis]) * inverseDirection[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        // 0 × inf on a slab the ray runs inside of: the axis does not limit the ray.
        if (std::isnan(t0) || std::isnan(t1))
            continue;
        t0 -= std::fabs(t0) * slabMargin;
        t1 += std::fabs(t1) * slabMargin;
        nearT = std::max(nearT, t0);
        farT = std::min(farT, t1);
        if (nearT > farT)
            return false;
    }
    entry = nearT;
    return true;
}

template <typename OnPrimitive>
void ReferenceTraversal::walk(const TraversalRay& ray, float& tMax, OnPrimitive onPrimitive) const
{
    if (arrays.nodeCount == 0)
        return;
    const Float3 inverse = {1.0f / ray.direction.x, 1.0f / ray.direction.y, 1.0f / ray.direction.z};
    int32_t stack[stackSize];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0)
    {
        const int32_t reference = stack[--depth];
        if (reference < 0)
        {
            for (size_t i = size_t(~reference); i < arrays.referenceCount && arrays.references[i] != Bvh::emptyChild; ++i)
                if (onPrimitive(arrays.references[i]))
                    return;
            continue;
        }
        const size_t index = size_t(reference) / 4;
        if (index >= arrays.nodeCount)
            continue;
        const Bvh::VNode& node = arrays.nodes[index];
        float entries[2];
        bool hits[2];
        for (int c = 0; c < 2; ++c)
        {
            const Aabb box = Bvh::childBox(node, c);
            hits[c] = !Bvh::isUnusableBox(box) && hitsBox(box, ray.origin, inverse, ray.tMin, tMax, entries[c]);
        }
        // The nearer child is visited first, so the far one is often cut by the closer hit.
        const int first = hits[0] && hits[1] && entries[1] < entries[0] ? 1 : 0;
        for (int c : {1 - first, first})
            if (hits[c] && depth < stackSize)
                stack[depth++] = node.child[c];
    }
}

TraversalHit ReferenceTraversal::closestHit(const TraversalRay& ray) const
{
    TraversalHit best;
    float tMax = ray.tMax;
    walk(ray, tMax, [&](uint32_t primitive) {
        float t;
        if (primitiveRecord::intersect(arrays.primitives, primitive, ray, tMax, t) && best.improves(t, primitive))
        {
            best.t = t;
            best.primitive = primitive;
            tMax = t;
        }
        return false;
    });
    return best;
}

bool ReferenceTraversal::anyHit(const TraversalRay& ray) const
{
    float tMax = ray.tMax;
    bool found = false;
    walk(ray, tMax, [&](uint32_t primitive) {
        float t;
        found = primitiveRecord::intersect(arrays.primitives, primitive, ray, tMax, t);
        return found;
    });
    return found;
}
