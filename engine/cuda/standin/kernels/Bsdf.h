#pragma once
// The scattering lobes of a closure in the local frame of the shading normal (z up): value
// f |cos θi| per wavelength, pdf of the lobe's own sampling, and sampling. Both directions point
// away from the surface; wo is on the +z side (the closure flips the frame to the viewer's side).

#include "cuda/standin/kernels/ShadingInterface.h"

namespace cudaStandIn {
namespace shading {

constexpr float pi = 3.14159265358979f;

struct LobeEval
{
    Spectrum value;
    float pdf = 0.0f;
};

struct LobeSample
{
    Float3 direction{0, 0, 1};
    Spectrum weight; // f |cos θi| / pdf of this lobe alone (delta lobes: the throughput)
    float pdf = 0.0f;
    unsigned flags = 0;
};

// Wavelengths matter only to thin films; null treats films as absent.
LobeEval evalLobe(const Lobe& lobe, const Float3& wi, const Float3& wo, const Wavelengths* wavelengths);
LobeSample sampleLobe(const Lobe& lobe, const Float3& wo, float u1, float u2, float u3, const Wavelengths* wavelengths);

// Cosine-weighted direction on the +z hemisphere.
Float3 cosineHemisphere(float u1, float u2);

// Unpolarised Fresnel reflectance of a dielectric interface; cosI > 0 on the incident side, eta
// the ratio of the far side's index to the incident side's. Total internal reflection gives 1.
float fresnelDielectric(float cosI, float eta);
// Reflectance of a thin film of index filmIor and thickness (nm) on a base of index baseIor,
// seen from air at one wavelength (the interference of the two first reflections, Airy sum).
float thinFilmReflectance(float cosI, float wavelengthNm, float thicknessNm, float filmIor, float baseIor);

} // namespace shading
} // namespace cudaStandIn
