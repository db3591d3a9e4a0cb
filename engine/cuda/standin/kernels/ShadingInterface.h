#pragma once
// What the transport kernels ask of a surface: the hit as shading sees it, and the closure the
// material's program gives it there: scattering (evaluation, sampling and pdf per wavelength),
// emission, opacity, matte and shadow behaviour, visibility and the medium behind the surface.
//
// Conventions:
// - Directions are unit world-space vectors pointing away from the surface: `wo` towards where
//   the path came from (the negated ray direction), `wi` towards where light comes from.
// - A spectral value holds one number per wavelength of the path (`spectralSamples` of them);
//   colours of the program (RGB) turn into reflectance spectra through the module's reflectance
//   curves (WHITE to BLUE).
// - `eval` gives f(wi, wo) |cos θi| per wavelength with the pdf with which `sample` picks wi;
//   `sample` gives the weight f |cos θi| / pdf directly, so that delta lobes (pdf not defined)
//   go through the same path. Refraction does not scale radiance by the squared index ratio:
//   a white dielectric conserves energy exactly (F + (1 - F) = 1).
// - A smooth refraction with dispersion sends each wavelength its own way; the sample follows
//   the hero (wavelength 0) and its weight holds the whole path's share: the hero's weight is
//   multiplied by spectralSamples and the others are zero (flag lobeFlag::dispersive).
// - Emission radiance is the emission's power times its colour (or normalised black body): the
//   emitter's area and the power per area are the emitter sampler's, which reads the emitter
//   records. Surfaces emit from their front only (the side their geometric normal faces).

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "contract/GeometryTypes.h"
#include "contract/ShaderCodes.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/ImageTextures.h"

namespace cudaStandIn {

class DeviceScene;
struct SceneHit;

namespace shading {

constexpr int spectralSamples = 4;
// An entry operand that names no entry.
constexpr std::uint16_t noEntry = shaderCode::none;

static_assert(spectralSamples == 4, "a spectrum fills one SSE register");

struct Spectrum
{
    // One value a wavelength, in the lanes of one SSE register. A struct of four floats comes
    // back from a call in two registers, which the caller stores as two halves and reads again as
    // one vector: a load across two stores waits for both to reach the cache. A vector comes back
    // in one register.
    __m128 lanes = {0.0f, 0.0f, 0.0f, 0.0f};

    // Inline: every path vertex makes and multiplies dozens of these.
    static Spectrum constant(float value)
    {
        Spectrum s;
        s.lanes = _mm_set1_ps(value);
        return s;
    }
    float operator[](int i) const { return lanes[i]; }
    // The float of wavelength i in place (a vector's elements may be read and written as floats).
    float& operator[](int i) { return reinterpret_cast<float*>(&lanes)[i]; }
    // The values in wavelength order, for the transfers that take arrays.
    const float* values() const { return reinterpret_cast<const float*>(&lanes); }
    bool isBlack() const
    {
        for (int i = 0; i < spectralSamples; ++i)
            if (lanes[i] != 0.0f)
                return false;
        return true;
    }
    float average() const
    {
        float sum = 0.0f;
        for (int i = 0; i < spectralSamples; ++i)
            sum += lanes[i];
        return sum / float(spectralSamples);
    }
    float maximum() const
    {
        float most = lanes[0];
        for (int i = 1; i < spectralSamples; ++i)
            if (most < lanes[i])
                most = lanes[i];
        return most;
    }
};

inline Spectrum operator+(const Spectrum& a, const Spectrum& b)
{
    Spectrum r;
    for (int i = 0; i < spectralSamples; ++i)
        r[i] = a[i] + b[i];
    return r;
}

inline Spectrum operator*(const Spectrum& a, const Spectrum& b)
{
    Spectrum r;
    for (int i = 0; i < spectralSamples; ++i)
        r[i] = a[i] * b[i];
    return r;
}

inline Spectrum operator*(float s, const Spectrum& a)
{
    Spectrum r;
    for (int i = 0; i < spectralSamples; ++i)
        r[i] = s * a[i];
    return r;
}

// The wavelengths (nm) a path carries; the first one is the hero that decides directions when a
// dispersive surface splits them.
struct Wavelengths
{
    float nm[spectralSamples] = {560, 560, 560, 560};

