/*
 * Turns a shading normal towards the faces that lie across nearby edges. The bend method passes
 * its hit to findNeighbours, which shoots probes around it in the face's plane and reduces what
 * they strike to a list of plane normals and edge distances. It then adds one turn per neighbour
 * to the shading normal and normalises the sum. Both methods work in the face's own orientation;
 * the viewer's side comes back in only when a turn is added.
 */
#include "cuda/standin/kernels/RoundedEdges.h"

#include <algorithm>
#include <cmath>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/Bsdf.h"

namespace cudaStandIn {

using namespace geomath;

namespace {

// Faces this close to parallel meet at no edge worth rounding (or face each other).
constexpr float parallel = 0.9999f;

// Expects a unit n. The helper axis switches to y when n lies close to x, so the cross product
// keeps a usable length.
Float3 anyPerpendicularTo(const Float3& n)
{
    const Float3 other = std::fabs(n.x) < 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0};
    return normalize(cross(other, n));
}

} // namespace

int RoundedEdges::findNeighbours(const shading::SurfaceHit& hit, const Float3& faceNormal, float radius,
                                 Neighbour (&found)[2 * probes]) const
{
    const Float3 tangent = anyPerpendicularTo(faceNormal);
    const Float3 bitangent = cross(faceNormal, tangent);
    const float magnitude = std::max({std::fabs(hit.position.x), std::fabs(hit.position.y), std::fabs(hit.position.z), 1.0f});
    // The second term grows with the coordinates, so the lift survives float rounding far from the
    // origin: at 100 with radius 0.2 it is 1e-3 rather than 2e-4.
    const float offset = std::max(1e-3f * radius, 1e-5f * magnitude);
    // Long enough that an edge within the radius lies on a probe's way whatever its direction.
    const float reach = radius / std::cos(shading::pi / float(probes));
    int count = 0;
    for (float side : {-1.0f, 1.0f})
        for (int k = 0; k < probes; ++k)
        {
            const float angle = 2.0f * shading::pi * float(k) / float(probes);
            TraversalRay ray;
            ray.origin = add(hit.position, scale(faceNormal, side * offset));
            ray.direction = add(scale(tangent, std::cos(angle)), scale(bitangent, std::sin(angle)));
            ray.tMax = reach;
            ray.time = hit.time;
            const SceneHit across = scene.closestHit(ray);
            if (!across.isHit() || across.where.instance != hit.instance || (rounds && !rounds(across.materialSlot)))
                continue;
            const Float3 normal = normalize(across.geometricNormal);
            const float cosine = dot(normal, faceNormal);
            const float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
            if (std::fabs(cosine) > parallel || !(sine > 0.0f))
                continue;
            // The edge is where the other face's plane cuts this one: along the part of its
            // normal that lies in this face, at that distance.
            const float distance = std::fabs(dot(normal, sub(across.position, hit.position))) / sine;
            // Written as a negation so that a NaN distance is dropped too.
            if (!(distance < radius))
                continue;
            // Several probes can strike one plane, yet it must bend the normal only once, so they
            // share an entry with the least distance. A probe adds at most one entry, which keeps
            // count within the array.
            Neighbour* same = std::find_if(found, found + count, [&](const Neighbour& n) { return dot(n.normal, normal) > parallel; });
            if (same != found + count)
                same->distance = std::min(same->distance, distance);
            else
                found[count++] = {normal, distance};
        }
    return count;
}

Float3 RoundedEdges::bend(const shading::SurfaceHit& hit, float radius, const Float3& shadingNormal) const
{
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return shadingNormal;
    // The face's own orientation: the hit's normal faces the ray.
    const float facing = hit.backface ? -1.0f : 1.0f;
    const Float3 faceNormal = scale(hit.geometricNormal, facing);
    Neighbour neighbours[2 * probes];
    const int count = findNeighbours(hit, faceNormal, radius, neighbours);
    if (count == 0)
        return shadingNormal;
    Float3 bent = shadingNormal;
    for (int i = 0; i < count; ++i)
    {
        const Neighbour& n = neighbours[i];
        const float cosine = std::min(1.0f, std::max(-1.0f, dot(n.normal, faceNormal)));
        // Near-parallel normals were dropped in findNeighbours, so this difference has a length to
        // normalise.
        const Float3 across = normalize(sub(n.normal, scale(faceNormal, cosine)));
        const float turn = 0.5f * std::acos(cosine) * (1.0f - n.distance / radius);
        const Float3 turned = add(scale(faceNormal, std::cos(turn)), scale(across, std::sin(turn)));
        // Only the change from the flat normal is added, which keeps any smooth shading already in
        // the normal.
        bent = add(bent, scale(sub(turned, faceNormal), facing));
    }
    const float l = length(bent);
    return l > 0.0f && std::isfinite(l) ? scale(bent, 1.0f / l) : shadingNormal;
}

} // namespace cudaStandIn
