/*
 * Keeps the nested media a path is inside and works out what the innermost one does to a segment.
 * A path updates its MediumStack at each surface crossing, and current() supplies the properties
 * that emittedAlong and crossSegment take. The light-gathering point is a ScatteringVertex, whose
 * null or set pointers choose between phase function and surface closure.
 */
#include "cuda/standin/kernels/MediumTransport.h"

#include <algorithm>
#include <cmath>

#include "contract/GeoMath.h"

namespace cudaStandIn {

using namespace geomath;
using shading::Spectrum;

namespace {

// Beyond this a distance counts as unbounded: the ray left the medium's mesh through a gap.
constexpr float unbounded = 1e30f;

} // namespace

const shading::MediumProperties* MediumStack::current() const
{
    // Points into the layer array, so a later enter or leave can change what it refers to.
    return count > 0 ? &layers[count - 1].properties : nullptr;
}

void MediumStack::enter(std::uint16_t entry, const shading::MediumProperties& properties)
{
    if (count == maxDepth)
    {
        // Shifting down drops the outermost layer: entering 10, 11, 12, 13, 14 keeps 11 to 14, and
        // a later leave(10) finds nothing.
        std::move(layers + 1, layers + maxDepth, layers);
        --count;
    }
    layers[count++] = {entry, properties};
}

void MediumStack::leave(std::uint16_t entry)
{
    for (int i = count - 1; i >= 0; --i)
        if (layers[i].entry == entry)
        {
            // Closing the gap keeps the nesting order: leaving 1 from [1, 2] gives [2], and 2
            // stays current.
            std::move(layers + i + 1, layers + count, layers + i);
            --count;
            return;
        }
}

void MediumStack::cross(std::uint16_t entry, const shading::MediumProperties& properties, bool throughBack)
{
    if (entry == shading::noEntry || !properties.present)
        return;
    if (throughBack)
        leave(entry);
    else
        enter(entry, properties);
}

Spectrum emittedAlong(const shading::MediumProperties& medium, float distance)
{
    Spectrum added;
    if (medium.emission.isBlack() || !(distance > 0.0f))
        return added;
    const Spectrum extinction = medium.extinction();
    for (int i = 0; i < shading::spectralSamples; ++i)
    {
        const float sigma = extinction[i];
        // expm1 keeps precision when the optical depth is tiny. Emission 0.4, extinction 1 and
        // distance 1 give 0.4 * 0.632 = 0.253.
        if (sigma > 0.0f)
            added[i] = medium.emission[i] * -std::expm1(-sigma * std::min(distance, unbounded)) / sigma;
        else if (distance < unbounded)
            added[i] = medium.emission[i] * distance;
    }
    return added;
}

MediumSegment crossSegment(const shading::MediumProperties& medium, float maxDistance, float u1, float u2)
{
    MediumSegment segment;
    // Without scattering the path only loses light: the exact transmittance, no noise.
    if (medium.scattering.isBlack())
    {
        // The distance stays unclamped, scattered stays false and the random numbers go unused.
        segment.distance = maxDistance;
        segment.weight = shading::transmittance(medium, std::min(maxDistance, unbounded));
        return segment;
    }
    const shading::MediumStep step = shading::sampleMediumStep(medium, std::min(maxDistance, unbounded), u1, u2);
    segment.scattered = step.scattered;
    segment.distance = step.distance;
    segment.weight = step.weight;
    return segment;
}

ScatteringVertex ScatteringVertex::onSurface(const shading::SurfaceHit& hit, const shading::SurfaceClosure& closure)
{
    ScatteringVertex vertex;
    vertex.position = hit.position;
    // Only addresses are kept, so hit and closure must outlive the vertex.
    vertex.surface = &hit;
    vertex.closure = &closure;
    return vertex;
}

ScatteringVertex ScatteringVertex::inMedium(const Float3& position, float anisotropy)
{
    ScatteringVertex vertex;
    vertex.position = position;
    vertex.anisotropy = anisotropy;
    return vertex;
}

shading::ClosureEval ScatteringVertex::eval(const Float3& wi, const Float3& wo) const
{
    if (closure != nullptr)
        return closure->eval(wi, wo);
    shading::ClosureEval result;
    result.pdf = shading::phaseFunction(anisotropy, wo, wi);
    // Value equals pdf, so their ratio is 1 at each wavelength.
    result.value = Spectrum::constant(result.pdf);
    return result;
}

Float3 ScatteringVertex::rayOrigin(const Float3& direction, float epsilon) const
{
    if (surface == nullptr)
        return position;
    const Float3& normal = surface->geometricNormal;
    const float side = dot(direction, normal) >= 0.0f ? 1.0f : -1.0f;
    // The offset grows with the coordinates, as float spacing does: at x = 200 it is at least
    // 0.002.
    const float magnitude = std::max({std::fabs(position.x), std::fabs(position.y), std::fabs(position.z), 1.0f});
    return add(position, scale(normal, side * std::max(epsilon, 1e-5f * magnitude)));
}

// A direction exactly in the surface plane does not cross, matching the side rayOrigin picks for
// it.
bool ScatteringVertex::crossesSurface(const Float3& direction) const
{
    // The surface's geometric normal faces the side the path came from.
    return surface != nullptr && dot(direction, surface->geometricNormal) < 0.0f;
}

} // namespace cudaStandIn
