#pragma once
// A CPU walk of a mesh hierarchy over its arrays exactly as they are laid out for the kernels:
// nodes, the primitive reference array (leaves end in 0xFFFFFFFF) and the float4 primitive
// array. It answers the closest and any hit at a shutter time; hierarchies are checked against
// a brute-force test of every primitive with it, and the CPU kernels reuse it.

#include <cstddef>
#include <cstdint>

#include "geometry/BvhNode.h"
#include "geometry/PrimitiveIntersection.h"

struct TraversalHit
{
    // 0xFFFFFFFF without a hit.
    uint32_t primitive = 0xFFFFFFFFu;
    float t = FLT_MAX;

    bool isHit() const { return primitive != 0xFFFFFFFFu; }
    // Of two hits at the same distance the smaller reference wins, so any visiting order
    // reports the same primitive.
    bool improves(float otherT, uint32_t otherPrimitive) const
    {
        return otherT < t || (otherT == t && otherPrimitive < primitive);
    }
};

class ReferenceTraversal
{
public:
    struct Arrays
    {
        const Bvh::VNode* nodes = nullptr;
        size_t nodeCount = 0;
        const uint32_t* references = nullptr;
        size_t referenceCount = 0;
        const Float4* primitives = nullptr;
        // In float4s.
        size_t primitiveCount = 0;
    };

    explicit ReferenceTraversal(const Arrays& arrays) : arrays(arrays) {}

    TraversalHit closestHit(const TraversalRay& ray) const;
    bool anyHit(const TraversalRay& ray) const;

    // The entry distance of the ray into box within [tMin, tMax], widened by a small relative margin so
    // that a primitive inside the box is never skipped for rounding; false when it misses.
    static bool hitsBox(const Aabb& box, const Float3& origin, const Float3& inverseDirection, float tMin, float tMax,
                        float& entry);

private:
    template <typename OnPrimitive>
    void walk(const TraversalRay& ray, float& tMax, OnPrimitive onPrimitive) const;

    Arrays arrays;
};
