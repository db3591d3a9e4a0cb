#pragma once
// Rounded edges: a shading effect that lets sharp mesh edges look filleted with a radius, without
// changing the geometry. Near an edge the shading normal turns towards the normal of the face
// across it: unchanged at the radius and beyond, half way (the two faces' bisector) on the edge,
// so that both faces meet with one normal. Convex and concave edges alike; at a corner the
// bends of its edges add up.
//
// The faces across edges are found by short probe rays along the surface, on both sides of it:
// those just below it meet the faces of convex edges from the inside, those just above it the
// faces of concave ones. Only faces of the same instance count, and the caller decides which
// of them round (their material must too).

#include <cstdint>
#include <functional>

#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/ShadingInterface.h"

namespace cudaStandIn {

class RoundedEdges
{
public:
    // Probe directions per side of the surface.
    static constexpr int probes = 8;

    // Whether the face of a material slot takes part in rounding.
    using SlotFilter = std::function<bool(std::uint32_t materialSlot)>;

    RoundedEdges(const DeviceScene& scene, SlotFilter rounds) : scene(scene), rounds(std::move(rounds)) {}

    // The shading normal (facing the side the hit's ray came from) bent by the edges within
    // radius of the hit; unchanged without any.
    Float3 bend(const shading::SurfaceHit& hit, float radius, const Float3& shadingNormal) const;

private:
    struct Neighbour
    {
        Float3 normal;   // the face's own orientation
        float distance;  // from the hit to the edge, within the hit's face
    };
    int findNeighbours(const shading::SurfaceHit& hit, const Float3& faceNormal, float radius,
                       Neighbour (&found)[2 * probes]) const;

    const DeviceScene& scene;
    SlotFilter rounds;
};

} // namespace cudaStandIn
