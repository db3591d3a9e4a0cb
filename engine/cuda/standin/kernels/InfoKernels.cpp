// The info kernel: one camera ray per sample through the scene, and the value of the batch's
// info channel at the nearest surface accumulated into the BEAUTY slot buffers with the hit's
// coverage (formats in KernelFormats.h).
#include <cmath>
#include <optional>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/InfoChannels.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

namespace infoKernelDetail {

using namespace traceKernels;

void renderInfo(BlockContext& block, void* const* arguments)
{
    const unsigned char* params = block.global(kernelGlobal::params);
    const unsigned char* cameraBlock = block.global(kernelGlobal::camera);
    if (params == nullptr || cameraBlock == nullptr)
        return;
    const BatchParams batch = BatchParams::read(params);
    const CameraRays camera(cameraBlock);
    const DeviceScene scene(SceneTextures::of(block));
    std::optional<shading::ShadingContext> shading;
    if (infoNeedsShading(batch))
        shading.emplace(block, &scene);
    const InfoContext context{batch, camera, scene, shading ? &*shading : nullptr};
    forEachSample(block, batch, argument<std::int32_t>(arguments, 0), argument<std::int32_t>(arguments, 1), 1,
                  [&](std::uint32_t x, std::uint32_t y) {
                      SampleRandom random(batch.seed, x, y, std::uint32_t(batch.sampleIndex));
                      float value[3];
                      const float coverage = infoSample(context, cameraSample(batch, x, y, random), random, value);
                      accumulate(block, batch, x, y, value, coverage);
                  });
}

} // namespace infoKernelDetail

namespace {
[[maybe_unused]] const bool infoRegistered = registerKernel({"do_info", {4, 4}, {0, 0, 0}, 0, infoKernelDetail::renderInfo});
} // namespace

} // namespace cudaStandIn
