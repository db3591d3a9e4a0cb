#include "cuda/standin/kernels/Bsdf.h"

#include <algorithm>
#include <cmath>

namespace cudaStandIn {
namespace shading {

namespace {

LobeEval evalDiffuse(const Lobe& lobe, const Float3& wi, const Float3& wo)
{
    LobeEval result;
    if (wi.z <= 0.0f || wo.z <= 0.0f)
        return result;
    result.pdf = wi.z / pi;
    result.value = result.pdf * lobe.weight;
    return result;
}

LobeSample sampleDiffuse(const Lobe& lobe, const Float3& wo, float u1, float u2)
{
    LobeSample sample;
    if (wo.z <= 0.0f)
        return sample;
    sample.direction = cosineHemisphere(u1, u2);
    sample.pdf = sample.direction.z / pi;
    if (!(sample.pdf > 0.0f))
        return sample;
    sample.weight = lobe.weight;
    sample.flags = lobeFlag::reflection | lobeFlag::diffuse;
    return sample;
}

} // namespace

Float3 cosineHemisphere(float u1, float u2)
{
    const float r = std::sqrt(u1);
    const float phi = 2.0f * pi * u2;
    return {r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1.0f - u1))};
}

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
    const float phase = 4.0f * pi * filmIor * thicknessNm * cosFilm / wavelengthNm;
    float total = 0.0f;
    for (bool parallel : {false, true})
    {
        float r1 = 0.0f, r2 = 0.0f;
        amplitude(1.0f, cosI, filmIor, parallel, r1);
        if (!amplitude(filmIor, cosFilm, baseIor, parallel, r2))
            r2 = 1.0f;
        // |r1 + r2 e^iφ|² / |1 + r1 r2 e^iφ|²
        const float numerator = r1 * r1 + r2 * r2 + 2.0f * r1 * r2 * std::cos(phase);
        const float denominator = 1.0f + r1 * r1 * r2 * r2 + 2.0f * r1 * r2 * std::cos(phase);
        total += denominator > 0.0f ? numerator / denominator : 1.0f;
    }
    return std::min(1.0f, std::max(0.0f, 0.5f * total));
}

LobeEval evalLobe(const Lobe& lobe, const Float3& wi, const Float3& wo)
{
    switch (lobe.kind)
    {
    case Lobe::Kind::Diffuse: return evalDiffuse(lobe, wi, wo);
    default: return {};
    }
}

LobeSample sampleLobe(const Lobe& lobe, const Float3& wo, float u1, float u2, float)
{
    switch (lobe.kind)
    {
    case Lobe::Kind::Diffuse: return sampleDiffuse(lobe, wo, u1, u2);
    default: return {};
    }
}

} // namespace shading
} // namespace cudaStandIn