    // Stratified over the transfer tables' range [380, 830] nm from one random number: the hero
    // at u, the others rotated by equal steps; each has pdf 1 / 450 per nm.
    static Wavelengths sample(float u);
};

// RGB to per-wavelength reflectance through the module's WHITE to BLUE curves; without those
// globals (a module that lacks them, or before "init2" ran) a coarse three-band split stands in.
class ColourSpectra
{
public:
    explicit ColourSpectra(const BlockContext& block);
    float reflectance(const Float3& rgb, float wavelengthNm) const;
    // Inline for greys (a white sky is converted at every miss).
    Spectrum of(const Float3& rgb, const Wavelengths& wavelengths) const
    {
        // A grey needs no curves: it is flat, exactly, whatever the tables' rounding.
        if (rgb.x == rgb.y && rgb.y == rgb.z)
            return Spectrum::constant(std::isfinite(rgb.x) ? rgb.x : 0.0f);
        return ofColour(rgb, wavelengths);
    }
    Spectrum of(const Float4& rgb, const Wavelengths& wavelengths) const
    {
        return of(Float3{rgb.x, rgb.y, rgb.z}, wavelengths);
    }

private:
    Spectrum ofColour(const Float3& rgb, const Wavelengths& wavelengths) const;

    const float* curves[7] = {};
    bool complete = false;
};

// The surface point a ray found, in the form shading reads it.
struct SurfaceHit
{
    Float3 position{0, 0, 0};        // world space
    Float3 objectPosition{0, 0, 0};  // before the instance transform
    Float3 geometricNormal{0, 0, 1}; // unit, on the side the ray came from
    Float3 shadingNormal{0, 0, 1};   // unit, interpolated, on the same side as the geometric one
    Float3 tangent{1, 0, 0};
    Float3 uvw[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; // UV sets 1 to 3
    Float3 rayDirection{0, 0, -1};   // unit, towards the surface
    std::uint16_t materialEntry = noEntry;    // the material's program entry
    std::uint16_t objectLayerEntry = noEntry; // the object layer's program entry
    std::uint32_t materialSlot = 0;
    std::uint32_t objectLayerSlot = 0;
    std::uint32_t instance = 0;
    // The ray hit the side the geometric normal faced away from (it was flipped to face it).
    bool backface = false;
    float time = 0.0f;
    Wavelengths wavelengths;

    // A hit of the device scene seen along the ray; normals face the ray.
    static SurfaceHit of(const DeviceScene& scene, const SceneHit& hit, const Float3& rayDirection,
                         const Wavelengths& wavelengths);
    TexturePoint texturePoint() const;
    // The same fields written into a point that already lies where its reader keeps it: a point
    // returned and then copied into place is read whole while its fields are still on their way
    // to memory one by one, and the copy waits for them.
    // Inline, so that the compiler sees every field of the point written and drops their defaults.
    void placeTexturePoint(TexturePoint& point) const
    {
        point.position = position;
        point.objectPosition = objectPosition;
        point.normal = shadingNormal;
        for (int set = 0; set < 3; ++set)
            point.uvw[set] = uvw[set];
    }
};

namespace lobeFlag {
constexpr unsigned reflection = 1;
constexpr unsigned transmission = 2;
constexpr unsigned delta = 4;      // a mirror or a clear refraction: no pdf, never hit by eval
constexpr unsigned diffuse = 8;
constexpr unsigned glossy = 16;
// The wavelengths took different directions: only the hero's weight is non-zero.
constexpr unsigned dispersive = 32;
} // namespace lobeFlag

struct ClosureSample
{
    Float3 direction{0, 0, 1}; // wi
    Spectrum weight;           // f |cos θi| / pdf
    float pdf = 0.0f;          // solid angle; 0 for a delta lobe
    unsigned flags = 0;        // lobeFlag bits; 0 when nothing was sampled
    bool valid() const { return flags != 0; }
};

struct ClosureEval
{
    Spectrum value; // f |cos θi|
    float pdf = 0.0f;
};

// One scattering lobe at a shading point.
struct Lobe
{
    enum class Kind : std::uint8_t {
        Diffuse,       // Lambert, or Oren-Nayar with roughness as σ (radians)
        Transmissive,  // Lambertian transmission to the far side
        Microfacet,    // GGX reflection, Fresnel of a dielectric (or a thin film) times weight
        Dielectric,    // reflection and refraction of a dielectric, smooth or GGX-rough
        CoatedDiffuse, // the diffuse base under a coating (Ashikhmin-Shirley coupling)
    };
    Kind kind = Kind::Diffuse;
    Spectrum weight;       // colour of the lobe (albedo, specular or reflection colour)
    Spectrum transmission; // Dielectric: colour of the refracted part
    float roughness = 0.0f;   // Microfacet, Dielectric: GGX alpha (below 1e-3: a delta lobe)
    // Index of refraction of the far side over the viewer's side, per wavelength (the values
    // differ with dispersion); the hero's value decides refracted directions.
    Spectrum ior = Spectrum::constant(1.5f);
    Spectrum filmThickness;   // thin film in nm (zero: none)
    float filmIor = 1.0f;
    float coatReflectance = 0.0f; // CoatedDiffuse: the coating's normal-incidence reflectance
    float selection = 1.0f;   // probability of picking this lobe in sample()
    bool dispersive = false;
};

// The emission of a surface: radiance per wavelength leaving it in a direction.
struct SurfaceEmission
{
    Spectrum radiance;
    std::uint16_t lightPassId = 0;
    bool illuminates = false; // sampled as an emitter, not only seen
};

// Visibility of the surface's object layer.
struct Visibility
{
    float general = 1.0f; // how much of the object exists for every ray (1: all, 0: none)
    bool camera = true;   // seen by primary rays
    bool shadow = true;   // casts shadows
    std::uint16_t layerId = 1;
    float randomSeed = 0.0f;
};

class SurfaceClosure
{
public:
    static constexpr int maxLobes = 8;

