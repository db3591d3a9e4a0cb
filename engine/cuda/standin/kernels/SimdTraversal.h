#pragma once
// The kernels' walk of a compiled hierarchy: the same nodes, primitive references, primitive
// records and instance transforms as ReferenceTraversal, with the same answers to the bit (the
// same boxes accepted with the same entry distances, the same visiting order, the same hits),
// only faster. Both child boxes of a node are tested at once in SSE lanes against the ray's
// reciprocal direction, which is worked out once per ray and once per instance entered instead
// of once per node; the nearer child is walked on at once and only the farther one is stacked;
// an any-hit query ends at its first hit.

#include <cstdint>

#include "geometry/bvh/ReferenceTraversal.h"

namespace cudaStandIn {

class SimdTraversal
{
public:
    explicit SimdTraversal(const ReferenceTraversal::Arrays& arrays) : arrays(arrays), reference(arrays) {}

    TraversalHit closestHit(const TraversalRay& ray) const;
    bool anyHit(const TraversalRay& ray) const;

private:
    template <typename OnPrimitive>
    void walk(const TraversalRay& ray, float& tMax, OnPrimitive onPrimitive) const;

    ReferenceTraversal::Arrays arrays;
    // Maps rays into instances and meets primitives exactly as the reference walk does.
    ReferenceTraversal reference;
};

} // namespace cudaStandIn
