#include "cuda/standin/kernels/ShadingInterface.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/Bsdf.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/KernelFormats.h"

namespace cudaStandIn {
namespace shading {

using namespace geomath;

namespace {

constexpr float shortestNm = 380.0f;
constexpr float longestNm = 830.0f;

Float3 toLocal(const SurfaceClosure& c, const Float3& d)
{
    return {dot(d, c.tangent), dot(d, c.bitangent), dot(d, c.normal)};
}

Float3 toWorld(const SurfaceClosure& c, const Float3& d)
{
    return add(add(scale(c.tangent, d.x), scale(c.bitangent, d.y)), scale(c.normal, d.z));
}

// Any unit vector perpendicular to n.
Float3 perpendicular(const Float3& n)
{
    const Float3 other = std::fabs(n.x) < 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0};
    return normalize(cross(other, n));
}

bool isUnitish(const Float3& v)
{
    const float l = dot(v, v);
    return std::isfinite(l) && l > 1e-12f;
}

// An interpolated normal leans away from the face it lies on. Where it leans so far that the
// viewer's mirror direction lies below the surface (at the outline of a smooth mesh, where the
// viewer may even be below the shading normal), the lobes would send most of their light into
// the surface, where it is lost: the normal is bent toward the geometric one until that mirror
// direction just clears the surface, by at most as steep as the viewer's own elevation.
Float3 bentToClearTheSurface(const Float3& normal, const Float3& geometricNormal, const Float3& outgoing)
{
    const float elevation = dot(outgoing, geometricNormal);
    if (!(elevation > 0.0f))
        return normal;
    const float clearance = std::min(0.9f * elevation, 0.01f);
    const Float3 mirror = sub(scale(normal, 2.0f * dot(normal, outgoing)), outgoing);
    if (dot(mirror, geometricNormal) >= clearance)
        return normal;
    // The mirror direction that just clears the surface keeps the old one's heading along it,
    // or, for a mirror straight down, the viewer's opposite heading.
    Float3 heading = sub(mirror, scale(geometricNormal, dot(mirror, geometricNormal)));
    if (!isUnitish(heading) || dot(heading, heading) < 1e-12f)
        heading = sub(scale(geometricNormal, elevation), outgoing);
    if (!isUnitish(heading) || dot(heading, heading) < 1e-12f)
        return geometricNormal;
    const Float3 cleared = add(scale(geometricNormal, clearance),
                               scale(normalize(heading), std::sqrt(1.0f - clearance * clearance)));
    // The half vector mirrors the viewer into exactly that direction.
    const Float3 half = add(outgoing, cleared);
    return isUnitish(half) ? normalize(half) : geometricNormal;
}

// Directions below the geometric surface would leak light through it when the shading normal
// leans away: a reflection must stay on wo's side, a transmission must cross.
bool consistentSides(const SurfaceClosure& c, const Float3& wi, const Float3& wo, bool transmission)
{
    const float a = dot(wi, c.geometricNormal), b = dot(wo, c.geometricNormal);
    return transmission ? a * b < 0.0f : a * b > 0.0f;
}

} // namespace

Wavelengths Wavelengths::sample(float u)
{
    Wavelengths w;
    for (int i = 0; i < spectralSamples; ++i)
    {
        float t = u + float(i) / float(spectralSamples);
        t -= std::floor(t);
        w.nm[i] = shortestNm + t * (longestNm - shortestNm);
    }
    return w;
}

ColourSpectra::ColourSpectra(const BlockContext& block)
{
    complete = true;
    for (int c = 0; c < kernelFormats::reflectanceCurveCount; ++c)
    {
        std::size_t bytes = 0;
        const unsigned char* global = block.global(kernelGlobal::reflectanceCurves[c], &bytes);
        curves[c] = global != nullptr && bytes >= kernelFormats::reflectanceTableBytes
                        ? reinterpret_cast<const float*>(global)
                        : nullptr;
        complete = complete && curves[c] != nullptr;
    }
    // Tables that "init2" has not filled yet are all zero: white must reflect.
    if (complete && kernelFormats::reflectanceAt(curves[kernelFormats::WhiteCurve], 550.0f) <= 0.0f)
        complete = false;
}

float ColourSpectra::reflectance(const Float3& rgb, float wavelengthNm) const
{
    const float colour[3] = {rgb.x, rgb.y, rgb.z};
    if (complete)
        return std::max(0.0f, kernelFormats::rgbReflectance(curves, colour, wavelengthNm));
    if (wavelengthNm >= 600.0f)
        return colour[0];
    return wavelengthNm >= 500.0f ? colour[1] : colour[2];
}

Spectrum ColourSpectra::ofColour(const Float3& rgb, const Wavelengths& wavelengths) const
{
    Spectrum s;
    if (!complete)
    {
        for (int i = 0; i < spectralSamples; ++i)
            s[i] = reflectance(rgb, wavelengths.nm[i]);
        return s;
    }
    // The colour picks the curves once for all the wavelengths, which then read them together.
    const float colour[3] = {rgb.x, rgb.y, rgb.z};
    const kernelFormats::SmitsTerms terms = kernelFormats::smitsTerms(colour);
    const kernelFormats::ReflectancePosition at[spectralSamples] = {
        kernelFormats::reflectancePosition(wavelengths.nm[0]), kernelFormats::reflectancePosition(wavelengths.nm[1]),
        kernelFormats::reflectancePosition(wavelengths.nm[2]), kernelFormats::reflectancePosition(wavelengths.nm[3])};
    // max(0, NaN) is 0, as std::max(0.0f, NaN) gives it.
    s.lanes = _mm_max_ps(kernelFormats::rgbReflectances(curves, terms, at), _mm_setzero_ps());
    return s;
}

SurfaceHit SurfaceHit::of(const DeviceScene& scene, const SceneHit& hit, const Float3& rayDirection,
                          const Wavelengths& wavelengths)
{
    SurfaceHit s;
    s.position = hit.position;
    s.objectPosition = scene.objectPosition(hit);
    s.rayDirection = normalize(rayDirection);
    s.geometricNormal = normalize(hit.geometricNormal);
    s.shadingNormal = isUnitish(hit.vertexNormal) ? normalize(hit.vertexNormal) : s.geometricNormal;
    s.tangent = hit.tangent;
    s.backface = dot(s.geometricNormal, s.rayDirection) > 0.0f;
    if (s.backface)
        s.geometricNormal = scale(s.geometricNormal, -1.0f);
    if (dot(s.shadingNormal, s.geometricNormal) < 0.0f)
        s.shadingNormal = scale(s.shadingNormal, -1.0f);
    s.uvw[0] = {hit.uv.x, hit.uv.y, 0.0f};
    // Most scenes have no extra sets: every hit would ask for them only to be given zeros.
    if (scene.hasExtraUvSets())
        for (int set = 1; set < 3; ++set)
        {
            const Float2 uv = scene.uvSet(hit, set);
            s.uvw[set] = {uv.x, uv.y, 0.0f};
        }
    const std::uint32_t material = scene.materialEntry(hit.materialSlot);
    const std::uint32_t layer = scene.objectLayerEntry(hit.objectLayerSlot);
    s.materialEntry = material < noEntry ? std::uint16_t(material) : noEntry;
    s.objectLayerEntry = layer < noEntry ? std::uint16_t(layer) : noEntry;
    s.materialSlot = hit.materialSlot;
    s.objectLayerSlot = hit.objectLayerSlot;
    s.instance = hit.where.instance;
    s.time = hit.time;
    s.wavelengths = wavelengths;
    return s;
}

TexturePoint SurfaceHit::texturePoint() const
{
    TexturePoint point;
    placeTexturePoint(point);
    return point;
}

SurfaceClosure SurfaceClosure::at(const SurfaceHit& hit)
{
    SurfaceClosure c;
    c.geometricNormal = hit.geometricNormal;
    c.outgoing = isUnitish(hit.rayDirection) ? scale(normalize(hit.rayDirection), -1.0f) : Float3{0, 0, 0};
    c.normal = bentToClearTheSurface(hit.shadingNormal, c.geometricNormal, c.outgoing);
    c.tangent = isUnitish(hit.tangent) && std::fabs(dot(hit.tangent, c.normal)) < 0.999f
                    ? normalize(sub(hit.tangent, scale(c.normal, dot(hit.tangent, c.normal))))
                    : perpendicular(c.normal);
    c.bitangent = cross(c.normal, c.tangent);
    c.wavelengths = hit.wavelengths;
    return c;
}

void SurfaceClosure::orient(const Float3& shadingNormal)
{
    if (!isUnitish(shadingNormal))
        return;
    normal = bentToClearTheSurface(normalize(shadingNormal), geometricNormal, outgoing);
    const Float3 along = sub(tangent, scale(normal, dot(tangent, normal)));
    tangent = isUnitish(along) && dot(along, along) > 1e-6f ? normalize(along) : perpendicular(normal);
    bitangent = cross(normal, tangent);
}

SurfaceClosure SurfaceClosure::diffuse(const SurfaceHit& hit, const Spectrum& albedo)
{
    SurfaceClosure c = at(hit);
    Lobe lobe;
    lobe.kind = Lobe::Kind::Diffuse;
    lobe.weight = albedo;
    c.addLobe(lobe);
    return c;
}

void SurfaceClosure::addLobe(const Lobe& lobe)
{
    if (count == maxLobes)
        return;
    new (&lobes[count].lobe) Lobe(lobe);
    ++count;
    normaliseSelection();
}

void SurfaceClosure::addLobe(const Lobe& from, const Spectrum& weight, const Spectrum& transmission, float selection)
{
    if (count == maxLobes)
        return;
    Lobe* lobe = new (&lobes[count].lobe) Lobe(from);
    lobe->weight = weight;
    lobe->transmission = transmission;
    lobe->selection = selection;
    ++count;
    normaliseSelection();
}

void SurfaceClosure::normaliseSelection()
{
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += std::max(0.0f, lobes[i].lobe.selection);
    for (int i = 0; i < count; ++i)
    {
        float& selection = lobes[i].lobe.selection;
        selection = total > 0.0f ? std::max(0.0f, selection) / total : 1.0f / float(count);
    }
}

ClosureEval SurfaceClosure::eval(const Float3& wi, const Float3& wo) const
{
    const bool transmission = dot(wi, geometricNormal) * dot(wo, geometricNormal) < 0.0f;
    if (!consistentSides(*this, wi, wo, transmission))
        return ClosureEval{};
    return evalLocal(wi, toLocal(*this, wo), transmission);
}

ClosureEval SurfaceClosure::evalLocal(const Float3& wi, Float3 lo, bool transmission) const
{
    ClosureEval result;
    // The frame faces the viewer so that every lobe sees wo on +z.
    Float3 li = toLocal(*this, wi);
    if (lo.z < 0.0f)
    {
        li.z = -li.z;
        lo.z = -lo.z;
    }
    // Shading and geometric normals must agree on whether wi reflects or transmits.
    if ((li.z < 0.0f) != transmission)
        return result;
    for (int i = 0; i < count; ++i)
    {
        const LobeEval e = evalLobe(lobes[i].lobe, li, lo, &wavelengths);
        result.value = result.value + e.value;
        result.pdf += lobes[i].lobe.selection * e.pdf;
    }
    return result;
}

float SurfaceClosure::pdf(const Float3& wi, const Float3& wo) const
{
    return eval(wi, wo).pdf;
}

ClosureSample SurfaceClosure::sample(const Float3& wo, const Float3& u) const
{
    ClosureSample result;
    if (count == 0)
        return result;
    // Pick a lobe and reuse the rest of u.x for it.
    int chosen = count - 1;
    float start = 0.0f;
    for (int i = 0; i < count; ++i)
        if (u.x < start + lobes[i].lobe.selection || i == count - 1)
        {
            chosen = i;
            break;
        }
        else
            start += lobes[i].lobe.selection;
    const float selection = lobes[chosen].lobe.selection;
    if (!(selection > 0.0f))
        return result;
    const float reused = std::min(0.99999994f, std::max(0.0f, (u.x - start) / selection));

    const Float3 woLocal = toLocal(*this, wo);
    Float3 lo = woLocal;
    const bool flipped = lo.z < 0.0f;
    if (flipped)
        lo.z = -lo.z;
    const LobeSample s = sampleLobe(lobes[chosen].lobe, lo, u.y, u.z, reused, &wavelengths);
    if (s.flags == 0)
        return result;
    Float3 li = s.direction;
    if (flipped)
        li.z = -li.z;
    const Float3 wi = normalize(toWorld(*this, li));
    const bool transmission = (s.flags & lobeFlag::transmission) != 0;
    if (!consistentSides(*this, wi, wo, transmission))
        return result;
    result.direction = wi;
    result.flags = s.flags;
    if ((s.flags & lobeFlag::delta) != 0)
    {
        result.weight = (1.0f / selection) * s.weight;
        return result;
    }
    if (count == 1 && selection == 1.0f)
    {
        // A lone lobe made the direction with its own value and pdf: the mixture is that lobe,
        // and only the sides' check of evalLocal is left to make.
        const float liZ = woLocal.z < 0.0f ? -dot(wi, normal) : dot(wi, normal);
        if ((liZ < 0.0f) != transmission)
            return ClosureSample{};
        result.pdf = s.pdf;
        result.weight = s.weight;
        return result;
    }
    // Every smooth lobe could have made this direction: weight by the closure's whole value
    // and mixture pdf. The sides were checked above, as eval would check them.
    const ClosureEval all = evalLocal(wi, woLocal, transmission);
    if (!(all.pdf > 0.0f))
        return ClosureSample{};
    result.pdf = all.pdf;
    result.weight = (1.0f / all.pdf) * all.value;
    return result;
}

Spectrum SurfaceClosure::albedo() const
{
    Spectrum total;
    for (int i = 0; i < count; ++i)
    {
        const Lobe& lobe = lobes[i].lobe;
        total = total + lobe.weight + (lobe.kind == Lobe::Kind::Dielectric ? lobe.transmission : Spectrum{});
    }
    return total;
}

Spectrum transmittance(const MediumProperties& medium, float distance)
{
    Spectrum t;
    const Spectrum extinction = medium.extinction();
    for (int i = 0; i < spectralSamples; ++i)
        t[i] = std::exp(-std::max(0.0f, extinction[i]) * std::max(0.0f, distance));
    return t;
}

MediumStep sampleMediumStep(const MediumProperties& medium, float maxDistance, float u1, float u2)
{
    MediumStep step;
    step.distance = maxDistance;
    const Spectrum extinction = medium.extinction();
    const int channel = std::min(spectralSamples - 1, std::max(0, int(u1 * float(spectralSamples))));
    const float sigma = extinction[channel];
    float distance = INFINITY;
    if (sigma > 0.0f)
        distance = -std::log(std::max(1e-30f, 1.0f - u2)) / sigma;
    if (distance < maxDistance)
    {
        const Spectrum t = transmittance(medium, distance);
        float pdf = 0.0f;
        for (int i = 0; i < spectralSamples; ++i)
            pdf += extinction[i] * t[i];
        pdf /= float(spectralSamples);
        if (!(pdf > 0.0f))
            return MediumStep{};
        step.scattered = true;
        step.distance = distance;
        step.weight = (1.0f / pdf) * (medium.scattering * t);
        return step;
    }
    const Spectrum t = transmittance(medium, maxDistance);
    const float passing = t.average();
    if (passing > 0.0f)
        step.weight = (1.0f / passing) * t;
    return step;
}

float phaseFunction(float g, const Float3& wo, const Float3& wi)
{
    // wo points back along the incoming ray: forward scattering has wi = -wo.
    const float cosTheta = -dot(wo, wi);
    const float denominator = 1.0f + g * g - 2.0f * g * cosTheta;
    return (1.0f - g * g) / (4.0f * pi * denominator * std::sqrt(std::max(denominator, 1e-12f)));
}

Float3 samplePhaseFunction(float g, const Float3& wo, float u1, float u2, float& pdf)
{
    float cosTheta;
    if (std::fabs(g) < 1e-3f)
        cosTheta = 1.0f - 2.0f * u1;
    else
    {
        const float square = (1.0f - g * g) / (1.0f - g + 2.0f * g * u1);
        cosTheta = (1.0f + g * g - square * square) / (2.0f * g);
    }
    cosTheta = std::min(1.0f, std::max(-1.0f, cosTheta));
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = 2.0f * pi * u2;
    const Float3 forward = scale(wo, -1.0f);
    const Float3 t = perpendicular(forward);
    const Float3 b = cross(forward, t);
    const Float3 wi = normalize(
        add(add(scale(t, sinTheta * std::cos(phi)), scale(b, sinTheta * std::sin(phi))), scale(forward, cosTheta)));
    pdf = phaseFunction(g, wo, wi);
    return wi;
}

} // namespace shading
} // namespace cudaStandIn
