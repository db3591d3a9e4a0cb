/*
 * Follows one light path per sample backwards from the camera and adds what it meets, converted
 * from wavelengths to XYZ, to the slots of a film sample. A start (wavelengths and camera ray)
 * goes to traceFrom, which walks from surface to surface; at each vertex it samples the lights
 * with shadow rays, then scatters. The Path carries all state between these steps, and its flags
 * and counters decide which slot record writes to and whether light met by a bounce was already
 * counted by light sampling. Random numbers are consumed in a set order, so light sampling skips
 * the numbers it does not use.
 */
#include "cuda/standin/kernels/PathTracer.h"

#include <algorithm>
#include <cmath>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/CausticBlur.h"
#include "cuda/standin/kernels/InfoChannels.h"
#include "cuda/standin/kernels/LayerPasses.h"
#include "cuda/standin/kernels/RenderLayers.h"

namespace cudaStandIn {

namespace pathTracerDetail {

using namespace geomath;
using shading::Spectrum;

// Enough for any sensible depth limit; a path that passes through this many surfaces ends.
constexpr int maxSegments = 256;
// Pass-throughs a shadow ray makes before it counts as blocked.
constexpr int maxShadowCrossings = 16;
// Roulette begins once a path has three scattering events behind it; shorter paths run on without
// it.
constexpr int rouletteStart = 3;
// The numbers a vertex takes to sample an emitter and the environment.
constexpr unsigned emitterNumbers = 4, environmentNumbers = 3;
static_assert(shading::spectralSamples <= XyzTransfer::Bins::most, "a path's wavelengths fit its transfer bins");
// Bounds what a survivor gains in one roulette step: its throughput grows by at most 1 / 0.05 = 20
// times.
constexpr float minimumSurvival = 0.05f;
constexpr float clayAlbedo = 0.7f;
// Below this GGX alpha shading treats a lobe as a mirror or clear refraction.
constexpr float deltaRoughness = 1e-3f;

Float3 negate(const Float3& v) { return scale(v, -1.0f); }

// The share of a sample drawn with density `chosen` when another technique could have drawn it
// with density `other`. For 3 and 1 it is 9 / 10, and with the roles swapped 1 / 10, so the two
// shares add up to one. Two zero densities give 0 instead of NaN.
float powerHeuristic(float chosen, float other)
{
    const float a = chosen * chosen, b = other * other;
    return a + b > 0.0f ? a / (a + b) : 0.0f;
}

// Moves a ray's start off the surface, to the side the ray leaves on, so that it does not hit the
// same surface again. The step grows with the coordinates, as the spacing of floats does: at a
// coordinate of 1000 it is at least 0.01, whatever smaller epsilon is set.
Float3 offsetAlong(const Float3& position, const Float3& geometricNormal, const Float3& direction, float epsilon)
{
    const float side = dot(direction, geometricNormal) >= 0.0f ? 1.0f : -1.0f;
    const float magnitude = std::max({std::fabs(position.x), std::fabs(position.y), std::fabs(position.z), 1.0f});
    return add(position, scale(geometricNormal, side * std::max(epsilon, 1e-5f * magnitude)));
}

// A closure with nothing but mirror and clear lobes has no light to gather by sampling lights.
bool onlyDelta(const shading::SurfaceClosure& closure)
{
    // A closure without lobes runs through no iteration and counts as delta too, so no shadow rays
    // are spent on it.
    for (int i = 0; i < closure.lobeCount(); ++i)
    {
        const shading::Lobe& lobe = closure.lobe(i);
        // Roughness matters for these two kinds only; one lobe of another kind makes the closure
        // worth sampling lights for.
        const bool sharp = (lobe.kind == shading::Lobe::Kind::Microfacet || lobe.kind == shading::Lobe::Kind::Dielectric) &&
                           lobe.roughness < deltaRoughness;
        if (!sharp)
            return false;
    }
    return true;
}

// Judged by the first lobe alone, so the order in which a closure lists its lobes decides which
// depth limit and which slots its vertex gets. No lobes counts as diffuse.
bool diffuseLike(const shading::SurfaceClosure& closure)
{
    if (closure.lobeCount() == 0)
        return true;
    const shading::Lobe::Kind kind = closure.lobe(0).kind;
    return kind == shading::Lobe::Kind::Diffuse || kind == shading::Lobe::Kind::Transmissive ||
           kind == shading::Lobe::Kind::CoatedDiffuse;
}

// The kinds that bounceAllowed counts, each with a counter in Path.
enum class EventKind { Diffuse, Glossy, Specular };

// Delta is tested first, so an event flagged both delta and glossy is specular. Diffuse
// transmission has neither flag and counts as diffuse.
EventKind kindOf(unsigned flags)
{
    if (flags & shading::lobeFlag::delta)
        return EventKind::Specular;
    if (flags & shading::lobeFlag::glossy)
        return EventKind::Glossy;
    return EventKind::Diffuse;
}

// The beauty pass slots of a path's first scattering event: (direct, indirect).
void classify(unsigned flags, int& direct, int& indirect)
{
    // Transmission is tested before reflection, and its passes do not separate direct from
    // indirect light, so both outputs get the same slot.
    if (flags & shading::lobeFlag::transmission)
    {
        direct = indirect = (flags & (shading::lobeFlag::delta | shading::lobeFlag::glossy)) ? passSlot::refraction
                                                                                            : passSlot::transmission;
        return;
    }
    if (flags & (shading::lobeFlag::delta | shading::lobeFlag::glossy))
    {
        direct = passSlot::reflectionDirect;
        indirect = passSlot::reflectionIndirect;
        return;
    }
    direct = passSlot::diffuseDirect;
    indirect = passSlot::diffuseIndirect;
}

// Chooses the slots for light sampled at the first vertex, when no lobe has been drawn yet.
// traceFrom calls classify again with the flags of the lobe it then draws.
void classifyClosure(const shading::SurfaceClosure& closure, int& direct, int& indirect)
{
    if (closure.lobeCount() == 0 || diffuseLike(closure))
    {
        const bool through = closure.lobeCount() > 0 && closure.lobe(0).kind == shading::Lobe::Kind::Transmissive;
        classify(through ? shading::lobeFlag::transmission : shading::lobeFlag::diffuse, direct, indirect);
        return;
    }
    // No transmission flag is passed, so light sampled on a closure led by glass is filed under
    // reflection.
    classify(shading::lobeFlag::glossy, direct, indirect);
}

// Light sampling pays off where the environment has a table to follow or a sun to aim at; an
// environment without either is met by the surfaces' own sampling alone, which follows their
// scattering exactly (a white furnace then has no noise but the spectral one).
bool sampledDirectly(const EnvironmentLight& environment)
{
    // gatherMiss and sampleEnvironment both ask this question and must get the same answer: if
    // only one of them weighted its light, the environment would count twice or lose a share.
    return !environment.isBlack() && (environment.isDaylight() || environment.hasTable());
}

// Where a path is in no medium. A stack is large: a path makes its own only when it enters a
// medium, and a shadow ray copies one only when it crosses into another.
const MediumStack noMedia;

// Ids count from 1: id 1 gives the first light slot and id 3 the one two further on. 0 and ids
// beyond the last pass give -1, which record takes as no light pass.
int lightPassSlot(std::uint16_t lightPassId)
{
    return lightPassId >= 1 && lightPassId <= passSlot::lightPasses ? passSlot::firstLight + lightPassId - 1 : -1;
}

} // namespace pathTracerDetail

using namespace pathTracerDetail;

// The state of one path between segments. It refers to the caller's film sample and to the bins of
// its start, so both must outlive it.
struct PathTracer::Path
{
    Path(FilmSample& film, const XyzTransfer::Bins& bins) : bins(bins), film(film) {}

