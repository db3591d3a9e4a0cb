// The pick kernel: the camera ray through a pixel's centre and every surface it crosses, nearest
// first, as a count and up to kernelFormats::maxPickRecords records.
#include <algorithm>
#include <cstring>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/InfoChannels.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

namespace pickKernelDetail {

using namespace geomath;

void toArray(const Float3& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

kernelFormats::PickRecord recordOf(const SceneHit& hit, const CameraRay& ray)
{
    kernelFormats::PickRecord record;
    // The slots, by which the host names the picked material and object.
    record.materialIndex = hit.materialSlot;
    record.objectIndex = hit.objectLayerSlot;
    record.distance = hit.where.t;
    toArray(hit.position, record.position);
    const float facing = dot(hit.geometricNormal, ray.direction) > 0.0f ? -1.0f : 1.0f;
    toArray(scale(hit.geometricNormal, facing), record.geometricNormal);
    toArray(scale(hit.vertexNormal, facing), record.shadingNormal);
    return record;
}

void pick(BlockContext& block, void* const* arguments)
{
    const auto buffer = argument<CUdeviceptr>(arguments, 0);
    const auto x = argument<std::int32_t>(arguments, 1);
    const auto y = argument<std::int32_t>(arguments, 2);
    const float epsilon = std::max(argument<float>(arguments, 3), 1e-6f);
    auto* count = block.deviceArray<std::uint32_t>(buffer, 1);
    auto* records = block.deviceArray<kernelFormats::PickRecord>(buffer + 4, kernelFormats::maxPickRecords);
    const unsigned char* cameraBlock = block.global(kernelGlobal::camera);
    if (count == nullptr || records == nullptr || cameraBlock == nullptr)
        return;
    *count = 0;
    const CameraRays camera(cameraBlock);
    const DeviceScene scene(SceneTextures::of(block));
    CameraSample sample;
    sample.filmX = float(x) + 0.5f;
    sample.filmY = float(y) + 0.5f;
    sample.lensU = 0.0f;
    const CameraRay ray = camera.ray(sample);
    if (!ray.valid || x < 0 || y < 0 || std::uint32_t(x) >= camera.filmWidth() || std::uint32_t(y) >= camera.filmHeight())
        return;
    TraversalRay traced = primaryRay(ray);
    while (*count < kernelFormats::maxPickRecords)
    {
        const SceneHit hit = scene.closestHit(traced);
        if (!hit.isHit())
            break;
        records[(*count)++] = recordOf(hit, ray);
        // On past this surface, along the same ray so that distances stay comparable.
        traced.tMin = hit.where.t + epsilon * std::max(1.0f, hit.where.t);
    }
}

} // namespace pickKernelDetail

namespace {
[[maybe_unused]] const bool pickRegistered = registerKernel({"do_pick", {8, 4, 4, 4}, {1, 1, 1}, 0, pickKernelDetail::pick});
} // namespace

} // namespace cudaStandIn
