/*
 * Measures, for one camera sample, what the active render layer's objects do to a surface outside
 * that layer, and writes it to the film. Control starts in at(), which draws one light, walks a
 * shadow ray towards it and then, if the pass mask asks, follows one scattered path;
 * recordPasses() later turns the result into XYZ. The random numbers come from one shared
 * PathSamples, so the order of the draws is part of the result. A LayerSample starts with nothing
 * shadowed and nothing reflected, and each step that finds no light or no blocker leaves it that
 * way.
 */
#include "cuda/standin/kernels/LayerPasses.h"

#include <algorithm>
#include <cmath>

#include "contract/GeoMath.h"

namespace cudaStandIn {

namespace layerPassesDetail {

using namespace geomath;
using shading::Spectrum;

constexpr float pi = 3.14159265358979f;
// Kept finite, below the largest float of about 3.4e38, so that reach minus the distance travelled
// stays an ordinary number.
constexpr float unbounded = 3.0e38f;
// The walk counts from 0 up to and including this, so it looks at 17 hits at the most; blockers
// beyond them take nothing from the light.
constexpr int maxShadowCrossings = 16;
// Scattering events followed from the active layer's object on; light it passes on after more
// bounces than that is left out of the reflection pass.
constexpr int maxLayerBounces = 4;
constexpr std::uint32_t reflectionsBit = 4096;

// NaN becomes 0, because std::max keeps its first argument when the comparison fails.
float clamp01(float value) { return std::min(1.0f, std::max(0.0f, value)); }

// A cosine-distributed direction around a unit normal.
Float3 cosineDirection(const Float3& n, float u1, float u2)
{
    // The helper axis is never parallel to n: y is taken only when n.x is clearly not zero, and x
    // only when n.x is small. Otherwise the cross product could vanish and normalize would have no
    // direction to give.
    const Float3 t = normalize(cross(std::fabs(n.x) > 0.1f ? Float3{0, 1, 0} : Float3{1, 0, 0}, n));
    const Float3 b = cross(n, t);
    // The square root spreads points evenly over the unit disc, and lifting them to the hemisphere
    // gives the cosine density. For u1 = 0.25, r is 0.5 and z about 0.866.
    const float r = std::sqrt(u1), phi = 2.0f * pi * u2;
    const float z = std::sqrt(std::max(0.0f, 1.0f - r * r));
    return add(add(scale(t, r * std::cos(phi)), scale(b, r * std::sin(phi))), scale(n, z));
}

} // namespace layerPassesDetail

using namespace layerPassesDetail;

bool LayerPasses::wanted() const
{
    return layer.recordsLayerPasses() && (context.batch.passMask & (shadowBits | reflectionsBit)) != 0;
}

LayerSample LayerPasses::at(const shading::SurfaceHit& surface, float time, PathSamples& samples) const
{
    LayerSample sample;
    sample.met = true;
    const Light light = sampleLight(surface, time, samples);
    // Reach 0 leaves both let-through shares at 1, so a surface that the drawn light cannot reach
    // counts as unshadowed.
    if (light.reach > 0.0f)
    {
        const Float3 origin = pathTracerDetail::offsetAlong(surface.position, surface.geometricNormal, light.direction,
                                                            context.batch.screen.rayEpsilon);
        shadowsAlong(origin, light, time, surface.wavelengths, sample);
    }
    if (context.batch.passMask & reflectionsBit)
        sample.reflected = reflectedFromLayer(surface, time, samples);
    return sample;
}

// One light for the shadow: a point of the emitters (chosen by power) or a direction of the
// environment (by its table or sun, else cosine-distributed), each half the time when both
// light the scene.
LayerPasses::Light LayerPasses::sampleLight(const shading::SurfaceHit& surface, float time,
                                            PathSamples& samples) const
{
    // All five numbers are drawn before any branch, so the reflection path starts at the same
    // place in the sequence whichever light is chosen.
    const float choice = samples.next();
    const float u1 = samples.next(), u2 = samples.next(), u3 = samples.next(), u4 = samples.next();
    const bool emitters = !context.emitters.isEmpty();
    const EnvironmentLight& environment = context.environment;
    Light light;
    if (emitters && (environment.isBlack() || choice < 0.5f))
    {
        const EmitterPoint point = context.emitters.sample(u1, u2, u3, u4, time);
        const Float3 towards = sub(point.position, surface.position);
        const float distance = length(towards);
        // Written as a negated comparison so that a NaN distance is turned away along with zero,
        // before the division.
        if (!point.valid() || !(distance > 0.0f))
            return light;
        light.direction = scale(towards, 1.0f / distance);
        light.reach = dot(light.direction, surface.geometricNormal) > 0.0f ? distance : 0.0f;
        return light;
    }
    if (environment.isBlack())
        return light;
    if (environment.isDaylight() || environment.hasTable())
    {
        const EnvironmentSample sampled = environment.sample(u1, u2, u3);
        // A direction without density or below the surface's horizon falls through to the
        // cosine-distributed one, so an environment that is not black always yields a light.
        if (sampled.pdf > 0.0f && dot(sampled.direction, surface.geometricNormal) > 0.0f)
        {
            light.direction = sampled.direction;
            light.reach = unbounded;
            return light;
        }
    }
    light.direction = cosineDirection(surface.geometricNormal, u1, u2);
    light.reach = unbounded;
    return light;
}

// Only the active layer's objects count: the pass shows what they add to the shadows there.
void LayerPasses::shadowsAlong(const Float3& origin, const Light& light, float time,
                               const shading::Wavelengths& wavelengths, LayerSample& sample) const
{
    // The floor keeps each step past a hit above zero even when the scene's ray epsilon is 0;
    // without it the walk could meet the same surface again.
    const float epsilon = std::max(context.batch.screen.rayEpsilon, 1e-5f);
    // A sampled emitter lies at the reach: it does not shadow itself.
    const float reach = light.reach >= unbounded ? unbounded : light.reach * 0.999f - epsilon;
    TraversalRay ray;
    ray.origin = origin;
    ray.direction = light.direction;
    ray.time = time;
    float travelled = 0.0f;
    for (int crossing = 0; crossing <= maxShadowCrossings; ++crossing)
    {
        ray.tMin = 0.0f;
        ray.tMax = reach - travelled;
        // Also ends the walk at once for an emitter so near that the shortened reach is not
        // positive.
        if (!(ray.tMax > 0.0f))
            return;
        const SceneHit hit = context.scene.closestHit(ray);
        if (!hit.isHit())
            return;
        // Hits on other layers are stepped over without dimming the light, but they still use up a
        // crossing.
        if (layer.isActive(hit.objectLayerSlot))
        {
            const shading::SurfaceHit blocker =
                shading::SurfaceHit::of(context.scene, hit, light.direction, wavelengths);
            const shading::Visibility visibility = context.shading.visibility(blocker);
            const float present = clamp01(visibility.general);
            if (present > 0.0f && visibility.shadow)
            {
                const shading::SurfaceClosure closure = context.shading.evaluateSurface(blocker, visibility);
                if (!closure.portal)
                {
                    // Partial presence and opacity multiply: 0.5 present with opacity 0.6 blocks
                    // 0.3, so 0.7 passes, and two such black blockers leave 0.49. Without alpha
                    // shadows only the presence counts.
                    const float opacity = present * (context.batch.alphaShadows ? clamp01(closure.opacity) : 1.0f);
                    if (closure.fakeShadows)
                        sample.colourThrough = sample.colourThrough * (Spectrum::constant(1.0f - opacity) +
                                                                       opacity * closure.shadowTransmission);
                    else
                        sample.blackThrough *= 1.0f - opacity;
                    // No later blocker can lower a black share of 0. Tinted light alone never ends
                    // the walk.
                    if (!(sample.blackThrough > 0.0f))
                        return;
                }
            }
        }
        // The hit distance is measured from the moved origin, so the origin and the travelled
        // length must advance by the same step for tMax to keep marking the same end point.
        const float step = hit.where.t + epsilon;
        travelled += step;
        ray.origin = add(ray.origin, scale(light.direction, step));
    }
}

// A path that scatters off the surface and goes on only when it meets the active layer, by the
// surfaces' own sampling from there; what it then meets, emitters or the environment, is light
// the active layer sends by way of the surface.
Spectrum LayerPasses::reflectedFromLayer(const shading::SurfaceHit& surface, float time, PathSamples& samples) const
{
    const shading::SurfaceClosure closure = context.shading.evaluateSurface(surface);
    Float3 wo = scale(surface.rayDirection, -1.0f);
    const float epsilon = context.batch.screen.rayEpsilon;
    Spectrum throughput = Spectrum::constant(1.0f), gathered;
    shading::ClosureSample scattered = closure.sample(wo, {samples.next(), samples.next(), samples.next()});
    Float3 position = surface.position, normal = surface.geometricNormal;
    // Bounce 0 is the ray from the surface to the active layer; bounces 1 to 4 leave the objects
    // met after it.
    for (int bounce = 0; bounce <= maxLayerBounces; ++bounce)
    {
        if (!scattered.valid() || scattered.weight.isBlack())
            break;
        throughput = throughput * scattered.weight;
        TraversalRay ray;
        ray.origin = pathTracerDetail::offsetAlong(position, normal, scattered.direction, epsilon);
        ray.direction = scattered.direction;
        ray.time = time;
        const SceneHit hit = context.scene.closestHit(ray);
        if (!hit.isHit())
        {
            // A miss on bounce 0 is the environment lighting the surface directly, which owes
            // nothing to the active layer. Later misses take sky and sun in full, since this path
            // does no light sampling that could count them twice.
            if (bounce > 0)
            {
                const shading::ColourSpectra& spectra = context.shading.spectra();
                gathered = gathered + throughput * (spectra.of(context.environment.skyRadiance(ray.direction),
                                                               surface.wavelengths) +
                                                    spectra.of(context.environment.sunRadiance(ray.direction),
                                                               surface.wavelengths));
            }
            break;
        }
        // Only the first hit must be on the active layer; after that the path may scatter off
        // objects of any layer.
        if (bounce == 0 && !layer.isActive(hit.objectLayerSlot))
            break;
        const shading::SurfaceHit here = shading::SurfaceHit::of(context.scene, hit, ray.direction, surface.wavelengths);
        const shading::SurfaceClosure met = context.shading.evaluateSurface(here);
        if (!met.emission.radiance.isBlack())
            gathered = gathered +
                       context.emitters.radianceScale(hit.materialSlot) * (throughput * met.emission.radiance);
        wo = scale(ray.direction, -1.0f);
        scattered = met.sample(wo, {samples.next(), samples.next(), samples.next()});
        position = here.position;
        normal = here.geometricNormal;
    }
    return gathered;
}

void LayerPasses::recordPasses(const LayerSample& sample, const shading::Wavelengths& wavelengths,
                               FilmSample& film) const
{
    const std::uint32_t mask = context.batch.passMask;
    float xyz[3];
    if (mask & shadowBits)
    {
        // Samples that met no such surface still add plain white here, so a pixel's average is not
        // darkened by them.
        const Spectrum white = context.shading.spectra().of(Float3{1.0f, 1.0f, 1.0f}, wavelengths);
        context.transfer.toXyz((white * sample.colourThrough).values(), wavelengths.nm, shading::spectralSamples, xyz);
        film.add(passSlot::layerShadows, xyz);
        if (sample.met)
        {
            float through = sample.blackThrough;
            // With both shadow passes wanted, one alpha has to cover both: a black share of 0.5
            // and a mean colour of 0.4 let 0.2 through, giving alpha 0.8.
            if ((mask & shadowBits) == shadowBits)
                through *= clamp01(sample.colourThrough.average());
            film.layerShadowAlpha = 1.0f - clamp01(through);
        }
    }
    if (sample.met && (mask & reflectionsBit) && !sample.reflected.isBlack())
    {
        context.transfer.toXyz(sample.reflected.values(), wavelengths.nm, shading::spectralSamples, xyz);
        film.add(passSlot::layerReflections, xyz);
    }
}

} // namespace cudaStandIn