    shading::Wavelengths wavelengths;
    // The start's, read where they lie: a copy, made right after the start was written field by
    // field, read them whole and waited for those stores.
    const XyzTransfer::Bins& bins;
    // The product of the scattering, medium and roulette weights so far, by wavelength; whatever
    // light is met gets multiplied by it.
    Spectrum throughput = Spectrum::constant(1.0f);
    // The caller's sample, written in place: it is large, and a copy out costs a path more than
    // most of its steps.
    FilmSample& film;
    float time = 0.0f;
    // Scattering events so far, all and by kind.
    int events = 0;
    // Raised by bounceAllowed before the limit is checked, while `events` goes up only after the
    // bounce is accepted.
    int diffuseEvents = 0, glossyEvents = 0, specularEvents = 0;
    // No scattering yet: what is met is seen directly.
    bool cameraChain = true;
    // True at the start, as no density belongs to a camera ray. While it is set, emission and
    // environment are taken in full.
    bool lastDelta = true;
    // The density of the last scattered direction, which gatherMiss weighs against that of the
    // environment; it has a meaning only while lastDelta is false.
    float lastPdf = 0.0f;
    // Where direct and indirect light go, fixed by the first vertex that scatters; record chooses
    // between the two by the event count.
    int directSlot = passSlot::diffuseDirect, indirectSlot = passSlot::diffuseIndirect;
    // The last allowed bounce: the next surface only gives the light it emits.
    bool gatherOnly = false;
    // Every event so far was a mirror or a clear refraction: what scatters next is seen.
    bool clearChain = true;
    // Empty until the path first goes through a surface; mediaNow gives the shared empty stack
    // until then.
    std::optional<MediumStack> media;

