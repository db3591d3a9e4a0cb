#pragma once
// The light transport of the path tracing and direct lighting kernels for one camera sample:
// a path of the sample's wavelengths from the camera through the scene, with emitters and the
// environment sampled at every surface (environment contributions weighed against the
// surface's own sampling by the power heuristic), split over the pass slots by the path's
// first scattering event. A surface's emission (its material's power times colour) becomes
// radiance through its slot's scale of the emitter tables.
//
// Depths count scattering events of a kind on the way from the camera to a light: with a
// diffuse depth of 1 a path sees light reflected by one diffuse surface only. A bounce that
// reaches its limit is still traced one segment to gather the light it meets directly.
//
// Direct lighting follows specular and glossy bounces within its depths and gathers direct
// light everywhere; diffuse bounces continue only in its diffuse GI mode. Its other GI modes
// light surfaces by the environment with occlusion tested up to the AO distance.

#include <cstdint>
#include <optional>

#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/CameraRays.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/EmitterSampler.h"
#include "cuda/standin/kernels/EnvironmentLight.h"
#include "cuda/standin/kernels/MediumTransport.h"
#include "cuda/standin/kernels/PathSamples.h"
#include "cuda/standin/kernels/PathTraceBatch.h"
#include "cuda/standin/kernels/ShadingInterface.h"
#include "cuda/standin/kernels/SpectralFilm.h"

namespace cudaStandIn {

namespace pathTracerDetail {
// A point just off the surface on the side a direction leaves to.
Float3 offsetAlong(const Float3& position, const Float3& geometricNormal, const Float3& direction, float epsilon);
} // namespace pathTracerDetail

namespace giMode {
constexpr std::int32_t none = 0;
constexpr std::int32_t diffuse = 4;
} // namespace giMode

// What a path draws before it meets the scene: its wavelengths and its camera ray, which a few
// paths set up together (CameraRays::rays).
struct PathStart
{
    shading::Wavelengths wavelengths;
    XyzTransfer::Bins bins;
    CameraRay ray;
};

// Everything a launch reads once and every sample shares.
struct TransportScene
{
    const PathTraceBatch& batch;
    const CameraRays& camera;
    const DeviceScene& scene;
    const EnvironmentLight& environment;
    const EmitterSampler& emitters;
    const shading::ShadingContext& shading;
    const XyzTransfer& transfer;
    bool directLighting = false;
};

class PathTracer
{
public:
    explicit PathTracer(const TransportScene& context) : context(context) {}

    // One sample of the pixel block at (x, y).
    FilmSample trace(std::uint32_t x, std::uint32_t y, PathSamples& samples) const;
    // The same into a sample that holds nothing yet, with no slot marked written.
    void traceInto(std::uint32_t x, std::uint32_t y, PathSamples& samples, FilmSample& film) const;
    // traceInto in two steps: the start takes the path's first numbers from its samples, and the
    // rest of the path goes on with the same samples.
    void start(std::uint32_t x, std::uint32_t y, PathSamples& samples, PathStart& start) const;
    // The starts of CameraRays::together paths at once, each the one start() gives it.
    static constexpr unsigned startedTogether = CameraRays::together;
    void start(const std::uint32_t x[startedTogether], const std::uint32_t y[startedTogether],
               PathSamples samples[startedTogether], PathStart starts[startedTogether]) const;
    // The nearest hits of the starts' camera rays, walked together (a group's rays run alike);
    // an invalid start's hit is left as it was. traceFrom may be handed each start's.
    void firstHits(const PathStart* starts, unsigned count, SceneHit* hits) const;
    // With `firstHit` the camera ray's own hit (firstHits), which the path then does not look for.
    void traceFrom(const PathStart& start, PathSamples& samples, FilmSample& film,
                   const SceneHit* firstHit = nullptr) const;

private:
    struct Path;
    enum class Bounce { Continue, Last, Stop };

