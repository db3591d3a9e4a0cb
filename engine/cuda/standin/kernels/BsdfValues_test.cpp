// The lobes' values and densities at fixed directions against the published formulas, written
// here in angles rather than in the vector forms of the code: a mistake that keeps energy,
// reciprocity and the match of pdf and sampling (the wrong angle's sine, a swapped index ratio)
// still changes the value somewhere in the table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/Bsdf.h"
#include "cuda/standin/kernels/ClosureTestSupport.h"

namespace cudaStandIn {
namespace bsdfValueTests {

using namespace shading;

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) { return degrees * kPi / 180.0; }

// A direction given by its angle from the normal and its azimuth, in degrees.
struct Angles
{
    double theta, phi;
};

struct Vec
{
    double x, y, z;
};

Vec vectorOf(const Angles& a)
{
    const double t = radians(a.theta), p = radians(a.phi);
    return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

double dotOf(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec unitOf(const Vec& v)
{
    const double l = std::sqrt(dotOf(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

Float3 floatOf(const Vec& v) { return {float(v.x), float(v.y), float(v.z)}; }

// Fresnel's equations for unpolarised light in their sine and tangent form; eta is the far
// side's index over the near side's.
double fresnel(double cosTheta, double eta)
{
    const double theta = std::acos(std::min(1.0, std::fabs(cosTheta)));
    if (theta < 1e-9)
        return std::pow((eta - 1.0) / (eta + 1.0), 2.0);
    const double sinT = std::sin(theta) / eta;
    if (sinT >= 1.0)
        return 1.0;
    const double t = std::asin(sinT);
    const double s = std::sin(theta - t) / std::sin(theta + t);
    const double p = std::tan(theta - t) / std::tan(theta + t);
    return 0.5 * (s * s + p * p);
}

// Trowbridge-Reitz (GGX) in its tangent form, and the height-correlated Smith masking.
double ggx(double alpha, double thetaH)
{
    const double c = std::cos(thetaH), t = std::tan(thetaH);
    const double a2 = alpha * alpha;
    return a2 / (kPi * std::pow(c, 4.0) * std::pow(a2 + t * t, 2.0));
}

double smithLambda(double alpha, double theta)
{
    const double t = std::tan(theta);
    return 0.5 * (std::sqrt(1.0 + alpha * alpha * t * t) - 1.0);
}

double smithG(double alpha, double thetaI, double thetaO)
{
    return 1.0 / (1.0 + smithLambda(alpha, thetaI) + smithLambda(alpha, thetaO));
}

struct Expected
{
    double value; // f |cos θi|
    double pdf;
};

// Oren and Nayar's qualitative model: ρ/π (A + B max(0, cos(φi - φo)) sin α tan β) with α the
// larger and β the smaller of the two angles from the normal.
Expected orenNayar(double albedo, double sigma, const Angles& i, const Angles& o)
{
    const double s2 = sigma * sigma;
    const double a = 1.0 - 0.5 * s2 / (s2 + 0.33), b = 0.45 * s2 / (s2 + 0.09);
    const double alpha = radians(std::max(i.theta, o.theta)), beta = radians(std::min(i.theta, o.theta));
    const bool azimuthDefined = i.theta > 0.0 && o.theta > 0.0;
    const double cosDeltaPhi = azimuthDefined ? std::cos(radians(i.phi - o.phi)) : 0.0;
    const double f = albedo / kPi * (a + b * std::max(0.0, cosDeltaPhi) * std::sin(alpha) * std::tan(beta));
    const double cosI = std::cos(radians(i.theta));
    return {f * cosI, cosI / kPi};
}

// Ashikhmin and Shirley's diffuse base under a coat of normal reflectance Rs:
// 28/(23π) ρ (1 - Rs) (1 - (1 - cos θi / 2)^5) (1 - (1 - cos θo / 2)^5).
Expected coatedDiffuse(double albedo, double rs, const Angles& i, const Angles& o)
{
    const double ci = std::cos(radians(i.theta)), co = std::cos(radians(o.theta));
    const double f = 28.0 / (23.0 * kPi) * albedo * (1.0 - rs) * (1.0 - std::pow(1.0 - ci / 2.0, 5.0)) *
                     (1.0 - std::pow(1.0 - co / 2.0, 5.0));
    return {f * ci, ci / kPi};
}

// Cook and Torrance's microfacet reflection D G F / (4 cos θi cos θo) with GGX, F at the angle
// between the viewer and the half vector, times the lobe's colour.
Expected microfacetReflection(double colour, double alpha, double eta, const Angles& i, const Angles& o)
{
    const Vec wi = vectorOf(i), wo = vectorOf(o);
    const Vec h = unitOf({wi.x + wo.x, wi.y + wo.y, wi.z + wo.z});
    const double thetaH = std::acos(h.z), cosD = dotOf(wo, h);
    const double d = ggx(alpha, thetaH);
    const double g = smithG(alpha, radians(i.theta), radians(o.theta));
    const double f = d * g * fresnel(cosD, eta) * colour / (4.0 * wi.z * wo.z);
    return {f * wi.z, d * h.z / (4.0 * cosD)};
}

// Walter et al.'s rough refraction with the viewer's side as the incident one (index 1, the far
// side eta): |wi·h| |wo·h| η² (1 - F) D G / (|cos θi| |cos θo| (wo·h + η wi·h)²), times the
// lobe's transmission colour and |cos θi|; the density is D cos θh times the Jacobian of the
// half vector, η² |wi·h| / (wo·h + η wi·h)², times the share of refraction.
Expected roughRefraction(double colour, double alpha, double eta, double refractShare, const Angles& i,
                         const Angles& o)
{
    const Vec wi = vectorOf(i), wo = vectorOf(o);
    Vec h = unitOf({-(wo.x + eta * wi.x), -(wo.y + eta * wi.y), -(wo.z + eta * wi.z)});
    if (h.z < 0.0)
        h = {-h.x, -h.y, -h.z};
    const double oh = dotOf(wo, h), ih = dotOf(wi, h);
    const double d = ggx(alpha, std::acos(h.z));
    const double g = smithG(alpha, kPi - radians(i.theta), radians(o.theta));
    const double denominator = std::pow(oh + eta * ih, 2.0);
    const double value = std::fabs(ih) * std::fabs(oh) * eta * eta * (1.0 - fresnel(oh, eta)) * d * g * colour /
                         (std::fabs(wo.z) * denominator);
    return {value, refractShare * d * h.z * eta * eta * std::fabs(ih) / denominator};
}

using closureTests::lobeOf;

// Pairs of (wi, wo): in one plane, mirrored, crossed, grazing on either side, and back to back.
const std::vector<std::pair<Angles, Angles>>& reflectionPairs()
{
    static const std::vector<std::pair<Angles, Angles>> pairs = {
        {{0, 0}, {0, 0}},     {{30, 0}, {60, 0}},   {{60, 0}, {30, 0}},   {{45, 0}, {45, 180}},
        {{70, 20}, {20, 200}}, {{80, 0}, {10, 0}},   {{10, 90}, {85, 90}}, {{50, 0}, {40, 90}},
        {{35, 0}, {65, 150}}, {{60, 45}, {75, 30}}, {{20, 300}, {70, 10}}, {{85, 0}, {85, 5}},
    };
    return pairs;
}

void expectLobe(const std::string& name, const Lobe& lobe, const Angles& i, const Angles& o, const Expected& expected)
{
    const LobeEval e = evalLobe(lobe, floatOf(vectorOf(i)), floatOf(vectorOf(o)), nullptr);
    const double tolerance = 2e-4 * std::fabs(expected.value) + 1e-6;
    for (int w = 0; w < spectralSamples; ++w)
        EXPECT_NEAR(e.value[w], expected.value, tolerance)
            << name << " wi (" << i.theta << "°, " << i.phi << "°) wo (" << o.theta << "°, " << o.phi << "°)";
    EXPECT_NEAR(e.pdf, expected.pdf, 2e-4 * std::fabs(expected.pdf) + 1e-6)
        << name << " pdf, wi (" << i.theta << "°, " << i.phi << "°) wo (" << o.theta << "°, " << o.phi << "°)";
}

TEST(BsdfValueTest, DiffuseLobesHaveTheirClosedFormsAtEveryPairOfDirections)
{
    for (const auto& [i, o] : reflectionPairs())
    {
        // Lambert is Oren-Nayar with σ = 0.
        expectLobe("Lambert", lobeOf(Lobe::Kind::Diffuse, 0.8f, 0.0f), i, o, orenNayar(0.8, 0.0, i, o));
        for (float sigma : {0.25f, 0.6f, 1.0f})
            expectLobe("Oren-Nayar σ " + std::to_string(sigma), lobeOf(Lobe::Kind::Diffuse, 0.7f, sigma), i, o,
                       orenNayar(0.7, sigma, i, o));
        for (float rs : {0.04f, 0.2f})
        {
            Lobe coated = lobeOf(Lobe::Kind::CoatedDiffuse, 0.9f, 0.0f);
            coated.coatReflectance = rs;
            expectLobe("coated diffuse Rs " + std::to_string(rs), coated, i, o, coatedDiffuse(0.9, rs, i, o));
        }
        // Lambertian transmission: wi on the far side.
        const Angles below{180.0 - i.theta, i.phi};
        const double cosI = std::cos(radians(i.theta));
        expectLobe("diffuse transmission", lobeOf(Lobe::Kind::Transmissive, 0.6f, 0.0f), below, o,
                   {0.6 / kPi * cosI, cosI / kPi});
    }
}

TEST(BsdfValueTest, GlossyReflectionIsTheMicrofacetFormulaAtEveryPairOfDirections)
{
    for (const auto& [i, o] : reflectionPairs())
        for (float alpha : {0.15f, 0.5f})
            for (float eta : {1.5f, 2.4f})
            {
                const std::string name = "GGX α " + std::to_string(alpha) + " η " + std::to_string(eta);
                expectLobe(name, lobeOf(Lobe::Kind::Microfacet, 0.9f, alpha, eta), i, o,
                           microfacetReflection(0.9, alpha, eta, i, o));
            }
}

TEST(BsdfValueTest, RoughGlassReflectsAndRefractsByTheMicrofacetFormulas)
{
    // Reflection colour 0.9, transmission colour 0.7: the share of each follows its Fresnel
    // term weighted by its colour.
    const double reflectColour = 0.9, refractColour = 0.7;
    for (float alpha : {0.2f, 0.5f})
        for (float eta : {1.5f, 1.0f / 1.33f})
        {
            Lobe glass = lobeOf(Lobe::Kind::Dielectric, float(reflectColour), alpha, eta);
            glass.transmission = Spectrum::constant(float(refractColour));
            const std::string name = "rough glass α " + std::to_string(alpha) + " η " + std::to_string(eta);
            for (const auto& [i, o] : reflectionPairs())
            {
                Expected reflected = microfacetReflection(reflectColour, alpha, eta, i, o);
                const Vec wi = vectorOf(i), wo = vectorOf(o);
                const Vec h = unitOf({wi.x + wo.x, wi.y + wo.y, wi.z + wo.z});
                const double f = fresnel(dotOf(wo, h), eta);
                reflected.pdf *= f * reflectColour / (f * reflectColour + (1.0 - f) * refractColour);
                expectLobe(name + " reflection", glass, i, o, reflected);
            }
            // Refraction pairs: wo above, wi below, not on the same side of the refracted ray.
            const std::vector<std::pair<Angles, Angles>> refractions = {
                {{180, 0}, {0, 0}},   {{160, 180}, {30, 0}}, {{140, 180}, {40, 0}}, {{150, 90}, {60, 270}},
                {{170, 0}, {45, 90}}, {{130, 200}, {70, 20}}, {{155, 10}, {20, 180}},
            };
            for (const auto& [i, o] : refractions)
            {
                const Vec wi = vectorOf(i), wo = vectorOf(o);
                Vec h = unitOf({-(wo.x + eta * wi.x), -(wo.y + eta * wi.y), -(wo.z + eta * wi.z)});
                if (h.z < 0.0)
                    h = {-h.x, -h.y, -h.z};
                if (!(dotOf(wo, h) > 0.0 && dotOf(wi, h) < 0.0))
                    continue;
                const double f = fresnel(dotOf(wo, h), eta);
                const double share = (1.0 - f) * refractColour / (f * reflectColour + (1.0 - f) * refractColour);
                expectLobe(name + " refraction", glass, i, o, roughRefraction(refractColour, alpha, eta, share, i, o));
            }
        }
}

// The closure turns world directions into its shading frame: the same formulas hold at a tilted
// shading normal, with the angles taken from that normal.
TEST(BsdfValueTest, AClosureAtATiltedNormalGivesTheFormulasOfItsOwnAngles)
{
    const SurfaceHit hit = closureTests::tiltedHit();
    SurfaceClosure closure = SurfaceClosure::at(hit);
    closure.addLobe(lobeOf(Lobe::Kind::Diffuse, 0.7f, 0.6f));
    const Vec n = {hit.shadingNormal.x, hit.shadingNormal.y, hit.shadingNormal.z};
    // Angles relative to the tilted normal, azimuth measured in its tangent plane.
    const Vec t = unitOf({1.0 - n.x * n.x, -n.x * n.y, -n.x * n.z});
    const Vec b = {n.y * t.z - n.z * t.y, n.z * t.x - n.x * t.z, n.x * t.y - n.y * t.x};
    const auto world = [&](const Angles& a) {
        const Vec l = vectorOf(a);
        return Vec{l.x * t.x + l.y * b.x + l.z * n.x, l.x * t.y + l.y * b.y + l.z * n.y, l.x * t.z + l.y * b.z + l.z * n.z};
    };
    for (const auto& [i, o] : reflectionPairs())
    {
        const Vec wi = world(i), wo = world(o);
        if (wi.z <= 0.0 || wo.z <= 0.0)
            continue; // below the geometric surface
        const ClosureEval e = closure.eval(floatOf(wi), floatOf(wo));
        const Expected expected = orenNayar(0.7, 0.6, i, o);
        EXPECT_NEAR(e.value[0], expected.value, 5e-4 * expected.value + 1e-6)
            << "wi (" << i.theta << "°, " << i.phi << "°) wo (" << o.theta << "°, " << o.phi << "°)";
    }
}

} // namespace bsdfValueTests
} // namespace cudaStandIn
