/*
 * Computes what a single camera sample shows in an info channel such as a normal, a depth, an id
 * colour or ambient occlusion. infoSample makes the camera ray, finds the closest hit and passes
 * it to infoValue, which picks the channel and writes three floats. Bumped normals and AO through
 * alpha maps also evaluate the material through context.shading, and infoNeedsShading tells when a
 * batch calls for that. Without a shading evaluator both fall back to geometry alone.
 */
#include "cuda/standin/kernels/InfoChannels.h"

#include <algorithm>
#include <cmath>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/RenderLayers.h"

namespace cudaStandIn {

namespace infoChannelsDetail {

using namespace geomath;

constexpr float pi = 3.14159265358979f;

void put(float value[3], const Float3& v)
{
    value[0] = v.x;
    value[1] = v.y;
    value[2] = v.z;
}

void putGrey(float value[3], float grey)
{
    value[0] = value[1] = value[2] = grey;
}

// Normals face the camera, unless back faces are to stand out: then they keep pointing away.
Float3 shown(const Float3& normal, const SceneHit& hit, const traceKernels::BatchParams& batch)
{
    // With highlighting off, a back face's normal is negated; with it on, the stored direction
    // stays and the surface stands out.
    return hit.backface && !batch.highlightBackfaces ? scale(normal, -1.0f) : normal;
}

// With AO alpha shadows a surface occludes by its material's opacity (its alpha map): the ray
// passes it with the complementary chance.
bool occludedThroughAlpha(const InfoContext& context, TraversalRay ray, traceKernels::SampleRandom& random)
{
    constexpr int maxCrossings = 16;
    // The lower bound makes every crossing advance, even with a ray epsilon of zero; otherwise the
    // ray could hit the same surface again.
    const float epsilon = std::max(context.batch.rayEpsilon, 1e-5f);
    const float reach = ray.tMax;
    float travelled = 0.0f;
    for (int crossing = 0; crossing <= maxCrossings; ++crossing)
    {
        // The origin already lies past the last surface, so the range starts at zero and ends at
        // what is left of the AO distance.
        ray.tMin = 0.0f;
        ray.tMax = reach - travelled;
        if (!(ray.tMax > 0.0f))
            return false;
        const SceneHit hit = context.scene.closestHit(ray);
        if (!hit.isHit())
            return false;
        const shading::SurfaceHit surface = shading::SurfaceHit::of(context.scene, hit, ray.direction, {});
        // Clamped to 0 to 1. With the arguments in this order a NaN opacity becomes 0, so the
        // surface lets the ray pass.
        const float opacity = std::min(1.0f, std::max(0.0f, context.shading->evaluateSurface(surface).opacity));
        // One draw per surface makes the chances multiply: two surfaces of opacity 0.5 let a
        // quarter of the rays through.
        if (random.next() < opacity)
            return true;
        // The epsilon counts as distance travelled, so the steps together cannot carry the ray
        // beyond its reach.
        const float step = hit.where.t + epsilon;
        travelled += step;
        ray.origin = add(ray.origin, scale(ray.direction, step));
    }
    // A ray still undecided after 17 surfaces counts as occluded, which bounds the work in dense
    // stacks of transparent layers.
    return true;
}

// One ray into the hemisphere over the surface, cosine distributed, up to the AO distance.
float ambientOcclusion(const InfoContext& context, const CameraRay& ray, const SceneHit& hit,
                       traceKernels::SampleRandom& random)
{
    if (!(context.batch.aoDistance > 0.0f))
        return 1.0f;
    // The hemisphere must rise on the side that was seen, so back faces flip the geometric normal.
    const Float3 n = hit.backface ? scale(hit.geometricNormal, -1.0f) : hit.geometricNormal;
    // The helper axis is chosen so that it is never nearly parallel to n, which keeps the cross
    // product from vanishing before it is normalised.
    const Float3 t = normalize(cross(std::fabs(n.x) > 0.1f ? Float3{0, 1, 0} : Float3{1, 0, 0}, n));
    const Float3 b = cross(n, t);
    // The square root spreads points evenly over the unit disc, and raising them to the hemisphere
    // makes the directions cosine distributed. A draw of 0.25 gives r = 0.5 and z = 0.87. The
    // radius is drawn before the angle.
    const float r = std::sqrt(random.next()), phi = 2.0f * pi * random.next();
    const float z = std::sqrt(std::max(0.0f, 1.0f - r * r));
    TraversalRay occlusion;
    occlusion.origin = add(hit.position, scale(n, std::max(context.batch.rayEpsilon, 1e-6f)));
    occlusion.direction = add(add(scale(t, r * std::cos(phi)), scale(b, r * std::sin(phi))), scale(n, z));
    occlusion.tMin = context.batch.rayEpsilon;
    occlusion.tMax = context.batch.aoDistance;
    occlusion.time = ray.time;
    if (context.batch.aoAlphaShadows && context.shading != nullptr)
        return occludedThroughAlpha(context, occlusion, random) ? 0.0f : 1.0f;
    return context.scene.occluded(occlusion) ? 0.0f : 1.0f;
}

// The shading normal: interpolated, or with bump the one the material's bump or normal map
// turns it to.
Float3 shadingNormal(const InfoContext& context, const CameraRay& ray, const SceneHit& hit)
{
    if (!context.batch.bump || context.shading == nullptr)
        return shown(hit.vertexNormal, hit, context.batch);
    const shading::SurfaceHit surface = shading::SurfaceHit::of(context.scene, hit, ray.direction, {});
    const Float3 normal = context.shading->evaluateSurface(surface).normal; // faces the camera
    // The evaluated normal already faces the camera, so here highlighting is what flips it, the
    // reverse of shown().
    return hit.backface && context.batch.highlightBackfaces ? scale(normal, -1.0f) : normal;
}

// Pixels the surface point moves over the shutter interval, camera motion included.
Float3 motionVector(const InfoContext& context, const CameraRay& ray, const SceneHit& hit)
{
    float x0, y0, x1, y1;
    // Point and camera are both taken at the same shutter time, 0 and then 1. If either projection
    // fails there is no motion to give, and the coordinates are not read.
    if (!context.camera.project(context.scene.positionAt(hit, 0.0f), ray.eye, 0.0f, x0, y0) ||
        !context.camera.project(context.scene.positionAt(hit, 1.0f), ray.eye, 1.0f, x1, y1))
        return {0, 0, 0};
    return {x1 - x0, y1 - y0, 0};
}

float depth(const InfoContext& context, const CameraRay& ray, const SceneHit& hit)
{
    // A panoramic camera looks in all directions and has no single depth axis, so the distance
    // along the ray stands in.
    if (context.camera.isPanoramic())
        return length(sub(hit.position, ray.origin));
    return context.camera.depthOf(hit.position, ray.eye, ray.time);
}

} // namespace infoChannelsDetail

using namespace infoChannelsDetail;

// These conditions must match the places that read context.shading; a channel that starts to use
// it has to be added here.
bool infoNeedsShading(const traceKernels::BatchParams& batch)
{
    return (batch.infoChannel == SHADING_NORMAL && batch.bump) ||
           (batch.infoChannel == AMBIENT_OCCLUSION && batch.aoAlphaShadows);
}

void infoValue(const InfoContext& context, std::int32_t channel, const CameraRay& ray, const SceneHit& hit,
               traceKernels::SampleRandom& random, float value[3])
{
    // Cleared first because some channels write fewer than three values: depth sets one, UV
    // coordinates two and the light pass none.
    putGrey(value, 0.0f);
    switch (channel)
    {
    case SHADING_NORMAL:
        put(value, shadingNormal(context, ray, hit));
        break;
    case VERTEX_NORMAL:
        put(value, shown(hit.vertexNormal, hit, context.batch));
        break;
    case POSITION:
        put(value, hit.position);
        break;
    case Z_DEPTH:
        value[0] = depth(context, ray, hit);
        break;
    case MATERIAL_ID:
        traceKernels::idColour(context.scene.materialId(hit.materialSlot), value);
        break;
    case UV_COORD: {
        const Float2 uv = context.scene.uvSet(hit, context.batch.uvSet);
        value[0] = uv.x;
        value[1] = uv.y;
        break;
    }
    case TANGENT_U:
        put(value, hit.tangent);
        break;
    case OBJECT_ID:
        traceKernels::idColour(context.scene.objectLayerId(hit.objectLayerSlot), value);
        break;
    case AMBIENT_OCCLUSION:
        putGrey(value, ambientOcclusion(context, ray, hit, random));
        break;
    case MOTION_VECTOR:
        put(value, motionVector(context, ray, hit));
        break;
    case RENDER_LAYER_ID:
        traceKernels::idColour(context.scene.renderLayerId(hit.objectLayerSlot), value);
        break;
    case RENDER_LAYER_MASK:
        putGrey(value, RenderLayer(context.batch, context.scene).isActive(hit.objectLayerSlot) ? 1.0f : 0.0f);
        break;
    case LIGHT_PASS_ID:
        // Emitters come with the emission data of the path tracer: no surface has a light pass yet.
        break;
    default:
        // Geometric normal, and the wireframe channel where the info kernel is asked for it.
        put(value, shown(hit.geometricNormal, hit, context.batch));
        break;
    }
}

// The result is the sample's coverage: 1 on a hit, and 0 with a black value when the camera gives
// no valid ray or the ray leaves the scene.
float infoSample(const InfoContext& context, const CameraSample& sample, traceKernels::SampleRandom& random,
                 float value[3])
{
    putGrey(value, 0.0f);
    const CameraRay ray = context.camera.ray(sample);
    if (!ray.valid)
        return 0.0f;
    const SceneHit hit = context.scene.closestHit(primaryRay(ray));
    if (!hit.isHit())
        return 0.0f;
    infoValue(context, context.batch.infoChannel, ray, hit, random, value);
    return 1.0f;
}

} // namespace cudaStandIn
