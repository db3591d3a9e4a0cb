// The path tracing and direct lighting kernels: one path per sample of the launch's blocks
// (PathTracer.h), its light added to the pass buffers of cuParams (SpectralFilm.h).
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/PathTracer.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

namespace pathTraceKernelsDetail {

void render(BlockContext& block, void* const* arguments, bool directLighting)
{
    const unsigned char* params = block.global("cuParams");
    const unsigned char* cameraBlock = block.global("cu_cam");
    if (params == nullptr || cameraBlock == nullptr)
        return;
    const PathTraceBatch batch = PathTraceBatch::read(params, directLighting);
    const TracingLaunch launch(block, batch, cameraBlock, directLighting);
    bool failed = false;
    traceKernels::forEachSample(block, batch.screen, argument<std::int32_t>(arguments, 0),
                                argument<std::int32_t>(arguments, 1), 1, [&](std::uint32_t x, std::uint32_t y) {
                                    if (failed)
                                        return;
                                    prefetchSplat(batch, x, y);
                                    PathSamples samples(batch, x, y);
                                    failed = !splat(block, batch, x, y, launch.tracer.trace(x, y, samples));
                                });
}

void renderPathTracing(BlockContext& block, void* const* arguments)
{
    render(block, arguments, false);
}

void renderDirectLighting(BlockContext& block, void* const* arguments)
{
    render(block, arguments, true);
}

} // namespace pathTraceKernelsDetail

namespace {
[[maybe_unused]] const bool pathTracingRegistered =
    registerKernel({"do_pathtracing", {4, 4}, {0, 0, 0}, 0, pathTraceKernelsDetail::renderPathTracing}) &&
    registerKernel({"do_directlighting", {4, 4}, {0, 0, 0}, 0, pathTraceKernelsDetail::renderDirectLighting});
} // namespace

} // namespace cudaStandIn
