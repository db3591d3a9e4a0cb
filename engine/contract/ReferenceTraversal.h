#pragma once
// A CPU walk of a mesh hierarchy over its arrays exactly as they are laid out for the kernels:
// nodes, the primitive reference array (leaves end in 0xFFFFFFFF) and the float4 primitive
// array. It answers the closest and any hit at a shutter time; hierarchies are checked against
// a brute-force test of every primitive with it, and the CPU kernels reuse it.
//
// A combined scene adds the instance transform records: a node whose instanceSlot is 0 or more
// is an instance root, below which the walk goes on in the mesh's space, with the ray mapped by
// the record's first sample, or, when its instanceFlag is 1, by the samples interpolated at the
// ray's time.

#include <cstddef>
#include <cstdint>

#include "contract/BvhNode.h"
#include "contract/InstanceTransform.h"
#include "contract/PrimitiveIntersection.h"

struct TraversalHit
{
    // 0xFFFFFFFF without a hit.
    uint32_t primitive = 0xFFFFFFFFu;
    float t = FLT_MAX;
    // The transform record offset of the hit's instance; 0xFFFFFFFF outside instances.
    uint32_t instance = 0xFFFFFFFFu;

    bool isHit() const { return primitive != 0xFFFFFFFFu; }
    // Of two hits at the same distance the smaller reference wins, and of one primitive met twice
    // at the same distance (in two instances of its mesh) the smaller record offset, so any
    // visiting order reports the same hit.
    bool improves(float otherT, uint32_t otherPrimitive, uint32_t otherInstance = 0xFFFFFFFFu) const
    {
        return otherT < t || (otherT == t && (otherPrimitive < primitive ||
                                              (otherPrimitive == primitive && otherInstance < instance)));
    }
    // Keeps the other hit when it improves on this one; true when it did.
    bool take(float otherT, uint32_t otherPrimitive, uint32_t otherInstance)
    {
        if (!improves(otherT, otherPrimitive, otherInstance))
            return false;
        t = otherT;
        primitive = otherPrimitive;
        instance = otherInstance;
        return true;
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
        // Combined scenes only; in float4s.
        const Float4* instanceTransforms = nullptr;
        size_t instanceTransformCount = 0;
        // When present, displaced triangles are met at their displaced surface.
        DisplacementHeights displacement;
    };

    // The ray in an instance's mesh space at the ray's time (the same t parametrises both);
    // false when the record does not lie inside the array.
    bool instanceRay(uint32_t recordOffset, bool interpolate, const TraversalRay& ray, TraversalRay& local) const;
    // The header and the transform sample of an instance at a shutter time (interpolated when the
    // record has several samples), as the walk maps rays with it; false when the record does not
    // lie inside the array.
    bool instanceAt(uint32_t recordOffset, float time, instanceTransform::Header& header,
                    instanceTransform::Sample& sample) const;
    // The ray in the mesh space of a transform sample.
    static TraversalRay rayInto(const instanceTransform::Sample& sample, const TraversalRay& ray);

    explicit ReferenceTraversal(const Arrays& arrays) : arrays(arrays) {}

    TraversalHit closestHit(const TraversalRay& ray) const;
    bool anyHit(const TraversalRay& ray) const;
    // One primitive reference met by a ray in its own space; instance (a transform record offset,
    // or 0xFFFFFFFF in the world) leads displaced triangles to their material slots.
    bool intersect(uint32_t primitive, const TraversalRay& ray, uint32_t instance, float tMax, float& t) const;

    // The entry distance of the ray into box within [tMin, tMax], widened by a small relative margin so
    // that a primitive inside the box is never skipped for rounding; false when it misses.
    static bool hitsBox(const Aabb& box, const Float3& origin, const Float3& inverseDirection, float tMin, float tMax,
                        float& entry);

private:
    template <typename OnPrimitive>
    void walk(const TraversalRay& ray, float& tMax, OnPrimitive onPrimitive) const;

    Arrays arrays;
};