    const MediumStack& mediaNow() const { return media ? *media : noMedia; }
    bool inMedium() const { return media && !media->empty(); }
};

// Asks whether light sampled here would still be within the depth limit, counting it as one more
// event. With maxDiffuseDepth 1, the first diffuse vertex has 0 + 1 <= 1 and samples; the next has
// 1 + 1 and does not. The path is not changed, and the question must come before bounceAllowed
// raises the counter.
bool PathTracer::lightAllowed(const Path& path, bool diffuseVertex) const
{
    const PathTraceBatch& batch = context.batch;
    if (context.directLighting)
    {
        // Direct light always reaches the surfaces direct lighting gets to.
        const int limit = diffuseVertex ? (batch.giMode == giMode::diffuse ? batch.diffuseDepth : 1)
                                        : batch.glossyDepth;
        const int count = diffuseVertex ? path.diffuseEvents : path.glossyEvents + path.specularEvents;
        return count + 1 <= std::max(1, limit);
    }
    if (diffuseVertex)
        return path.diffuseEvents + 1 <= batch.maxDiffuseDepth;
    return path.glossyEvents + path.specularEvents + 1 <= batch.maxGlossyDepth;
}

// Counts the event as it checks it, so it must run exactly once per scattering. With a limit of 2
// the first event gives Continue, the second Last and the third Stop; with a limit of 0 the first
// already stops the path.
PathTracer::Bounce PathTracer::bounceAllowed(Path& path, unsigned flags) const
{
    const PathTraceBatch& batch = context.batch;
    int count = 0, limit = 0;
    switch (kindOf(flags))
    {
    case EventKind::Specular:
        count = ++path.specularEvents;
        limit = context.directLighting ? batch.specularDepth : batch.maxGlossyDepth;
        // In path tracing, mirror and glossy bounces share one limit: two glossy bounces and a
        // mirror one make three. Direct lighting counts each kind alone.
        if (!context.directLighting)
            count += path.glossyEvents;
        break;
    case EventKind::Glossy:
        count = ++path.glossyEvents;
        limit = context.directLighting ? batch.glossyDepth : batch.maxGlossyDepth;
        if (!context.directLighting)
            count += path.specularEvents;
        break;
    case EventKind::Diffuse:
        count = ++path.diffuseEvents;
        // Direct lighting allows a single diffuse bounce unless its GI mode is diffuse.
        limit = context.directLighting ? (batch.giMode == giMode::diffuse ? batch.diffuseDepth : 1) : batch.maxDiffuseDepth;
        break;
    }
    if (count > limit)
        return Bounce::Stop;
    return count == limit ? Bounce::Last : Bounce::Continue;
}

// Takes all the camera's numbers, used or not, so that what a path draws next has a position
// independent of the camera settings.
CameraSample PathTracer::cameraSample(std::uint32_t x, std::uint32_t y, PathSamples& samples) const
{
    float u[cameraNumbers];
    samples.take(u, cameraNumbers);
    return cameraSample(x, y, u);
}

CameraSample PathTracer::cameraSample(std::uint32_t x, std::uint32_t y, const float u[cameraNumbers]) const
{
    const traceKernels::BatchParams& screen = context.batch.screen;
    const float s = float(screen.subsample);
    CameraSample sample;
    // Spreads the sample evenly round the centre of a block of s pixels. For x = 10, s = 1 and a
    // radius of 0.5, u = 0 gives 10, u = 0.5 gives 10.5, and u near 1 comes close to 11. With s =
    // 2 the same radius covers 10 to 12.
    sample.filmX = float(x) + 0.5f * s + (2.0f * u[0] - 1.0f) * screen.filterRadius * s;
    sample.filmY = float(y) + 0.5f * s + (2.0f * u[1] - 1.0f) * screen.filterRadius * s;
    sample.lensU = u[2];
    sample.lensV = u[3];
    sample.time = screen.motionBlur ? u[4] : 0.0f;
    // The eye alternates with the sample index: even samples take 0, odd ones 1.
    sample.eyeChoice = std::uint32_t(screen.sampleIndex) & 1u;
    return sample;
}

// The test for what the camera sees directly; after the first scattering event, and for shadow
// rays, inScene is asked instead.
bool PathTracer::onActiveLayer(const SceneHit& hit) const
{
    return RenderLayer(context.batch.screen, context.scene).isActive(hit.objectLayerSlot);
}

bool PathTracer::inScene(const SceneHit& hit) const
{
    return RenderLayer(context.batch.screen, context.scene).exists(hit.objectLayerSlot);
}

shading::SurfaceClosure PathTracer::closureAt(const shading::SurfaceHit& hit, const shading::Visibility& visibility) const
{
    // One closure returned on every path, so that it is built in the caller's place, not copied.
    shading::SurfaceClosure closure = context.shading.evaluateSurface(hit, visibility);
    if (context.batch.clayMode != 0)
    {
        // Clay: every surface a grey diffuse, keeping what it emits and where it is seen.
        const shading::SurfaceEmission emission = closure.emission;
        // Both are copied out because the assignment below overwrites the whole closure; what is
        // not put back comes from the plain diffuse one.
        const shading::Visibility seen = closure.visibility;
        closure = shading::SurfaceClosure::diffuse(hit, Spectrum::constant(clayAlbedo));
        closure.emission = emission;
        closure.visibility = seen;
    }
    return closure;
}

// Files one contribution: into beauty, into one component slot, and into a light slot unless that
// is negative. The radiance must already carry the throughput, and its wavelengths must be the
// ones path.bins was made for.
void PathTracer::record(Path& path, const Spectrum& radiance, int lightSlot, bool environmentLight) const
{
    // In lanes from the sums to the film rows (SpectralFilm.h).
    __m128 xyz = context.transfer.toXyzLanes(radiance.values(), path.bins);
    int slot = environmentLight ? passSlot::environment : passSlot::emit;
    if (!path.cameraChain)
    {
        // Light sampling raises the event count by one around this call. Light sampled at the
        // first vertex thus arrives with one event and is direct; light sampled at the second
        // arrives with two and is indirect.
        const bool direct = path.events <= 1;
        slot = direct ? path.directSlot : path.indirectSlot;
        // Light that bounced more than once is clamped to the GI limit.
        const float y = _mm_cvtss_f32(_mm_shuffle_ps(xyz, xyz, _MM_SHUFFLE(1, 1, 1, 1)));
        // All three components are scaled by the same factor, which keeps the colour: with a Y of
        // 10 and a limit of 4, each is multiplied by 0.4.
        if (!direct && y > context.batch.giClamp)
            xyz = _mm_mul_ps(xyz, _mm_set1_ps(context.batch.giClamp / y));
    }
    path.film.add(passSlot::beauty, xyz);
    path.film.add(slot, xyz);
    if (lightSlot >= 0)
        path.film.add(lightSlot, xyz);
}

// Adds the environment for a ray that hit nothing, and also for the camera's view through a matte
// surface.
void PathTracer::gatherMiss(Path& path, const Float3& direction) const
{
    const EnvironmentLight& environment = context.environment;
    if (environment.isBlack())
        return;
    // With an alpha channel, the background is left out of the colour unless the settings keep it.
    // Light that reaches surfaces from the environment is not affected.
    if (path.cameraChain && context.batch.alphaChannel && !context.batch.keepEnvironment)
        return;
    // In full where light sampling could not have found this direction: seen directly, after a
    // mirror or clear refraction, or when the environment is not sampled at all.
    float weight = 1.0f;
    // Otherwise only this technique's share, with the roles of the densities opposite to those in
    // sampleEnvironment, which adds the rest.
    if (!path.cameraChain && !path.lastDelta && sampledDirectly(environment))
        weight = powerHeuristic(path.lastPdf, environment.pdf(direction));
    // Written as a negation so that a NaN weight ends here as well.
    if (!(weight > 0.0f))
        return;
    const shading::ColourSpectra& spectra = context.shading.spectra();
    const Spectrum factor = weight * path.throughput;
    const Spectrum sky = factor * spectra.of(environment.skyRadiance(direction), path.wavelengths);
    // A sky without a sun gives it no light, and no spectrum to work out. A factor that is not
    // finite spoils the sample all the same: the sky's share, recorded first, carries it.
    Spectrum sun;
    if (environment.hasSun())
        sun = factor * spectra.of(environment.sunRadiance(direction), path.wavelengths);
    // The ambient and sunlight passes hold light that arrives by way of a surface or medium; what
    // the camera sees directly goes to beauty and the environment slot only.
    const int skySlot = path.cameraChain ? -1 : passSlot::ambientLight;
    const int sunSlot = path.cameraChain ? -1 : passSlot::sunlight;
    if (!sky.isBlack())
        record(path, sky, skySlot, true);
    if (!sun.isBlack())
        record(path, sun, sunSlot, true);
}

void PathTracer::gatherEmission(Path& path, const shading::SurfaceClosure& closure, std::uint32_t materialSlot) const
{
    const shading::SurfaceEmission& emission = closure.emission;
    if (emission.radiance.isBlack())
        return;
    // Emitters that light sampling reaches are counted there, unless a sharp bounce led here.
    if (!path.cameraChain && !path.lastDelta && context.emitters.samplesMaterial(materialSlot))
        return;
    // radianceScale has to be applied here as in sampleEmitters, or an emitter would look brighter
    // or darker than the light it casts.
    record(path, context.emitters.radianceScale(materialSlot) * (path.throughput * emission.radiance),
           lightPassSlot(emission.lightPassId), false);
}

// Walks a shadow ray from surface to surface and returns the share of light that gets through,
// black when blocked. With a target the ray has to arrive there: *target is set only on arrival,
// and running out of distance counts as blocked. Without one, reaching tMax or hitting nothing
// means the way is free.
shading::Spectrum PathTracer::transmittance(const Float3& origin, const Float3& direction, float tMax,
                                            const shading::Wavelengths& wavelengths, float time, SceneHit* target,
                                            const MediumStack& startMedia) const
{
    // Points at the caller's stack until a surface is crossed, then at a private copy, so the
    // caller's stack stays unchanged.
    const MediumStack* media = &startMedia;
    std::optional<MediumStack> crossedMedia;
    Spectrum kept = Spectrum::constant(1.0f);
    const float epsilon = std::max(context.batch.screen.rayEpsilon, 1e-5f);
    TraversalRay ray;
    ray.origin = origin;
    ray.direction = direction;
    ray.time = time;
    // The ray's start moves on after each surface, so hit distances are relative to it; adding
    // this gives the distance from the first origin.
    float travelled = 0.0f;
    // The target lies at tMax: hits close to it are the target, within a relative margin.
    const float reach = target != nullptr ? tMax * 1.001f + epsilon : tMax;
    // For a target at 10 and an epsilon of 1e-4, the ray searches to 10.0101 and takes a hit from
    // 9.9899 on as the arrival. That hit may still be another surface close by, so the caller has
    // to check what it got.
    const float arrival = target != nullptr ? tMax * 0.999f - epsilon : tMax;
    // Sixteen surfaces may be passed, and the seventeenth search can still arrive. Surfaces
    // skipped for their layer count as well.
    for (int crossing = 0; crossing <= maxShadowCrossings; ++crossing)
    {
        ray.tMin = 0.0f;
        ray.tMax = reach - travelled;
        if (!(ray.tMax > 0.0f))
            return target != nullptr ? Spectrum() : kept;
        const SceneHit hit = context.scene.closestHit(ray);
        // Comes before any test of the hit, so the last stretch up to the target or out of the
        // scene is attenuated too.
        if (const shading::MediumProperties* medium = media->current())
            kept = kept * shading::transmittance(*medium, hit.isHit() ? hit.where.t : ray.tMax);
        if (!hit.isHit())
            return target != nullptr ? Spectrum() : kept;
        if (!inScene(hit))
        {
            const float step = hit.where.t + epsilon;
            travelled += step;
            ray.origin = add(ray.origin, scale(direction, step));
            continue;
        }
        if (target != nullptr && travelled + hit.where.t >= arrival)
        {
            *target = hit;
            return kept;
        }
        const shading::SurfaceHit surface = shading::SurfaceHit::of(context.scene, hit, direction, wavelengths);
        const shading::Visibility visibility = context.shading.visibility(surface);
        // The share of the rays that meet an object existing only in part. It is applied as a
        // factor here, with no random choice as on the camera path, so a shadow ray takes no
        // numbers.
        const float present = std::min(1.0f, std::max(0.0f, visibility.general));
        if (present > 0.0f && visibility.shadow && context.shading.knownOpaque(surface))
        {
            // What the closure would give, without building it: only the share not present passes.
            kept = kept * Spectrum::constant(1.0f - present);
            if (kept.isBlack())
                return Spectrum();
        }
        else if (present > 0.0f && visibility.shadow)
        {
            const shading::SurfaceClosure closure = context.shading.evaluateSurface(surface, visibility);
            if (!closure.portal)
            {
                // Presence and opacity multiply: a half present surface of opacity 0.5 blocks
                // 0.25, and 0.75 goes on. Without alpha shadows the opacity counts as 1.
                const float opacity =
                    present * (context.batch.alphaShadows ? std::min(1.0f, std::max(0.0f, closure.opacity)) : 1.0f);
                Spectrum through = Spectrum::constant(1.0f - opacity);
                if (closure.fakeShadows)
                {
                    // With fake shadows the blocked part is not lost but tinted by the shadow
                    // transmission, and the ray then enters or leaves the surface's medium.
                    through = through + opacity * closure.shadowTransmission;
                    if (!crossedMedia)
                    {
                        // The copy is made once, from the stack in force so far. The pointer has
                        // to move to it, since the next stretch reads its medium through the
                        // pointer.
                        crossedMedia.emplace(*media);
                        media = &*crossedMedia;
                    }
                    crossMedia(*crossedMedia, closure.medium, surface);
                }
                kept = kept * through;
                if (kept.isBlack())
                    return Spectrum();
            }
        }
        // On past the surface.
        const float step = hit.where.t + epsilon;
        travelled += step;
        ray.origin = add(ray.origin, scale(direction, step));
    }
    // More surfaces than allowed: counted as blocked.
    return Spectrum();
}

// Adds environment light arriving at a vertex by choosing a direction after the environment itself
// and testing it with a shadow ray. The cheap tests, density and scattering, come before the ray.
void PathTracer::sampleEnvironment(Path& path, const ScatteringVertex& vertex, const Float3& wo,
                                   PathSamples& samples) const
{
    const EnvironmentLight& environment = context.environment;
    if (!sampledDirectly(environment))
    {
        // As many numbers as sampling would take, so the draws after it keep their positions.
        samples.skip(environmentNumbers);
        return;
    }
    float u[environmentNumbers];
    samples.take(u, environmentNumbers);
    const EnvironmentSample light = environment.sample(u[0], u[1], u[2]);
    if (!(light.pdf > 0.0f))
        return;
    const shading::ClosureEval scattered = vertex.eval(light.direction, wo);
    if (scattered.value.isBlack())
        return;
    float reach = 3.0e38f;
    const PathTraceBatch& batch = context.batch;
    // GI modes other than none and diffuse treat the environment as ambient light: an occluder
    // beyond aoDistance is ignored. With a distance of 2, a wall 3 away casts no shadow.
    const bool ambient = context.directLighting && batch.giMode != giMode::none && batch.giMode != giMode::diffuse;
    if (ambient && batch.aoDistance > 0.0f)
        reach = batch.aoDistance;
    const Float3 origin = vertex.rayOrigin(light.direction, batch.screen.rayEpsilon);
    std::optional<MediumStack> crossed;
    const Spectrum kept = transmittance(origin, light.direction, reach, path.wavelengths, path.time, nullptr,
                                        mediaTowards(path, vertex, light.direction, crossed));
    if (kept.isBlack())
        return;
    // The share divided by the density: densities of 3 for the light and 1 for scattering give 0.9
    // / 3 = 0.3. The other tenth is added by gatherMiss when a bounce goes this way.
    const float weight = powerHeuristic(light.pdf, scattered.pdf) / light.pdf;
    const shading::ColourSpectra& spectra = context.shading.spectra();
    const Spectrum factor = weight * (path.throughput * scattered.value * kept);
    const Spectrum sky = factor * spectra.of(environment.skyRadiance(light.direction), path.wavelengths);
    Spectrum sun; // as at a miss
    if (environment.hasSun())
        sun = factor * spectra.of(environment.sunRadiance(light.direction), path.wavelengths);
    Path& p = path;
    // record reads these two fields to pick the slot, so the light is filed as if the path had
    // already scattered here. Both are put back, since the real bounce comes later.
    const bool wasCamera = p.cameraChain;
    p.cameraChain = false;
    ++p.events;
    if (!sky.isBlack())
        record(p, sky, passSlot::ambientLight, true);
    if (!sun.isBlack())
        record(p, sun, passSlot::sunlight, true);
    --p.events;
    p.cameraChain = wasCamera;
}

void PathTracer::sampleEmitters(Path& path, const ScatteringVertex& vertex, const Float3& wo,
                                PathSamples& samples) const
{
    if (context.emitters.isEmpty())
    {
        // Keeps the draws aligned, as in sampleEnvironment.
        samples.skip(emitterNumbers);
        return;
    }
    float u[emitterNumbers];
    samples.take(u, emitterNumbers);
    const EmitterPoint point = context.emitters.sample(u[0], u[1], u[2], u[3], path.time);
    if (!point.valid())
        return;
    const Float3 origin0 = vertex.position;
    const Float3 towards = sub(point.position, origin0);
    const float distance = length(towards);
    if (!(distance > 0.0f))
        return;
    const Float3 direction = scale(towards, 1.0f / distance);
    // The absolute value accepts either side of the emitter; its own emission decides what leaves
    // there. Grazing angles end below, because the density divides by this cosine.
    const float cosLight = std::fabs(dot(point.normal, direction));
    if (!(cosLight > 1e-6f))
        return;
    const shading::ClosureEval scattered = vertex.eval(direction, wo);
    if (scattered.value.isBlack())
        return;
    const Float3 origin = vertex.rayOrigin(direction, context.batch.screen.rayEpsilon);
    // Measured from the offset origin, since transmittance compares its hits with the distance
    // from there. The density below uses the distance from the vertex itself.
    const float reach = length(sub(point.position, origin));
    SceneHit target;
    std::optional<MediumStack> crossed;
    const Spectrum kept = transmittance(origin, direction, reach, path.wavelengths, path.time, &target,
                                        mediaTowards(path, vertex, direction, crossed));
    if (kept.isBlack() || !target.isHit())
        return;
    const shading::SurfaceHit emitterHit = shading::SurfaceHit::of(context.scene, target, direction, path.wavelengths);
    // Only the emission counts here: the emitter's lobes would cost a light sample more than it.
    const shading::SurfaceEmission emission = context.shading.surfaceEmission(emitterHit);
    // The surface that ended the ray may not be the one that was sampled. Emitters outside light
    // sampling are counted by gatherEmission, and adding them here would count them twice.
    if (emission.radiance.isBlack() || !context.emitters.samplesMaterial(target.materialSlot))
        return;
    // Converts a density over area into one over solid angle: 0.5 per unit area at distance 2 and
    // cosine 0.5 gives 0.5 × 4 / 0.5 = 4. No heuristic weight follows, because gatherEmission
    // leaves these emitters out after any bounce that was not sharp.
    const float pdfSolidAngle = point.pdfArea * distance * distance / cosLight;
    const Spectrum contribution = (context.emitters.radianceScale(target.materialSlot) / pdfSolidAngle) *
                                  (path.throughput * scattered.value * kept * emission.radiance);
    // The same temporary change as in sampleEnvironment, so that record finds the right slot.
    const bool wasCamera = path.cameraChain;
    path.cameraChain = false;
    ++path.events;
    record(path, contribution, lightPassSlot(emission.lightPassId), false);
    --path.events;
    path.cameraChain = wasCamera;
}

// Roulette: ends dim paths at random and strengthens the survivors, which keeps the mean
// unchanged. Direct lighting and the last allowed bounce are exempt. A path whose throughput is
// black ends in any case.
bool PathTracer::survives(Path& path, PathSamples& samples) const
{
    if (!context.directLighting && path.events >= rouletteStart && !path.gatherOnly)
    {
        // With a power of 0.5, a largest throughput value of 0.25 survives with probability 0.5
        // and is then doubled. A smaller power keeps more paths, and a throughput of 1 or more
        // always gives 1.
        const float survival = std::max(minimumSurvival,
                                        std::pow(std::min(1.0f, path.throughput.maximum()), context.batch.pathTermPower));
        if (samples.next() >= survival)
            return false;
        path.throughput = (1.0f / survival) * path.throughput;
    }
    return !path.throughput.isBlack();
}

// The stack a shadow ray starts with. When the direction goes through the surface, the crossing is
// applied to a copy in `crossed`, and the path's own stack is left alone. The result may refer to
// `crossed`, so the caller has to keep it alive while the ray is traced.
const MediumStack& PathTracer::mediaTowards(const Path& path, const ScatteringVertex& vertex, const Float3& direction,
                                            std::optional<MediumStack>& crossed) const
{
    if (!vertex.crossesSurface(direction))
        return path.mediaNow();
    crossed.emplace(path.mediaNow());
    // Needs the closure and surface of the vertex, so crossesSurface may be true only for vertices
    // that have both.
    crossMedia(*crossed, vertex.closure->medium, *vertex.surface);
    return *crossed;
}

// A hit on the back of a surface means the ray was inside and is leaving; a hit on the front
// enters, with the medium's properties looked up at that surface.
void PathTracer::crossMedia(MediumStack& media, std::uint16_t medium, const shading::SurfaceHit& surface) const
{
    // Leaving needs the entry alone: a stack holds only media that were present when entered.
    if (surface.backface)
        media.leave(medium);
    else
        media.cross(medium, context.shading.medium(medium, surface), false);
}

// Takes the path through the medium up to distance tHit. Passed leaves the ray as it was, and the
// caller goes on with the surface it hit; Scattered has set a new ray, which makes that hit
// obsolete. The path must have a non-empty stack, which traceFrom checks through inMedium.
PathTracer::MediumEvent PathTracer::crossMedium(Path& path, TraversalRay& ray, float tHit, PathSamples& samples) const
{
    const shading::MediumProperties& medium = *path.media->current();
    const Spectrum emitted = emittedAlong(medium, tHit);
    // Recorded with the throughput from before this stretch, so it has to come before the
    // segment's weight is applied.
    if (!emitted.isBlack())
        record(path, path.throughput * emitted, -1, false);
    const float u1 = samples.next(), u2 = samples.next();
    const MediumSegment segment = crossSegment(medium, tHit, u1, u2);
    path.throughput = path.throughput * segment.weight;
    if (path.throughput.isBlack())
        return MediumEvent::Ended;
    if (!segment.scattered)
        return MediumEvent::Passed;

    // A scattering event: a diffuse-like vertex inside the medium.
    const Float3 wo = negate(ray.direction);
    const ScatteringVertex vertex =
        ScatteringVertex::inMedium(add(ray.origin, scale(ray.direction, segment.distance)), medium.anisotropy);
    // Scattering inside a medium before any rough surface was met: the light goes to the
    // subsurface slot, even when the path came in through clear glass.
    if (path.clearChain)
        path.directSlot = path.indirectSlot = passSlot::sss;
    // Light first, bounce second: bounceAllowed raises the diffuse counter, and lightAllowed would
    // then refuse light at the last permitted vertex.
    if (lightAllowed(path, true))
    {
        sampleEmitters(path, vertex, wo, samples);
        sampleEnvironment(path, vertex, wo, samples);
    }
    const float u3 = samples.next(), u4 = samples.next();
    const Bounce bounce = bounceAllowed(path, shading::lobeFlag::diffuse);
    if (bounce == Bounce::Stop)
        return MediumEvent::Ended;
    float pdf = 0.0f;
    const Float3 direction = shading::samplePhaseFunction(medium.anisotropy, wo, u3, u4, pdf);
    path.gatherOnly = bounce == Bounce::Last;
    path.lastDelta = false;
    // Kept for gatherMiss, which weighs it against the environment's density. The throughput is
    // not changed by the choice of direction.
    path.lastPdf = pdf;
    path.cameraChain = false;
    path.clearChain = false;
    ++path.events;
    if (!survives(path, samples))
        return MediumEvent::Ended;
    // No offset from a surface is needed, as the vertex lies inside the medium.
    ray.origin = vertex.position;
    ray.direction = direction;
    ray.tMin = 0.0f;
    ray.tMax = 3.0e38f;
    return MediumEvent::Scattered;
}

FilmSample PathTracer::trace(std::uint32_t x, std::uint32_t y, PathSamples& samples) const
{
    FilmSample film;
    // traceInto and traceFrom do not reset this, so whoever hands them a film sample has to have
    // cleared it.
    film.writtenSlots = 0;
    traceInto(x, y, samples, film);
    return film;
}

void PathTracer::traceInto(std::uint32_t x, std::uint32_t y, PathSamples& samples, FilmSample& film) const
{
    // Lives here for the whole trace, because the path refers to its bins.
    PathStart first;
    start(x, y, samples, first);
    traceFrom(first, samples, film);
}

// The wavelengths' number is drawn first and the camera's after it. The version for several paths
// keeps this order, so a path comes out the same whichever way it was started.
void PathTracer::start(std::uint32_t x, std::uint32_t y, PathSamples& samples, PathStart& start) const
{
    XyzTransfer::sampleWavelengths(samples.next(), start.wavelengths.nm, shading::spectralSamples);
    XyzTransfer::binsOf(start.wavelengths.nm, shading::spectralSamples, start.bins);
    start.ray = context.camera.ray(cameraSample(x, y, samples));
}

void PathTracer::start(const std::uint32_t x[startedTogether], const std::uint32_t y[startedTogether],
                       PathSamples samples[startedTogether], PathStart starts[startedTogether]) const
{
    static_assert(startedTogether == 4, "PathSamples::takeTogether draws for four paths");
    // The wavelengths' number, then the camera's.
    float numbers[1 + cameraNumbers][startedTogether];
    // Indexed by number first and path second. If the joint draw is refused, each path takes its
    // own numbers in the same order.
    const bool drawn = PathSamples::takeTogether(samples, 1 + cameraNumbers, numbers);
    CameraSample points[startedTogether];
    for (unsigned i = 0; i < startedTogether; ++i)
    {
        float u[1 + cameraNumbers];
        if (drawn)
            for (unsigned d = 0; d <= cameraNumbers; ++d)
                u[d] = numbers[d][i];
        else
            samples[i].take(u, 1 + cameraNumbers);
        XyzTransfer::sampleWavelengths(u[0], starts[i].wavelengths.nm, shading::spectralSamples);
        XyzTransfer::binsOf(starts[i].wavelengths.nm, shading::spectralSamples, starts[i].bins);
        // u + 1 steps over the number used for the wavelengths.
        points[i] = cameraSample(x[i], y[i], u + 1);
    }
    // Each ray is a member of its start, so the four do not lie next to each other; pointers let
    // the camera write them in place.
    CameraRay* const rays[startedTogether] = {&starts[0].ray, &starts[1].ray, &starts[2].ray, &starts[3].ray};
    context.camera.rays(points, rays);
}

// Finds the first surfaces of many paths, one group of rays at a time. For an invalid ray the
// entry in `hits` is left unwritten, which does no harm as traceFrom returns before it looks at
// the hit.
void PathTracer::firstHits(const PathStart* starts, unsigned count, SceneHit* hits) const
{
    TraversalRay rays[WideBvh::width];
    unsigned traced[WideBvh::width];
    for (unsigned first = 0; first < count; first += WideBvh::width)
    {
        // The last group may be smaller: for a width of 4, ten starts make groups of 4, 4 and 2.
        const unsigned end = std::min(count, first + WideBvh::width);
        unsigned valid = 0;
        for (unsigned i = first; i < end; ++i)
            if (starts[i].ray.valid)
            {
                traced[valid] = i;
                rays[valid++] = primaryRay(starts[i].ray);
            }
        // Every ray of the group traced, as most are: the hits go to their places at once. Read
        // back at once from a copy just made, they waited for the copy's many small stores.
        if (valid == end - first)
        {
            context.scene.closestHits(rays, valid, hits + first);
            continue;
        }
        // Some rays were left out, so the hits come back packed together and `traced` tells where
        // each belongs.
        SceneHit found[WideBvh::width];
        context.scene.closestHits(rays, valid, found);
        for (unsigned k = 0; k < valid; ++k)
            hits[traced[k]] = found[k];
    }
}

// Walks one path to its end. A given firstHit must be the closest hit of this start's own ray,
// because it replaces the first search. An invalid camera ray leaves the film sample untouched.
void PathTracer::traceFrom(const PathStart& start, PathSamples& samples, FilmSample& film,
                           const SceneHit* firstHit) const
{
    const CameraRay& cameraRay = start.ray;
    if (!cameraRay.valid)
        return;
    Path path(film, start.bins);
    path.wavelengths = start.wavelengths;
    path.time = cameraRay.time;
    // A white filter would leave the throughput at 1, so the conversion to a spectrum is skipped.
    if (cameraRay.filter.x != 1.0f || cameraRay.filter.y != 1.0f || cameraRay.filter.z != 1.0f)
        path.throughput = context.shading.spectra().of(cameraRay.filter, path.wavelengths);
    TraversalRay ray = primaryRay(cameraRay);
    const PathTraceBatch& batch = context.batch;
    const float epsilon = std::max(batch.screen.rayEpsilon, 1e-5f);
    bool covered = false;
    const LayerPasses layerPasses(context);
    LayerSample layerSample;
    // A scene with no emitter and a sky met only by the paths that escape: the vertices pass
    // over the numbers light sampling would take.
    const bool lightsToSample = !context.emitters.isEmpty() || sampledDirectly(context.environment);

    // Surfaces passed through use up segments as well, although they do not count as events.
    for (int segment = 0; segment < maxSegments; ++segment)
    {
        const SceneHit hit = segment == 0 && firstHit != nullptr ? *firstHit : context.scene.closestHit(ray);
        if (path.inMedium())
        {
            // Comes before the test for a miss, because a path may scatter inside a medium with no
            // surface ahead; the stretch is then as long as the ray.
            const MediumEvent event = crossMedium(path, ray, hit.isHit() ? hit.where.t : ray.tMax, samples);
            if (event == MediumEvent::Ended)
                break;
            if (event == MediumEvent::Scattered)
                continue;
        }
        if (!hit.isHit())
        {
            gatherMiss(path, ray.direction);
            break;
        }
        const shading::SurfaceHit surface = shading::SurfaceHit::of(context.scene, hit, ray.direction, path.wavelengths);
        const shading::Visibility visibility = context.shading.visibility(surface);
        // An object that exists only in part is met by that share of the rays.
        const bool absent = samples.next() >= visibility.general;
        // What the camera sees directly must be visible to it and on the active layer. After the
        // first event it is enough that the object is in the scene, so objects on other layers
        // still reflect and light.
        const bool hidden = absent || (path.cameraChain ? !visibility.camera || !onActiveLayer(hit) : !inScene(hit));
        // Only the first surface hidden by its layer alone, not by absence or by camera
        // visibility, feeds the layer passes; `met` keeps later ones out. The sample is stored
        // after the loop.
        if (hidden && !absent && path.cameraChain && visibility.camera && !layerSample.met && layerPasses.wanted())
            layerSample = layerPasses.at(surface, path.time, samples);
        // Goes on in the same direction from just behind the surface. Throughput, counters and
        // flags stay as they are, so the next surface is met as if this one were not there.
        auto passThrough = [&] {
            ray.origin = offsetAlong(surface.position, surface.geometricNormal, ray.direction, epsilon);
            ray.tMin = 0.0f;
        };
        if (hidden)
        {
            passThrough();
            continue;
        }
        // Built in place rather than default-built and copied over: a closure is large.
        shading::SurfaceClosure closure = closureAt(surface, visibility);
        // Only after a diffuse bounce, where a sharp lobe would produce caustics; surfaces seen
        // directly or in a mirror keep their roughness.
        if (path.diffuseEvents > 0)
            blurCaustics(closure, batch.causticBlur);
        const float opacity = std::min(1.0f, std::max(0.0f, closure.opacity));
        // Opacity is decided by chance: at 0.3, three paths in ten stop here. An opaque surface
        // and a portal draw no number for this.
        if (closure.portal || (opacity < 1.0f && samples.next() >= opacity))
        {
            passThrough();
            continue;
        }
        if (path.cameraChain && !covered)
        {
            // Set once, by the first surface that is neither hidden nor passed through, so
            // whatever stands behind it cannot change the alpha.
            covered = true;
            path.film.alpha = closure.matte ? 0.0f : 1.0f;
        }
        if (closure.matte && path.cameraChain)
        {
            // A matte surface shows what lies behind it as the background would.
            gatherMiss(path, ray.direction);
            break;
        }
        // Before the gatherOnly test, since a path on its last bounce is still owed the light this
        // surface emits.
        gatherEmission(path, closure, hit.materialSlot);
        if (path.gatherOnly)
            break;

        const Float3 wo = negate(ray.direction);
        const bool diffuseVertex = diffuseLike(closure);
        // record reads these slots, so they must be set before the lights are sampled.
        if (path.cameraChain)
            classifyClosure(closure, path.directSlot, path.indirectSlot);
        if (!onlyDelta(closure) && lightAllowed(path, diffuseVertex))
        {
            if (lightsToSample)
            {
                const ScatteringVertex vertex = ScatteringVertex::onSurface(surface, closure);
                sampleEmitters(path, vertex, wo, samples);
                sampleEnvironment(path, vertex, wo, samples);
            }
            else
                samples.skip(emitterNumbers + environmentNumbers);
        }
        float numbers[3];
        samples.take(numbers, 3);
        const Float3 u{numbers[0], numbers[1], numbers[2]};
        // The weight is applied to the throughput as it stands; an invalid sample or a black
        // weight means the light was absorbed.
        const shading::ClosureSample scattered = closure.sample(wo, u);
        if (!scattered.valid() || scattered.weight.isBlack())
            break;
        const Float3 direction = scattered.direction;
        const Bounce bounce = bounceAllowed(path, scattered.flags);
        if (bounce == Bounce::Stop)
            break;
        // Replaces the slots guessed from the closure with those of the lobe drawn. This has to
        // happen while cameraChain is still true, and later events leave the slots alone.
        if (path.cameraChain)
            classify(scattered.flags, path.directSlot, path.indirectSlot);
        path.gatherOnly = bounce == Bounce::Last;
        path.throughput = path.throughput * scattered.weight;
        // Decides at the next surface or miss whether light is taken in full or was already
        // covered by light sampling.
        path.lastDelta = (scattered.flags & shading::lobeFlag::delta) != 0;
        path.lastPdf = scattered.pdf;
        path.cameraChain = false;
        // Uses the lastDelta set just above; one bounce that is not sharp ends the clear chain for
        // good.
        path.clearChain = path.clearChain && path.lastDelta;
        ++path.events;
        if (scattered.flags & shading::lobeFlag::transmission)
        {
            // The stack is created at the first transmission, so paths that only reflect do
            // without one.
            if (!path.media)
                path.media.emplace();
            crossMedia(*path.media, closure.medium, surface);
        }
        if (!survives(path, samples))
            break;
        // The offset follows the new direction, so a transmitted ray starts below the surface and
        // a reflected one above it.
        ray.origin = offsetAlong(surface.position, surface.geometricNormal, direction, epsilon);
        ray.direction = direction;
        ray.tMin = 0.0f;
        ray.tMax = 3.0e38f;
    }
    // Reached however the loop ends; a sample that met no hidden layer surface is passed on just
    // the same.
    layerPasses.record(layerSample, path.wavelengths, path.film);
}

} // namespace cudaStandIn