    // No lobes yet, in the hit's frame.
    static SurfaceClosure at(const SurfaceHit& hit);
    // A Lambertian reflector of that albedo.
    static SurfaceClosure diffuse(const SurfaceHit& hit, const Spectrum& albedo);

    ClosureEval eval(const Float3& wi, const Float3& wo) const;
    // u: three uniform numbers in [0, 1): the lobe choice, then two for the direction.
    ClosureSample sample(const Float3& wo, const Float3& u) const;
    float pdf(const Float3& wi, const Float3& wo) const;
    // The directional albedo seen from wo, an estimate from the lobes' weights: for path
    // termination and passes.
    Spectrum albedo() const;

    void addLobe(const Lobe& lobe);
    // addLobe of a copy of `from` with these weights and selection, written in its slot at once.
    void addLobe(const Lobe& from, const Spectrum& weight, const Spectrum& transmission, float selection);
    // Turns the frame to a new shading normal (bump or normal map); the tangent follows. Like
    // the hit's own, the normal is bent toward the geometric one where it would mirror the
    // viewer below the surface.
    void orient(const Float3& shadingNormal);
    int lobeCount() const { return count; }
    const Lobe& lobe(int i) const { return lobes[i].lobe; }
    Lobe& lobe(int i) { return lobes[i].lobe; }

    // The frame the lobes are defined in.
    Float3 normal{0, 0, 1};
    Float3 geometricNormal{0, 0, 1};
    Float3 tangent{1, 0, 0};
    Float3 bitangent{0, 1, 0};
    // Toward the viewer; zero where the closure has none.
    Float3 outgoing{0, 0, 0};
    Wavelengths wavelengths;

