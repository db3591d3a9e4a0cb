/*
 * Evaluates and samples the scattering lobes of a surface, in a local frame whose z axis is the
 * normal. evalLobe gives the value (with the cosine of wi already in it) and the density for a
 * given pair of directions; sampleLobe picks wi for a given wo. Samplers of lobes with a finite
 * density draw a direction, then ask the matching evaluator about it and return value over density
 * as the weight, so the two must keep to the same conventions. Mirror-like lobes exist in the
 * samplers only. Nothing here keeps state between calls.
 */
#include "cuda/standin/kernels/Bsdf.h"

#include <algorithm>
#include <cmath>

namespace cudaStandIn {
namespace shading {

namespace {

// Below this roughness a microfacet or dielectric lobe counts as perfectly smooth: its evaluator
// returns nothing and its sampler returns a delta direction. Both sides must test the same limit,
// or a lobe would be counted twice or not at all.
constexpr float smoothestAlpha = 1e-3f;

// Cosine of the azimuth between two directions, from their projections onto the surface plane.
float cosPhiDifference(const Float3& a, const Float3& b)
{
    const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
    // A direction along the normal has no azimuth; 0 drops the azimuth term of evalDiffuse instead
    // of dividing by almost nothing. The negated comparisons also catch NaN.
    if (!(la > 1e-6f) || !(lb > 1e-6f))
        return 0.0f;
    return (a.x * b.x + a.y * b.y) / (la * lb);
}

LobeEval evalDiffuse(const Lobe& lobe, const Float3& wi, const Float3& wo)
{
    LobeEval result;
    if (wi.z <= 0.0f || wo.z <= 0.0f)
        return result;
    // The density is that of cosineHemisphere, whatever the roughness: the shape factor below
    // changes the value only, so it ends up in the sample's weight.
    result.pdf = wi.z / pi;
    float shape = 1.0f;
    if (lobe.roughness > 0.0f)
    {
        // Oren-Nayar: A + B max(0, cos Δφ) sin α tan β, with α, β the larger and smaller angle.
        const float s2 = lobe.roughness * lobe.roughness;
        // For a roughness of 0.5, s2 is 0.25, which gives a = 1 - 0.125 / 0.58 = 0.784 and b =
        // 0.1125 / 0.34 = 0.331.
        const float a = 1.0f - 0.5f * s2 / (s2 + 0.33f), b = 0.45f * s2 / (s2 + 0.09f);
        const float sinI = std::sqrt(std::max(0.0f, 1.0f - wi.z * wi.z));
        const float sinO = std::sqrt(std::max(0.0f, 1.0f - wo.z * wo.z));
        // The smaller cosine belongs to the larger angle. The tangent is taken of the other
        // direction, so its division is by the larger of the two cosines.
        const float sinAlpha = wi.z < wo.z ? sinI : sinO;
        const float tanBeta = wi.z < wo.z ? sinO / wo.z : sinI / wi.z;
        shape = a + b * std::max(0.0f, cosPhiDifference(wi, wo)) * sinAlpha * tanBeta;
    }
    result.value = (result.pdf * shape) * lobe.weight;
    return result;
}

// Diffuse light through the surface: wi must lie below it and wo above. The density is the cosine
// one mirrored, matching the flipped direction of sampleDiffuseLike.
LobeEval evalTransmissive(const Lobe& lobe, const Float3& wi, const Float3& wo)
{
    LobeEval result;
    if (wi.z >= 0.0f || wo.z <= 0.0f)
        return result;
    result.pdf = -wi.z / pi;
    result.value = result.pdf * lobe.weight;
    return result;
}

float schlickWeight(float c)
{
    const float m = 1.0f - 0.5f * c;
    return 1.0f - m * m * m * m * m;
}

LobeEval evalCoatedDiffuse(const Lobe& lobe, const Float3& wi, const Float3& wo)
{
    LobeEval result;
    if (wi.z <= 0.0f || wo.z <= 0.0f)
        return result;
    result.pdf = wi.z / pi;
    // What the coat does not reflect reaches the base. The factor is symmetric in wi and wo and
    // fades to 0 as either one nears grazing; a coatReflectance of 1 leaves no diffuse light.
    const float coupling = 28.0f / (23.0f * pi) * (1.0f - lobe.coatReflectance) * schlickWeight(wi.z) *
                           schlickWeight(wo.z);
    result.value = (coupling * wi.z) * lobe.weight;
    return result;
}

// GGX distribution and height-correlated masking-shadowing.
float ggxD(float alpha, float cosH)
{
    if (cosH <= 0.0f)
        return 0.0f;
    const float a2 = alpha * alpha;
    // At cosH = 1 this is alpha squared, so the peak is 1 / (pi alpha²): about 1.27 for an alpha
    // of 0.5, and about 318000 at smoothestAlpha.
    const float d = (a2 - 1.0f) * cosH * cosH + 1.0f;
    return a2 / (pi * d * d);
}

// Smith's auxiliary function: 0 along the normal, growing without bound towards grazing. Only the
// squared cosine is used, so the side of the surface makes no difference.
float ggxLambda(float alpha, float cosTheta)
{
    const float c2 = cosTheta * cosTheta;
    // A grazing direction gets a huge finite value, so ggxG comes out practically 0 without a
    // division by zero.
    if (!(c2 > 0.0f))
        return 1e30f;
    const float tan2 = std::max(0.0f, 1.0f - c2) / c2;
    return 0.5f * (-1.0f + std::sqrt(1.0f + alpha * alpha * tan2));
}

float ggxG(float alpha, float cosI, float cosO)
{
    return 1.0f / (1.0f + ggxLambda(alpha, cosI) + ggxLambda(alpha, cosO));
}

// Draws a half vector with density D(h) cos θh by inverting the distribution of tan² θ. With alpha
// 0.5 and u1 0.5, tan2 is 0.25 and the cosine 0.894. The floor on 1 - u1 keeps u1 = 1 finite.
Float3 sampleGgxNormal(float alpha, float u1, float u2)
{
    const float tan2 = alpha * alpha * u1 / std::max(1e-7f, 1.0f - u1);
    const float cosTheta = 1.0f / std::sqrt(1.0f + tan2);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = 2.0f * pi * u2;
    return {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
}

// Mirrors w about h; w points away from the surface, and so does the result. h must have unit
// length.
Float3 reflect(const Float3& w, const Float3& h)
{
    const float d = 2.0f * (w.x * h.x + w.y * h.y + w.z * h.z);
    return {d * h.x - w.x, d * h.y - w.y, d * h.z - w.z};
}

float dot3(const Float3& a, const Float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float3 unit(const Float3& v)
{
    const float l = std::sqrt(dot3(v, v));
    // A zero vector becomes the normal, so callers get a unit vector even when two directions
    // cancel.
    return l > 0.0f ? Float3{v.x / l, v.y / l, v.z / l} : Float3{0, 0, 1};
}

// Refraction of w about h (w on h's side); false on total internal reflection.
bool refract(const Float3& w, const Float3& h, float eta, Float3& out)
{
    const float cosI = dot3(w, h);
    // Snell's law with eta as the index beyond the surface over the index on w's side. Leaving
    // glass, eta = 1/1.5 and cosI = 0.6 give 0.64 * 2.25 = 1.44: total reflection.
    const float sin2T = std::max(0.0f, 1.0f - cosI * cosI) / (eta * eta);
    if (sin2T >= 1.0f)
        return false;
    const float cosT = std::sqrt(1.0f - sin2T);
    out = unit({-w.x / eta + (cosI / eta - cosT) * h.x, -w.y / eta + (cosI / eta - cosT) * h.y,
                -w.z / eta + (cosI / eta - cosT) * h.z});
    return true;
}

// The reflectance of a microfacet lobe per wavelength at the half-vector angle.
Spectrum reflectance(const Lobe& lobe, float cosH, const Wavelengths* wavelengths)
{
    Spectrum f;
    // Interference depends on the wavelength, so without wavelengths a film is ignored and the
    // bare interface answers.
    for (int i = 0; i < spectralSamples; ++i)
        f[i] = lobe.filmThickness[i] > 0.0f && wavelengths != nullptr
                   ? thinFilmReflectance(cosH, wavelengths->nm[i], lobe.filmThickness[i], lobe.filmIor, lobe.ior[i])
                   : fresnelDielectric(cosH, lobe.ior[i]);
    return f * lobe.weight;
}

LobeEval evalMicrofacet(const Lobe& lobe, const Float3& wi, const Float3& wo, const Wavelengths* wavelengths)
{
    LobeEval result;
    if (wi.z <= 0.0f || wo.z <= 0.0f || lobe.roughness < smoothestAlpha)
        return result;
    const Float3 h = unit({wi.x + wo.x, wi.y + wo.y, wi.z + wo.z});
    const float d = ggxD(lobe.roughness, h.z);
    const float woh = dot3(wo, h);
    if (!(d > 0.0f) || !(woh > 0.0f))
        return result;
    // D(h) cos θh is the density of the half vector; dividing by 4 (wo·h) turns it into a density
    // of wi.
    result.pdf = d * h.z / (4.0f * woh);
    // The usual divisor 4 cos θi cos θo has lost its cos θi to the cosine included in the value.
    result.value = (d * ggxG(lobe.roughness, wi.z, wo.z) / (4.0f * wo.z)) * reflectance(lobe, woh, wavelengths);
    return result;
}

LobeSample sampleMicrofacet(const Lobe& lobe, const Float3& wo, float u1, float u2, const Wavelengths* wavelengths)
{
    LobeSample sample;
    if (wo.z <= 0.0f)
        return sample;
    if (lobe.roughness < smoothestAlpha)
    {
        // The only possible direction is the mirrored one. The weight is the reflectance itself
        // and no density is set, which the delta flag tells the caller.
        sample.direction = {-wo.x, -wo.y, wo.z};
        sample.weight = reflectance(lobe, wo.z, wavelengths);
        sample.flags = lobeFlag::reflection | lobeFlag::delta;
        return sample;
    }
    const Float3 h = sampleGgxNormal(lobe.roughness, u1, u2);
    sample.direction = reflect(wo, h);
    // A tilted microfacet can send the ray below the surface; that sample is lost. A normal turned
    // away from wo ends here too, since both terms of the reflected z are then negative. Only the
    // direction has been set.
    if (sample.direction.z <= 0.0f)
        return sample;
    const LobeEval e = evalMicrofacet(lobe, sample.direction, wo, wavelengths);
    if (!(e.pdf > 0.0f))
        return sample;
    sample.pdf = e.pdf;
    sample.weight = (1.0f / e.pdf) * e.value;
    sample.flags = lobeFlag::reflection | lobeFlag::glossy;
    return sample;
}

// How often a dielectric reflects rather than refracts, given the hero's Fresnel term.
float reflectionChance(const Lobe& lobe, float fresnel)
{
    // Splits in proportion to the light each way carries. With a Fresnel term of 0.04, a weight of
    // 1 and a transmission of 0.5, the chance is 0.04 / (0.04 + 0.48) = 0.077. A lobe that carries
    // nothing falls back to the Fresnel term.
    const float r = fresnel * lobe.weight.average(), t = (1.0f - fresnel) * lobe.transmission.average();
    return r + t > 0.0f ? r / (r + t) : fresnel;
}

// A film coats only the outside: seen from inside (index ratio below 1) the bare interface.
Spectrum fresnelPerWavelength(const Lobe& lobe, float cosH, const Wavelengths* wavelengths)
{
    // Without a film and with one index for every wavelength, one term serves them all.
    const Spectrum& ior = lobe.ior;
    if (ior[0] == ior[1] && ior[0] == ior[2] && ior[0] == ior[3] && !(lobe.filmThickness[0] > 0.0f) &&
        !(lobe.filmThickness[1] > 0.0f) && !(lobe.filmThickness[2] > 0.0f) && !(lobe.filmThickness[3] > 0.0f))
        return Spectrum::constant(fresnelDielectric(cosH, ior[0]));
    Spectrum f;
    for (int i = 0; i < spectralSamples; ++i)
        f[i] = lobe.filmThickness[i] > 0.0f && wavelengths != nullptr && lobe.ior[i] > 1.0f
                   ? thinFilmReflectance(cosH, wavelengths->nm[i], lobe.filmThickness[i], lobe.filmIor, lobe.ior[i])
                   : fresnelDielectric(cosH, lobe.ior[i]);
    return f;
}

// Picks the mirrored or the refracted direction with the single number u, and divides the weight
// by the chance of that pick so that the expected result is unchanged.
LobeSample sampleSmoothDielectric(const Lobe& lobe, const Float3& wo, float u, const Wavelengths* wavelengths)
{
    LobeSample sample;
    const Spectrum fresnel = fresnelPerWavelength(lobe, wo.z, wavelengths);
    const float chance = reflectionChance(lobe, fresnel[0]);
    if (u < chance)
    {
        if (!(chance > 0.0f))
            return sample;
        sample.direction = {-wo.x, -wo.y, wo.z};
        // The chance comes from the first wavelength alone, while each wavelength keeps its own
        // Fresnel term; where they differ, so do the weights.
        sample.weight = (1.0f / chance) * (fresnel * lobe.weight);
        sample.flags = lobeFlag::reflection | lobeFlag::delta;
        return sample;
    }
    // The direction follows the first wavelength's index. Under total reflection of a bare
    // interface its Fresnel term is 1, hence the chance too, and a u below 1 has already
    // reflected.
    if (!refract(wo, {0, 0, 1}, lobe.ior[0], sample.direction) || !(chance < 1.0f))
        return LobeSample{};
    Spectrum passed;
    for (int i = 0; i < spectralSamples; ++i)
        passed[i] = (1.0f - fresnel[i]) * lobe.transmission[i];
    sample.flags = lobeFlag::transmission | lobeFlag::delta;
    if (lobe.dispersive)
    {
        // Other wavelengths would bend elsewhere, so only the first goes on, scaled by the sample
        // count to keep the average: with four samples, 0.96 becomes 3.84 and three zeros.
        const float hero = passed[0] * float(spectralSamples);
        passed = Spectrum{};
        passed[0] = hero;
        sample.flags |= lobeFlag::dispersive;
    }
    sample.weight = (1.0f / (1.0f - chance)) * passed;
    return sample;
}

// Half vector of a refraction pair, on the viewer's side; false when wi and wo cannot pair.
bool refractionHalfVector(const Float3& wi, const Float3& wo, float eta, Float3& h)
{
    // Which side this vector falls on depends on eta. For a straight pass, wo.z = 1 and wi.z = -1,
    // it has z = 0.5 with eta 1.5 but -0.33 with eta 0.667, hence the flip below.
    h = unit({-(wo.x + eta * wi.x), -(wo.y + eta * wi.y), -(wo.z + eta * wi.z)});
    if (h.z < 0.0f)
        h = {-h.x, -h.y, -h.z};
    // The microfacet must see wo on its front and wi on its back; other pairs cannot be joined by
    // a refraction.
    return dot3(wo, h) > 0.0f && dot3(wi, h) < 0.0f;
}

// Handles both sides of the surface: wi above it is a reflection, below it a refraction. Each
// density includes the chance with which sampleRoughDielectric picks that side.
LobeEval evalRoughDielectric(const Lobe& lobe, const Float3& wi, const Float3& wo, const Wavelengths* wavelengths)
{
    LobeEval result;
    if (wo.z <= 0.0f || wi.z == 0.0f || lobe.roughness < smoothestAlpha)
        return result;
    const float alpha = lobe.roughness;
    if (wi.z > 0.0f)
    {
        const Float3 h = unit({wi.x + wo.x, wi.y + wo.y, wi.z + wo.z});
        const float woh = dot3(wo, h), d = ggxD(alpha, h.z);
        if (!(woh > 0.0f) || !(d > 0.0f))
            return result;
        const Spectrum fresnel = fresnelPerWavelength(lobe, woh, wavelengths);
        const float chance = reflectionChance(lobe, fresnel[0]);
        result.pdf = chance * d * h.z / (4.0f * woh);
        result.value = (d * ggxG(alpha, wi.z, wo.z) / (4.0f * wo.z)) * (fresnel * lobe.weight);
        return result;
    }
    const float eta = lobe.ior[0];
    Float3 h;
    if (!refractionHalfVector(wi, wo, eta, h))
        return result;
    const float woh = dot3(wo, h), wih = dot3(wi, h), d = ggxD(alpha, h.z);
    const float denominator = woh + eta * wih;
    // The denominator vanishes, for example, when eta is 1 and wi is exactly -wo; the jacobian
    // would divide by zero.
    if (!(d > 0.0f) || denominator * denominator <= 0.0f)
        return result;
    const Spectrum fresnel = fresnelPerWavelength(lobe, woh, wavelengths);
    const float chance = reflectionChance(lobe, fresnel[0]);
    // Converts a density of half vectors into one of refracted directions, in the role that 1 / (4
    // wo·h) has for reflection.
    const float jacobian = eta * eta * std::fabs(wih) / (denominator * denominator);
    result.pdf = (1.0f - chance) * d * h.z * jacobian;
    const float g = ggxG(alpha, -wi.z, wo.z);
    // f |cos θi| with the squared index ratio left out (see the closure conventions).
    const float common = d * g * woh * jacobian / wo.z;
    for (int i = 0; i < spectralSamples; ++i)
        result.value[i] = common * (1.0f - fresnel[i]) * lobe.transmission[i];
    return result;
}

// Draws a microfacet normal with u1 and u2, then chooses between reflecting and refracting about
// it with u3. It relies on sampleLobe having turned away a wo below the surface.
LobeSample sampleRoughDielectric(const Lobe& lobe, const Float3& wo, float u1, float u2, float u3,
                                 const Wavelengths* wavelengths)
{
    LobeSample sample;
    const Float3 h = sampleGgxNormal(lobe.roughness, u1, u2);
    const float woh = dot3(wo, h);
    if (!(woh > 0.0f))
        return sample;
    // The Fresnel term is taken at the microfacet's angle, not the surface's, as
    // evalRoughDielectric does; otherwise the density would not describe this choice.
    const float chance = reflectionChance(lobe, fresnelPerWavelength(lobe, woh, wavelengths)[0]);
    if (u3 < chance)
    {
        sample.direction = reflect(wo, h);
        if (sample.direction.z <= 0.0f)
            return LobeSample{};
        sample.flags = lobeFlag::reflection | lobeFlag::glossy;
    }
    else
    {
        // About a tilted normal the refracted ray can still come out above the surface, where the
        // evaluator would take it for a reflection.
        if (!refract(wo, h, lobe.ior[0], sample.direction) || sample.direction.z >= 0.0f)
            return LobeSample{};
        sample.flags = lobeFlag::transmission | lobeFlag::glossy;
    }
    // The evaluator rebuilds the half vector from the two directions, so the density reported here
    // is the one evalLobe gives for the same pair.
    const LobeEval e = evalRoughDielectric(lobe, sample.direction, wo, wavelengths);
    if (!(e.pdf > 0.0f))
        return LobeSample{};
    sample.pdf = e.pdf;
    sample.weight = (1.0f / e.pdf) * e.value;
    return sample;
}

} // namespace

// Takes a uniform point on the unit disk and lifts it onto the hemisphere, which gives the density
// z / pi. For u1 = 0.25 the radius is 0.5 and z is 0.866.
Float3 cosineHemisphere(float u1, float u2)
{
    const float r = std::sqrt(u1);
    const float phi = 2.0f * pi * u2;
    return {r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1.0f - u1))};
}

// Unpolarised reflectance of a bare interface, with eta as in refract. The sign of cosI is
// ignored, but eta is not inverted for it: the caller passes the ratio for its side. Along the
// normal with eta 1.5, rs and rp are -0.2 and 0.2, giving 0.04.
float fresnelDielectric(float cosI, float eta)
{
    cosI = std::min(1.0f, std::fabs(cosI));
    const float sin2T = (1.0f - cosI * cosI) / (eta * eta);
    if (sin2T >= 1.0f)
        return 1.0f;
    const float cosT = std::sqrt(1.0f - sin2T);
    const float rs = (cosI - eta * cosT) / (cosI + eta * cosT);
    const float rp = (eta * cosI - cosT) / (eta * cosI + cosT);
    return 0.5f * (rs * rs + rp * rp);
}

// Reflectance of a film between the outside, of index 1, and a base, summing the endless
// reflections inside the film in closed form. Without a usable film or wavelength it is the bare
// interface.
float thinFilmReflectance(float cosI, float wavelengthNm, float thicknessNm, float filmIor, float baseIor)
{
    if (!(thicknessNm > 0.0f) || !(wavelengthNm > 0.0f) || !(filmIor > 0.0f))
        return fresnelDielectric(cosI, baseIor);
    cosI = std::min(1.0f, std::fabs(cosI));
    const float sin2Film = (1.0f - cosI * cosI) / (filmIor * filmIor);
    if (sin2Film >= 1.0f)
        return 1.0f;
    const float cosFilm = std::sqrt(1.0f - sin2Film);
    // Amplitudes at the two interfaces, averaged over s and p as intensities of each.
    auto amplitude = [](float n1, float c1, float n2, bool parallel, float& r) {
        const float sin2 = (n1 * n1) * (1.0f - c1 * c1) / (n2 * n2);
        if (sin2 >= 1.0f)
        {
            r = 1.0f;
            return false;
        }
        const float c2 = std::sqrt(1.0f - sin2);
        r = parallel ? (n2 * c1 - n1 * c2) / (n2 * c1 + n1 * c2) : (n1 * c1 - n2 * c2) / (n1 * c1 + n2 * c2);
        return true;
    };
    // Phase between light reflected at the film's top and at its base. A film of index 1.33 and
    // 100 nm, seen along the normal at 532 nm, gives pi: the two oppose, and over a base of index
    // 1.5 the reflectance falls from 0.04 to about 0.007.
    const float phase = 4.0f * pi * filmIor * thicknessNm * cosFilm / wavelengthNm;
    float total = 0.0f;
    for (bool parallel : {false, true})
    {
        float r1 = 0.0f, r2 = 0.0f;
        // The result can go unread: total reflection at the top has been ruled out by the sin2Film
        // test.
        amplitude(1.0f, cosI, filmIor, parallel, r1);
        // With r2 = 1 the numerator and denominator below are equal, so total reflection at the
        // base gives 1 whatever the phase.
        if (!amplitude(filmIor, cosFilm, baseIor, parallel, r2))
            r2 = 1.0f;
        // |r1 + r2 e^iφ|² / |1 + r1 r2 e^iφ|²
        const float numerator = r1 * r1 + r2 * r2 + 2.0f * r1 * r2 * std::cos(phase);
        const float denominator = 1.0f + r1 * r1 * r2 * r2 + 2.0f * r1 * r2 * std::cos(phase);
        total += denominator > 0.0f ? numerator / denominator : 1.0f;
    }
    // The mean of the two polarisations, clamped against rounding.
    return std::min(1.0f, std::max(0.0f, 0.5f * total));
}

// Both directions point away from the surface. A smooth microfacet or dielectric lobe gives an
// empty result for every pair, since no given direction meets its delta.
LobeEval evalLobe(const Lobe& lobe, const Float3& wi, const Float3& wo, const Wavelengths* wavelengths)
{
    switch (lobe.kind)
    {
    case Lobe::Kind::Diffuse: return evalDiffuse(lobe, wi, wo);
    case Lobe::Kind::Transmissive: return evalTransmissive(lobe, wi, wo);
    case Lobe::Kind::CoatedDiffuse: return evalCoatedDiffuse(lobe, wi, wo);
    case Lobe::Kind::Microfacet: return evalMicrofacet(lobe, wi, wo, wavelengths);
    case Lobe::Kind::Dielectric: return evalRoughDielectric(lobe, wi, wo, wavelengths);
    }
    return {};
}

namespace {
// A cosine-weighted sample of a diffuse-like lobe. Made in the caller's place, every way out
// returning the one sample: a sample made apart and copied out was read whole while its fields
// were still on their way to memory one by one.
LobeSample sampleDiffuseLike(const Lobe& lobe, const Float3& wo, float u1, float u2, const Wavelengths* wavelengths)
{
    LobeSample sample;
    sample.direction = cosineHemisphere(u1, u2);
    if (lobe.kind == Lobe::Kind::Transmissive)
        sample.direction.z = -sample.direction.z;
    const LobeEval e = evalLobe(lobe, sample.direction, wo, wavelengths);
    // Nothing can be divided by a zero density, as when u1 = 1 puts the direction on the horizon;
    // the sample is emptied, its direction included.
    if (!(e.pdf > 0.0f))
    {
        sample = LobeSample();
        return sample;
    }
    sample.pdf = e.pdf;
    // The cosine and pi cancel: a diffuse lobe without roughness, or a transmissive one, gets its
    // own weight back.
    sample.weight = (1.0f / e.pdf) * e.value;
    sample.flags = (lobe.kind == Lobe::Kind::Transmissive ? lobeFlag::transmission : lobeFlag::reflection) |
                   lobeFlag::diffuse;
    return sample;
}
} // namespace

// Entry point for sampling: a wo on or below the surface gives an empty sample. u1 and u2 place
// the direction or microfacet normal, and u3 serves only a dielectric's choice between reflecting
// and refracting.
LobeSample sampleLobe(const Lobe& lobe, const Float3& wo, float u1, float u2, float u3, const Wavelengths* wavelengths)
{
    if (wo.z <= 0.0f)
        return {};
    switch (lobe.kind)
    {
    case Lobe::Kind::Diffuse:
    case Lobe::Kind::CoatedDiffuse:
    case Lobe::Kind::Transmissive: return sampleDiffuseLike(lobe, wo, u1, u2, wavelengths);
    case Lobe::Kind::Microfacet: return sampleMicrofacet(lobe, wo, u1, u2, wavelengths);
    case Lobe::Kind::Dielectric:
        // A smooth dielectric has no microfacet to draw, so it uses u3 alone. The smooth
        // microfacet lobe makes the same test inside its own sampler.
        return lobe.roughness < smoothestAlpha ? sampleSmoothDielectric(lobe, wo, u3, wavelengths)
                                               : sampleRoughDielectric(lobe, wo, u1, u2, u3, wavelengths);
    }
    return {};
}

} // namespace shading
} // namespace cudaStandIn
