#pragma once
// Light transport through the participating media inside closed meshes. A path carries the
// media it is inside as a stack: a transmission through a surface's front enters the medium of
// its material, one through its back leaves it again. The innermost medium entered decides what
// happens along a segment, so an object with its own medium inside another one (a bubble in a
// liquid) takes over and hands back when it is left.
//
// Along a segment a medium absorbs and scatters (per wavelength, so colours shift with the
// distance travelled) and adds its own emission. Media that only absorb attenuate the path
// exactly; scattering media sample a free flight, and a scattering event becomes a vertex that
// gathers direct light through the phase function like a surface does through its closure.

#include <cstdint>

#include "cuda/standin/kernels/ShadingInterface.h"

namespace cudaStandIn {

class MediumStack
{
public:
    // Media nested deeper than this forget the outermost one.
    static constexpr int maxDepth = 4;

    bool empty() const { return count == 0; }
    int depth() const { return count; }
    // The innermost medium; nullptr outside every medium.
    const shading::MediumProperties* current() const;
    void enter(std::uint16_t entry, const shading::MediumProperties& properties);
    // Leaves the innermost layer of that entry; a medium the path is not inside leaves nothing.
    void leave(std::uint16_t entry);
    // Follows a crossing of a surface whose material has that medium: a front crossing enters
    // it, a back crossing leaves it. Entries that are no medium change nothing.
    void cross(std::uint16_t entry, const shading::MediumProperties& properties, bool throughBack);

private:
    struct Layer
    {
        std::uint16_t entry = shading::noEntry;
        shading::MediumProperties properties;
    };
    Layer layers[maxDepth];
    int count = 0;
};

// The radiance a medium's emission adds along a distance, as seen from its start: the emission
// integrated against the transmittance, per wavelength. Nothing for an unbounded distance.
shading::Spectrum emittedAlong(const shading::MediumProperties& medium, float distance);

// One segment of a path inside a medium, up to the surface it meets at maxDistance.
struct MediumSegment
{
    bool scattered = false;
    float distance = 0.0f; // where it scattered
    // Multiplies the path's throughput: the transmittance (or its estimate) up to the event.
    shading::Spectrum weight;
};
MediumSegment crossSegment(const shading::MediumProperties& medium, float maxDistance, float u1, float u2);

// Where a path gathers light: a surface point with its closure, or a point inside a medium
// that scatters by its phase function.
struct ScatteringVertex
{
    Float3 position{0, 0, 0};
    // Surfaces only.
    const shading::SurfaceHit* surface = nullptr;
    const shading::SurfaceClosure* closure = nullptr;
    // Media only: the Henyey-Greenstein g of the phase function.
    float anisotropy = 0.0f;

    static ScatteringVertex onSurface(const shading::SurfaceHit& hit, const shading::SurfaceClosure& closure);
    static ScatteringVertex inMedium(const Float3& position, float anisotropy);

    shading::ClosureEval eval(const Float3& wi, const Float3& wo) const;
    // Where a ray towards `direction` starts: off the surface on the side it leaves to.
    Float3 rayOrigin(const Float3& direction, float epsilon) const;
    // Whether a ray towards `direction` crosses the surface (and so its medium boundary).
    bool crossesSurface(const Float3& direction) const;
};

} // namespace cudaStandIn
