// The path tracing and direct lighting kernels: one path per sample of the launch's blocks
// (PathTracer.h), its light added to the pass buffers of cuParams (SpectralFilm.h), for one
// sample pass or for every pass of a pass run.
#include <cstring>

#include "contract/PassRunParams.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/PathTracer.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

namespace pathTraceKernelsDetail {

// The cuParams blocks this launch's blocks render, in order: the pass run's when the host gave
// one for this launch (contract/PassRunParams.h), else cuParams alone.
template <typename RenderPass>
void forEachPass(const BlockContext& block, const unsigned char* params, const RenderPass& renderPass)
{
    namespace pr = passRunParams;
    std::size_t bytes = 0;
    const unsigned char* run = block.global(kernelGlobal::passParams, &bytes);
    const std::uint32_t count =
        run != nullptr && bytes >= pr::blockBytes ? traceKernels::read<std::uint32_t>(run, pr::passCount) : 0;
    if (count < 2 || count > pr::maxPasses || std::memcmp(run + pr::passes, params, kernelParams::blockBytes) != 0)
    {
        renderPass(params);
        return;
    }
    for (std::uint32_t pass = 0; pass < count; ++pass)
        if (!renderPass(run + pr::passes + pass * kernelParams::blockBytes))
            return;
}

// The samples of two sets of PathTracer::startedTogether pixels of a block at most, in the order
// the block visits them, whose paths start together (PathStart) and whose camera rays, neighbours
// that run alike, are walked together (PathTracer::firstHits): each path is traced and splat as
// it would be alone, and its numbers are its pixel's own, so the image is the one the pixels give
// one at a time.
class PathGroup
{
public:
    static constexpr unsigned startedTogether = PathTracer::startedTogether;
    static constexpr unsigned size = 2 * startedTogether;

    PathGroup(BlockContext& block, const PathTraceBatch& batch, const PathTracer& tracer)
        : block(block), batch(batch), tracer(tracer)
    {
    }

    // False once the block has failed: later pixels are not traced.
    bool add(std::uint32_t x, std::uint32_t y)
    {
        xs[count] = x;
        ys[count] = y;
        return ++count < size || flush();
    }

    bool flush()
    {
        if (count == 0)
            return !failed;
        // A short set repeats the group's last pixel; the repeats start paths that are never
        // traced, and a set of repeats alone is not started.
        for (unsigned i = count; i < size; ++i)
        {
            xs[i] = xs[count - 1];
            ys[i] = ys[count - 1];
        }
        static_assert(startedTogether == 4, "one sample set a pixel of each set");
        PathSamples samples[size] = {{batch, xs[0], ys[0]}, {batch, xs[1], ys[1]}, {batch, xs[2], ys[2]},
                                     {batch, xs[3], ys[3]}, {batch, xs[4], ys[4]}, {batch, xs[5], ys[5]},
                                     {batch, xs[6], ys[6]}, {batch, xs[7], ys[7]}};
        for (unsigned first = 0; first < count; first += startedTogether)
            tracer.start(xs + first, ys + first, samples + first, starts + first);
        SceneHit firstHits[size];
        tracer.firstHits(starts, count, firstHits);
        for (unsigned i = 0; i < count && !failed; ++i)
        {
            prefetchSplat(batch, xs[i], ys[i]);
            FilmSample film;
            film.writtenSlots = 0;
            tracer.traceFrom(starts[i], samples[i], film, &firstHits[i]);
            failed = !splat(block, batch, xs[i], ys[i], film);
        }
        count = 0;
        return !failed;
    }

private:
    BlockContext& block;
    const PathTraceBatch& batch;
    const PathTracer& tracer;
    std::uint32_t xs[size] = {}, ys[size] = {};
    // Every group's starts, each of which PathTracer::start makes whole: made anew for a group,
    // their defaults would be copied in at every group.
    PathStart starts[size];
    unsigned count = 0;
    bool failed = false;
};

// One pass of the block's samples; false once the block has failed.
bool renderPass(BlockContext& block, void* const* arguments, const unsigned char* params,
                const unsigned char* cameraBlock, bool directLighting)
{
    const PathTraceBatch batch = PathTraceBatch::read(params, directLighting);
    const TracingLaunch launch(block, batch, cameraBlock, directLighting);
    PathGroup group(block, batch, launch.tracer);
    bool failed = false;
    traceKernels::forEachSample(block, batch.screen, argument<std::int32_t>(arguments, 0),
                                argument<std::int32_t>(arguments, 1), 1, [&](std::uint32_t x, std::uint32_t y) {
                                    failed = failed || !group.add(x, y);
                                });
    return !failed && group.flush();
}

void render(BlockContext& block, void* const* arguments, bool directLighting)
{
    const unsigned char* params = block.global(kernelGlobal::params);
    const unsigned char* cameraBlock = block.global(kernelGlobal::camera);
    if (params == nullptr || cameraBlock == nullptr)
        return;
    forEachPass(block, params, [&](const unsigned char* pass) {
        return renderPass(block, arguments, pass, cameraBlock, directLighting);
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