    SurfaceEmission emission;
    float opacity = 1.0f;        // coverage; 1 - opacity passes straight through
    bool matte = false;          // shadow catcher: shows the background, keeps its shadows
    bool fakeShadows = false;    // shadow rays pass it, tinted by its transmission
    bool refractionAlpha = false;
    bool portal = false;         // an environment portal: transparent, guides sampling
    bool portalEnabled = false;
    Visibility visibility;
    // The material's interior medium: a transmission through the front enters it, one through
    // the back (SurfaceHit::backface) leaves it.
    std::uint16_t medium = noEntry;
    Spectrum shadowTransmission;     // what a shadow ray keeps through it with fake shadows

private:
    void normaliseSelection();
    // eval with wo in the frame and the side of wi known to agree with the geometric normal.
    ClosureEval evalLocal(const Float3& wi, Float3 woLocal, bool transmission) const;
    // Only the first count lobes are read, each after addLobe built it: the others stay unbuilt,
    // as building all of them was a large share of every hit's shading.
    union LobeSlot
    {
        LobeSlot() {}
        Lobe lobe;
    };
    LobeSlot lobes[maxLobes];
    int count = 0;
};

// A participating medium per wavelength.
struct MediumProperties
{
    Spectrum absorption; // σa per unit length
    Spectrum scattering; // σs per unit length
    Spectrum emission;   // radiance added per unit length
    float anisotropy = 0.0f; // Henyey-Greenstein g (Schlick k from it)
    bool present = false;
    Spectrum extinction() const { return absorption + scattering; }
};

// The light a homogeneous medium lets through over a distance, per wavelength.
Spectrum transmittance(const MediumProperties& medium, float distance);

// One step of a path through a homogeneous medium: either it scatters before maxDistance or it
// passes. Distances are drawn by the extinction of one wavelength picked by u (each with the
// same chance) and weighted by the average pdf over all of them, so every wavelength stays
// unbiased: E[weight | passed] = transmittance, E[weight at scattering] = σs T(t) / pdf.
struct MediumStep
{
    bool scattered = false;
    float distance = 0.0f; // where it scattered, or maxDistance
    Spectrum weight;
};
MediumStep sampleMediumStep(const MediumProperties& medium, float maxDistance, float u1, float u2);

// Henyey-Greenstein phase function (wo, wi both pointing away from the scattering point).
float phaseFunction(float g, const Float3& wo, const Float3& wi);
Float3 samplePhaseFunction(float g, const Float3& wo, float u1, float u2, float& pdf);

// Evaluates the shader program of a launch: materials, object layers and media.
class ShadingContext
{
public:
    // The scene, when given, lets textures that look around (dirt) trace rays.
    explicit ShadingContext(const BlockContext& block, const DeviceScene* scene = nullptr);
    ~ShadingContext();
    ShadingContext(const ShadingContext&) = delete;
    ShadingContext& operator=(const ShadingContext&) = delete;

    // The closure of the hit's material; the built-in diffuse (albedo 0.8) when the program
    // has no material there.
    SurfaceClosure evaluateSurface(const SurfaceHit& hit) const;
    // The same with the hit's visibility as visibility() gave it, which a caller that asked
    // already need not have worked out again.
    SurfaceClosure evaluateSurface(const SurfaceHit& hit, const Visibility& layer) const;
    // What evaluateSurface gives as the closure's emission, without the rest of the closure.
    SurfaceEmission surfaceEmission(const SurfaceHit& hit) const;
    // Whether evaluateSurface is known to give the hit full opacity, no portal and no fake
    // shadows, without evaluating it: true for a material kept in this context whose coverage
    // is whole. False says nothing.
    bool knownOpaque(const SurfaceHit& hit) const;
    // The hit's object layer; everything visible without one.
    Visibility visibility(const SurfaceHit& hit) const;
    // A medium entry (a material's medium word) at a point; not present for none or another
    // kind of entry.
    MediumProperties medium(std::uint16_t entry, const SurfaceHit& where) const;
    // The radius within which a material rounds the edges of its surfaces; 0 for none.
    float edgeRadius(std::uint16_t materialEntry) const;
    // The shading normal bent by the edges within radius of the hit (needs the scene).
    Float3 roundedNormal(const SurfaceHit& hit, float radius, const Float3& shadingNormal) const;
    // An emission entry seen from the direction the hit's ray came from.
    SurfaceEmission emission(std::uint16_t entry, const SurfaceHit& hit) const;
    const ColourSpectra& spectra() const { return colours; }

private:
    struct Program; // the interpreter's state stays out of this header
    ColourSpectra colours;
    std::unique_ptr<Program> program;
    // An object layer's visibility reads only constants of the program, and a block's hits
    // mostly meet one layer after another of few: the last one found is kept. A context serves
    // one block on one thread, so nothing else reads these while they change.
    mutable std::uint32_t lastLayerEntry = 0xFFFFFFFFu;
    mutable Visibility lastVisibility;
};

} // namespace shading
} // namespace cudaStandIn