    // Whether light gathered at a vertex (one more event of its kind) stays within the depths.
    bool lightAllowed(const Path& path, bool diffuseVertex) const;
    // Counts the event of a sampled direction: Last when it reaches its depth, Stop beyond.
    Bounce bounceAllowed(Path& path, unsigned flags) const;

    // The numbers a camera sample takes: film x and y, lens u and v, time.
    static constexpr unsigned cameraNumbers = 5;
    CameraSample cameraSample(std::uint32_t x, std::uint32_t y, PathSamples& samples) const;
    CameraSample cameraSample(std::uint32_t x, std::uint32_t y, const float u[cameraNumbers]) const;
    void gatherMiss(Path& path, const Float3& direction) const;
    void gatherEmission(Path& path, const shading::SurfaceClosure& closure, std::uint32_t materialSlot) const;
    void sampleEmitters(Path& path, const ScatteringVertex& vertex, const Float3& wo, PathSamples& samples) const;
    void sampleEnvironment(Path& path, const ScatteringVertex& vertex, const Float3& wo, PathSamples& samples) const;
    // What a shadow ray keeps on its way: zero when something opaque blocks it before tMax;
    // the media it starts in and those it passes into attenuate it.
    // With `target`, the surface met at tMax (the sampled emitter) comes back there.
    shading::Spectrum transmittance(const Float3& origin, const Float3& direction, float tMax,
                                    const shading::Wavelengths& wavelengths, float time, SceneHit* target,
                                    const MediumStack& media) const;
    // The media a shadow ray from the vertex towards `direction` starts in: the path's own, or,
    // when the ray crosses the surface, theirs crossed, made in `crossed`.
    const MediumStack& mediaTowards(const Path& path, const ScatteringVertex& vertex, const Float3& direction,
                                    std::optional<MediumStack>& crossed) const;
    // Follows a crossing of the surface, whose material has that medium, as MediumStack::cross does.
    void crossMedia(MediumStack& media, std::uint16_t medium, const shading::SurfaceHit& surface) const;
    // The path's segment up to the surface at tHit inside its innermost medium: Scattered turns
    // the ray to the new direction from the scattering point; Ended when nothing is left.
    enum class MediumEvent { Passed, Scattered, Ended };
    MediumEvent crossMedium(Path& path, TraversalRay& ray, float tHit, PathSamples& samples) const;
    // Russian roulette past the first events; false when the path ends.
    bool survives(Path& path, PathSamples& samples) const;
    shading::SurfaceClosure closureAt(const shading::SurfaceHit& hit, const shading::Visibility& visibility) const;
    void record(Path& path, const shading::Spectrum& radiance, int lightSlot, bool environmentLight) const;
    bool onActiveLayer(const SceneHit& hit) const;
    // Whether rays after the camera's meet the hit's object (render layers may take it out).
    bool inScene(const SceneHit& hit) const;

    const TransportScene& context;
};

// What a tracing launch builds once from its globals and textures, with the tracer over it.
// Built in place: the members refer to one another.
struct TracingLaunch
{
    TracingLaunch(const BlockContext& block, const PathTraceBatch& batch, const unsigned char* cameraBlock,
                  bool directLighting)
        : camera(cameraBlock), scene(SceneTextures::of(block)), environment(block),
          emitters(block, scene, batch.emitterCount, batch.emitterMeshCount), shading(block, &scene),
          transfer(block), context{batch, camera, scene, environment, emitters, shading, transfer, directLighting},
          tracer(context)
    {
    }
    TracingLaunch(const TracingLaunch&) = delete;
    TracingLaunch& operator=(const TracingLaunch&) = delete;

    const CameraRays camera;
    const DeviceScene scene;
    const EnvironmentLight environment;
    const EmitterSampler emitters;
    const shading::ShadingContext shading;
    const XyzTransfer transfer;
    const TransportScene context;
    const PathTracer tracer;
};

} // namespace cudaStandIn
