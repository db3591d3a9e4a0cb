#pragma once
// The values of the fifteen info channels for one camera sample, as KernelFormats.h describes
// them: what the info kernel accumulates and what tests recompute.

#include "cuda/standin/kernels/CameraRays.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/ShadingInterface.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

enum InfoChannel : std::int32_t
{
    GEOMETRIC_NORMAL = 0,
    SHADING_NORMAL = 1,
    POSITION = 2,
    Z_DEPTH = 3,
    MATERIAL_ID = 4,
    UV_COORD = 5,
    TANGENT_U = 6,
    WIREFRAME = 7,
    VERTEX_NORMAL = 8,
    OBJECT_ID = 9,
    AMBIENT_OCCLUSION = 10,
    MOTION_VECTOR = 11,
    RENDER_LAYER_ID = 12,
    RENDER_LAYER_MASK = 13,
    LIGHT_PASS_ID = 14,
};

struct InfoContext
{
    const traceKernels::BatchParams& batch;
    const CameraRays& camera;
    const DeviceScene& scene;
    // The materials, for the channels whose options read them (bump, AO alpha shadows); without
    // them those options are off.
    const shading::ShadingContext* shading = nullptr;
};

// Whether the batch's channel and options read the materials.
bool infoNeedsShading(const traceKernels::BatchParams& batch);

// The camera ray of a sample as the kernels trace it. Here, to be made in place: a group's camera
// rays, each made by a call and read back at once, waited for the call's stores.
inline TraversalRay primaryRay(const CameraRay& ray)
{
    TraversalRay traced;
    traced.origin = ray.origin;
    traced.direction = ray.direction;
    traced.tMin = ray.tMin;
    traced.time = ray.time;
    return traced;
}

// The batch channel's value of the sample's nearest surface; returns its coverage (1 where the
// ray meets a surface, else 0 with a zero value).
float infoSample(const InfoContext& context, const CameraSample& sample, traceKernels::SampleRandom& random,
                 float value[3]);

// One channel's value at a hit of a camera ray.
void infoValue(const InfoContext& context, std::int32_t channel, const CameraRay& ray, const SceneHit& hit,
               traceKernels::SampleRandom& random, float value[3]);

} // namespace cudaStandIn
