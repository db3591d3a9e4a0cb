// The wireframe kernel: four rays per sample (its own, its right, lower and diagonal neighbour
// samples, one thread each on the device) find where the visible primitive changes; there the
// sample is an edge, value 1, else the surface in a grey shade of its facing, or nothing. The
// launch runs four threads per sample in x; samples outside the batch's window are skipped, so
// a grid rounded up past the window draws nothing extra.
#include <cmath>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/InfoChannels.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

namespace wireframeKernelDetail {

using namespace traceKernels;

constexpr unsigned threadsPerSample = 4;

struct Seen
{
    SceneHit hit;
    Float3 direction{0, 0, 1};
    bool valid = false;
};

CameraRay rayAt(const CameraRays& camera, const BatchParams& batch, float filmX, float filmY)
{
    CameraSample sample;
    sample.filmX = filmX;
    sample.filmY = filmY;
    sample.lensU = 0.0f;
    sample.eyeChoice = std::uint32_t(batch.sampleIndex) & 1u;
    return camera.ray(sample);
}

Seen look(const CameraRays& camera, const DeviceScene& scene, const BatchParams& batch, float filmX, float filmY)
{
    const CameraRay ray = rayAt(camera, batch, filmX, filmY);
    Seen seen;
    seen.valid = ray.valid;
    seen.direction = ray.direction;
    if (ray.valid)
        seen.hit = scene.closestHit(primaryRay(ray));
    return seen;
}

// A neighbour's sample only tells which primitive it sees: no surface is worked out for it.
bool seesSameSurface(const Seen& own, const CameraRays& camera, const DeviceScene& scene, const BatchParams& batch,
                     float filmX, float filmY)
{
    const CameraRay ray = rayAt(camera, batch, filmX, filmY);
    const TraversalHit where = ray.valid ? scene.nearest(primaryRay(ray)) : TraversalHit{};
    return own.hit.where.primitive == where.primitive && own.hit.where.instance == where.instance;
}

void renderWireframe(BlockContext& block, void* const* arguments)
{
    const unsigned char* params = block.global(kernelGlobal::params);
    const unsigned char* cameraBlock = block.global(kernelGlobal::camera);
    if (params == nullptr || cameraBlock == nullptr)
        return;
    const BatchParams batch = BatchParams::read(params);
    const CameraRays camera(cameraBlock);
    const DeviceScene scene(SceneTextures::of(block));
    const float s = float(batch.subsample);
    forEachSample(block, batch, argument<std::int32_t>(arguments, 0), argument<std::int32_t>(arguments, 1),
                  threadsPerSample, [&](std::uint32_t x, std::uint32_t y) {
                      const float cx = float(x) + 0.5f * s, cy = float(y) + 0.5f * s;
                      const Seen own = look(camera, scene, batch, cx, cy);
                      bool edge = false;
                      for (const auto& step : {std::pair<float, float>{s, 0.0f}, {0.0f, s}, {s, s}})
                          if (cx + step.first < float(batch.filmWidth) && cy + step.second < float(batch.filmHeight))
                              edge = edge || !seesSameSurface(own, camera, scene, batch, cx + step.first, cy + step.second);
                      float value[3] = {0, 0, 0};
                      float coverage = 0.0f;
                      if (edge)
                      {
                          value[0] = value[1] = value[2] = 1.0f;
                          coverage = 1.0f;
                      }
                      else if (own.hit.isHit())
                      {
                          // Surfaces in grey, lighter where they face the camera.
                          const float facing = 0.2f + 0.3f * std::fabs(geomath::dot(own.hit.geometricNormal, own.direction));
                          value[0] = value[1] = value[2] = facing;
                          coverage = 1.0f;
                      }
                      accumulate(block, batch, x, y, value, coverage);
                  });
}

} // namespace wireframeKernelDetail

namespace {
[[maybe_unused]] const bool wireframeRegistered =
    registerKernel({"do_wireframe", {4, 4}, {0, 0, 0}, 0, wireframeKernelDetail::renderWireframe});
} // namespace

} // namespace cudaStandIn
