#pragma once
// The kernels' binary walk of a compiled hierarchy, which answers where the wide layout's walk
// (WideTraversal) does not: the same nodes, primitive references, primitive
// records and instance transforms as ReferenceTraversal, with the same answers to the bit (the
// same boxes accepted with the same entry distances, the same visiting order, the same hits),
// only faster. Both child boxes of a node are tested at once in SSE lanes against the ray's
// reciprocal direction, which is worked out once per ray and once per instance entered instead
// of once per node; the nearer child is walked on at once and only the farther one is stacked,
// with its entry distance, so that it is dropped unvisited once a nearer hit is found; an any-hit
// query ends at its first hit. The world and each instance entered are walked by loops of their
// own over one stack, and static triangles are met in SSE lanes with the scalar test's roundings.

#include <cstdint>

#include "contract/ReferenceTraversal.h"

namespace cudaStandIn {

class SimdTraversal
{
public:
    explicit SimdTraversal(const ReferenceTraversal::Arrays& arrays) : arrays(arrays), reference(arrays) {}

    TraversalHit closestHit(const TraversalRay& ray) const;
    bool anyHit(const TraversalRay& ray) const;

private:
    // A box still to be walked: its node or leaf reference and where the ray enters it.
    struct Pending
    {
        int32_t reference;
        float entry;
    };
    struct Stack;
    template <typename OnPrimitive>
    void walk(const TraversalRay& ray, float& tMax, OnPrimitive onPrimitive) const;
    // Walks on from `current` with the ray in one space (the world, or the mesh space of the
    // instance whose root lies at or above it) until the stack falls back to its depth at the
    // start; true when onPrimitive ended the walk.
    template <bool inInstance, typename OnPrimitive>
    bool walkFrom(Pending current, const TraversalRay& traced, uint32_t instance, Stack& stack, float& tMax,
                  OnPrimitive& onPrimitive) const;
    // The ray of one space laid out for the box and triangle tests.
    struct RaySpace;
    // The reference walk's primitive test; static triangles, most of any scene, in SSE lanes and
    // without the dispatch over every kind.
    bool meets(uint32_t primitive, const RaySpace& space, uint32_t instance, float tMax, float& t) const;

    ReferenceTraversal::Arrays arrays;
    // Maps rays into instances and meets primitives exactly as the reference walk does.
    ReferenceTraversal reference;
};

} // namespace cudaStandIn
