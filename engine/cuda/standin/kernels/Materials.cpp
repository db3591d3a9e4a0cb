// Materials of the shader program turned into closures at a surface point: diffuse, glossy,
// specular, mix and portal with their flag bits, emission entries, object layers and media.
#include "cuda/standin/kernels/ShadingInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include "contract/GeoMath.h"
#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "cuda/standin/kernels/RoundedEdges.h"
#include "cuda/standin/kernels/ShaderProgram.h"

namespace cudaStandIn {
namespace shading {

using namespace geomath;

namespace {

constexpr float builtInAlbedo = 0.8f;
// Mixes nested deeper than this only come from a damaged program.
constexpr int deepestMix = 16;
constexpr float bumpStep = 1e-3f;
// The wavelength (µm) at which a dispersive material has its nominal index (sodium D line).
constexpr float nominalIndexMicrometres = 0.5893f;
// Film width pins hold micrometres.
constexpr float filmNanometresPerUnit = 1000.0f;

enum class MaterialKind { None, Diffuse, Glossy, Specular, Mix, Portal };

MaterialKind materialKind(std::uint16_t word)
{
    if (word == shaderCode::none || word == 0xFFFFu)
        return MaterialKind::None;
    switch (word & materialCode::kindBits)
    {
    case materialCode::diffuse: return MaterialKind::Diffuse;
    case materialCode::glossy: return MaterialKind::Glossy;
    case materialCode::specular: return MaterialKind::Specular;
    case materialCode::mix: return MaterialKind::Mix;
    case 0:
        return (word & std::uint16_t(~materialBit::portalEnabled)) == materialCode::portal ? MaterialKind::Portal
                                                                                              : MaterialKind::None;
    default: return MaterialKind::None;
    }
}

bool has(std::uint16_t word, std::uint16_t bit)
{
    return (word & bit) != 0;
}

float clampUnit(float v)
{
    return std::isfinite(v) ? std::min(1.0f, std::max(0.0f, v)) : 0.0f;
}

Spectrum clampSpectrum(const Spectrum& s, float low, float high)
{
    Spectrum r;
    for (int i = 0; i < spectralSamples; ++i)
        r[i] = std::isfinite(s[i]) ? std::min(high, std::max(low, s[i])) : 0.0f;
    return r;
}

// Planck's law at a wavelength (nm) and temperature (K), up to a constant factor.
double planck(double nm, double kelvin)
{
    const double metres = nm * 1e-9;
    const double c2 = 1.4387769e-2; // h c / k, m K
    const double exponent = c2 / (metres * kelvin);
    if (exponent > 700.0)
        return 0.0;
    return 1.0 / (std::pow(metres, 5.0) * std::expm1(exponent));
}

float blackBody(float nm, float kelvin, bool normalised)
{
    if (!(kelvin > 0.0f) || !std::isfinite(kelvin))
        return 0.0f;
    // Normalised: 1 at the curve's visible maximum; otherwise relative to daylight (6500 K) at
    // 560 nm, so hotter bodies are brighter.
    const double peakNm = std::min(720.0, std::max(380.0, 2.897771955e6 / kelvin));
    const double reference = normalised ? planck(peakNm, kelvin) : planck(560.0, 6500.0);
    return reference > 0.0 ? float(planck(nm, kelvin) / reference) : 0.0f;
}

// Writes the point where it lies (see SurfaceHit::placeTexturePoint).
void placePointOf(TexturePoint& point, const SurfaceHit& hit, const Visibility& visibility)
{
    hit.placeTexturePoint(point);
    point.view = scale(hit.rayDirection, -1.0f);
    point.backface = hit.backface;
    std::uint32_t seed;
    const float randomSeed = visibility.randomSeed;
    static_assert(sizeof(seed) == sizeof(randomSeed), "seed bits");
    std::memcpy(&seed, &randomSeed, sizeof(seed));
    point.objectId = hit.instance * 0x9E3779B1u ^ hit.objectLayerSlot * 0x85EBCA77u ^ seed;
}

TexturePoint pointOf(const SurfaceHit& hit, const Visibility& visibility)
{
    TexturePoint point;
    placePointOf(point, hit, visibility);
    return point;
}

// A hit's point made in the place that keeps it, for the builders that make it when an operand
// first reads it. Its own type: an optional point made in place with no arguments is zeroed whole
// before its fields are set.
struct PlacedPoint
{
    PlacedPoint(const SurfaceHit& hit, const Visibility& visibility) { placePointOf(point, hit, visibility); }
    TexturePoint point;
};

// The edge rounding radius of a material's extension entry; 0 for none or nonsense.
float edgeRadiusOf(const ShaderProgramEvaluator& evaluator, const ShaderNode& extension)
{
    const float radius = evaluator.value(extension[extensionWord::edgeRounding], 0.0f);
    return std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
}

// What every kept material has: its entries and the operands of its extension that every hit shares.
struct SharedParts
{
    ShaderNode entry;
    ShaderNode extension;
    float opacity = 1.0f; // its share of coverage (1 without the opacity flag)
    float edgeRadius = 0.0f;
};

struct DiffuseParts : SharedParts
{
    Lobe reflection;      // Diffuse, unweighted
    Lobe transmission;    // Transmissive, unweighted; black for none
};

struct GlossyParts : SharedParts
{
    Lobe base; // CoatedDiffuse, unweighted
    Lobe coat; // Microfacet, unweighted
};

// What every hit of a glass without dispersion shares; the index is the front's, which a hit
// from behind inverts.
struct SpecularParts : SharedParts
{
    Lobe glass; // Dielectric, unweighted
};

// A mix of a plain amount: its sub-materials are looked up (and kept) on their own.
struct MixParts
{
    std::uint16_t first = shaderCode::none;
    std::uint16_t second = shaderCode::none;
    float amount = 0.5f;
};

// What a context keeps of program entries, by entry: two ways a set. A program's entries lie where
// their sizes put them, and two that a scene meets in turn often fall in one set; with one way
// each would push the other out at every hit, and neither would ever be kept.
template <typename Kept, int setCount>
class KeptEntries
{
public:
    const Kept* find(std::uint16_t index) const
    {
        const Slot* set = setOf(index);
        if (set[0].entry == index)
            return &set[0].kept;
        return set[1].entry == index ? &set[1].kept : nullptr;
    }
    // The place for the entry: its own way, else the first way, whose entry (the newer of the
    // two) moves over the older one.
    Kept& take(std::uint16_t index)
    {
        Slot* set = setOf(index);
        if (set[1].entry == index)
            return set[1].kept;
        if (set[0].entry != index && set[0].entry != noEntry)
            set[1] = set[0];
        set[0].entry = index;
        return set[0].kept;
    }

private:
    static constexpr std::uint32_t noEntry = 0xFFFFFFFFu; // no index is this
    struct Slot
    {
        std::uint32_t entry = noEntry;
        Kept kept;
    };
    Slot* setOf(std::uint16_t index) { return slots + (index % setCount) * 2; }
    const Slot* setOf(std::uint16_t index) const { return slots + (index % setCount) * 2; }

    Slot slots[setCount * 2];
};

// A material as a context keeps it, of one of the kinds.
class KeptMaterial
{
public:
    enum class Kind : std::uint8_t {
        Diffuse,
        DiffuseAlbedoOfHit, // the parts' albedo is the first hit's, to be worked out again
        Glossy,
        GlossyColoursOfHit, // the parts' colours are the first hit's, to be worked out again
        Specular,
        Mix,
    };

    KeptMaterial() {}
    Kind kind() const { return what; }
    const DiffuseParts& diffuse() const { return parts.diffuse; }
    const GlossyParts& glossy() const { return parts.glossy; }
    const SpecularParts& specular() const { return parts.specular; }
    const MixParts& mix() const { return parts.mix; }

private:
    friend class MaterialParts;
    Kind what = Kind::Diffuse;
    // A context is made for every block: the parts are built only when kept.
    union Parts
    {
        Parts() {}
        DiffuseParts diffuse;
        GlossyParts glossy;
        SpecularParts specular;
        MixParts mix;
    } parts;
    static_assert(std::is_trivially_destructible<DiffuseParts>::value &&
                      std::is_trivially_destructible<GlossyParts>::value &&
                      std::is_trivially_destructible<SpecularParts>::value &&
                      std::is_trivially_destructible<MixParts>::value,
                  "kept parts are overwritten in place");
};

// A material's parts that depend on nothing a hit gives (plain values and grey colours, which
// reflect alike at every wavelength) are worked out at its first hit in a context and kept, so
// that the later hits skip reading and converting its operands. By entry, two ways a set. A
// diffuse material whose albedo alone reads the hit (an image, say, or a colour, which
// converts per wavelength) keeps the rest: each hit then works out only the albedo; a glossy
// whose colours alone read it likewise works out only its colours.
class MaterialParts
{
public:
    // The kept material at index, or null.
    const KeptMaterial* find(std::uint16_t index) const { return entries.find(index); }
    void keep(std::uint16_t index, const DiffuseParts& parts, bool albedoOfHit)
    {
        KeptMaterial& slot = take(index, albedoOfHit ? KeptMaterial::Kind::DiffuseAlbedoOfHit
                                                     : KeptMaterial::Kind::Diffuse);
        new (&slot.parts.diffuse) DiffuseParts(parts);
    }
    void keep(std::uint16_t index, const GlossyParts& parts, bool coloursOfHit)
    {
        KeptMaterial& slot =
            take(index, coloursOfHit ? KeptMaterial::Kind::GlossyColoursOfHit : KeptMaterial::Kind::Glossy);
        new (&slot.parts.glossy) GlossyParts(parts);
    }
    void keep(std::uint16_t index, const SpecularParts& parts)
    {
        new (&take(index, KeptMaterial::Kind::Specular).parts.specular) SpecularParts(parts);
    }
    void keep(std::uint16_t index, const MixParts& parts)
    {
        new (&take(index, KeptMaterial::Kind::Mix).parts.mix) MixParts(parts);
    }

private:
    KeptMaterial& take(std::uint16_t index, KeptMaterial::Kind kind)
    {
        KeptMaterial& slot = entries.take(index);
        slot.what = kind;
        return slot;
    }

    KeptEntries<KeptMaterial, 8> entries;
};

// Operands whose value reads nothing of the hit: none and the plain value entries.
bool isPlainScalar(const KernelShaderProgram& program, std::uint16_t index)
{
    if (index == shaderCode::none)
        return true;
    const std::uint16_t code = program.entry(index)[codeWord];
    return code == shaderCode::none || code == shaderCode::floatTexture || code == shaderCode::rgbTexture;
}

// A surface material's opacity, when its flag names an operand, is the same at every hit.
bool opacityIsPlain(const KernelShaderProgram& program, const ShaderNode& entry)
{
    return !has(entry[materialEntryWord::code], materialBit::opacity) ||
           isPlainScalar(program, entry[materialEntryWord::opacity]);
}

// Colour operands that give the same spectrum at every hit and wavelength: none, a value and a
// grey colour.
bool isPlainGrey(const KernelShaderProgram& program, std::uint16_t index)
{
    if (index == shaderCode::none)
        return true;
    const ShaderNode entry = program.entry(index);
    if (entry[codeWord] == shaderCode::floatTexture)
        return true;
    if (entry[codeWord] != shaderCode::rgbTexture)
        return false;
    const Float4 colour = program.vec4Data(entry[rgbTextureWord::colour]);
    return colour.x == colour.y && colour.y == colour.z;
}

void addWeightedEmission(SurfaceEmission& into, const SurfaceEmission& emission, float weight)
{
    into.radiance = into.radiance + weight * emission.radiance;
    into.illuminates = into.illuminates || emission.illuminates;
    if (into.lightPassId == 0)
        into.lightPassId = emission.lightPassId;
}

float mixAmount(const ShaderProgramEvaluator& evaluator, const ShaderNode& entry, const TexturePoint& point)
{
    return clampUnit(evaluator.scalar(entry[mixMaterialWord::amount], point, 0.5f));
}

// The emission of one program entry's materials, summed over its mixes in the order and with
// the weights MaterialBuilder gives them, so that it is the closure's emission to the bit: for
// callers that need nothing else of the surface (a sampled emitter seen from a shadow ray), whose
// lobes would cost more than the emission itself.
class EmissionGatherer
{
public:
    EmissionGatherer(const ShadingContext& context, const ShaderProgramEvaluator& evaluator, const MaterialParts& kept,
                     const SurfaceHit& hit, const Visibility& layer)
        : context(context), evaluator(evaluator), kept(kept), hit(hit), layer(layer)
    {
    }

    void add(std::uint16_t index, float weight, int depth)
    {
        if (depth > deepestMix || !(weight > 0.0f))
            return;
        if (const KeptMaterial* found = kept.find(index))
        {
            switch (found->kind())
            {
            case KeptMaterial::Kind::Diffuse:
            case KeptMaterial::Kind::DiffuseAlbedoOfHit: addDiffuse(found->diffuse().entry, weight); break;
            case KeptMaterial::Kind::Mix: addMix(found->mix(), weight, depth); break;
            default: break;
            }
            return;
        }
        const ShaderNode entry = evaluator.shaderProgram().entry(index);
        switch (materialKind(entry[materialEntryWord::code]))
        {
        case MaterialKind::Diffuse: addDiffuse(entry, weight); break;
        case MaterialKind::Mix: {
            MixParts parts;
            parts.first = entry[mixMaterialWord::first];
            parts.second = entry[mixMaterialWord::second];
            if (!where)
                where.emplace(hit, layer);
            parts.amount = mixAmount(evaluator, entry, where->point);
            addMix(parts, weight, depth);
            break;
        }
        default: break;
        }
    }

    SurfaceEmission emission;

private:
    void addDiffuse(const ShaderNode& entry, float weight)
    {
        if (has(entry[diffuseWord::code], materialBit::emission))
            addWeightedEmission(emission, context.emission(entry[diffuseWord::emission], hit), weight);
    }

    void addMix(const MixParts& parts, float weight, int depth)
    {
        add(parts.first, weight * (1.0f - parts.amount), depth + 1);
        add(parts.second, weight * parts.amount, depth + 1);
    }

    const ShadingContext& context;
    const ShaderProgramEvaluator& evaluator;
    const MaterialParts& kept;
    const SurfaceHit& hit;
    const Visibility layer;
    std::optional<PlacedPoint> where;
};

// Adds the materials of one program entry, weighted, to a closure.
class MaterialBuilder
{
public:
    MaterialBuilder(const ShadingContext& context, const ShaderProgramEvaluator& evaluator, const ColourSpectra& colours,
                    MaterialParts& kept, const SurfaceHit& hit, const Visibility& layer, SurfaceClosure& closure)
        : context(context), evaluator(evaluator), colours(colours), kept(kept), hit(hit), layer(layer), closure(closure)
    {
    }

    // False when the entry is no material.
    bool addMaterial(std::uint16_t index, float weight, int depth)
    {
        if (depth > deepestMix || !(weight > 0.0f))
            return depth <= deepestMix;
        if (const KeptMaterial* found = kept.find(index))
        {
            switch (found->kind())
            {
            case KeptMaterial::Kind::Diffuse: addKeptDiffuse(found->diffuse(), false, weight); break;
            case KeptMaterial::Kind::DiffuseAlbedoOfHit: addKeptDiffuse(found->diffuse(), true, weight); break;
            case KeptMaterial::Kind::Glossy: addKeptGlossy(found->glossy(), weight); break;
            case KeptMaterial::Kind::GlossyColoursOfHit: addKeptColouredGlossy(found->glossy(), weight); break;
            case KeptMaterial::Kind::Specular: addKeptSpecular(found->specular(), weight); break;
            // A copy: the sub-materials may take the slot.
            case KeptMaterial::Kind::Mix: addMix(MixParts(found->mix()), weight, depth); break;
            }
            return true;
        }
        const ShaderNode entry = evaluator.shaderProgram().entry(index);
        switch (materialKind(entry[materialEntryWord::code]))
        {
        case MaterialKind::Diffuse: addDiffuse(index, entry, weight); break;
        case MaterialKind::Glossy: addGlossy(index, entry, weight); break;
        case MaterialKind::Specular: addSpecular(index, entry, weight); break;
        case MaterialKind::Portal: addPortal(entry, weight); break;
        case MaterialKind::Mix: addMix(index, entry, weight, depth); break;
        case MaterialKind::None: return false;
        }
        return true;
    }

    float opacity = 0.0f;
    float matte = 0.0f, fakeShadows = 0.0f, refractionAlpha = 0.0f;
    float portalWeight = 0.0f, mediumWeight = 0.0f;

private:
    const TexturePoint& point() const
    {
        if (!where)
            where.emplace(hit, layer);
        return where->point;
    }

    Spectrum spectrum(std::uint16_t index) const
    {
        return clampSpectrum(evaluator.spectrum(index, point(), hit.wavelengths, colours), 0.0f, 1e30f);
    }

    void addLobe(const Lobe& unweighted, float weight)
    {
        addLobe(unweighted, weight, unweighted.weight);
    }

    // The lobe with colour in place of its own.
    void addLobe(const Lobe& unweighted, float weight, const Spectrum& colour)
    {
        // Weighed from the original, and the lobe written once, in its slot: a copy handed over
        // would be read whole while its new fields were still on their way to memory.
        const Spectrum weighted = weight * colour;
        const Spectrum transmission = weight * unweighted.transmission;
        const float selection = weighted.average() + transmission.average();
        if (selection > 0.0f)
            closure.addLobe(unweighted, weighted, transmission, selection);
    }

    // A surface material's share of coverage: 1 unless its opacity flag names an operand.
    float opacityShare(const ShaderNode& entry) const
    {
        return has(entry[materialEntryWord::code], materialBit::opacity)
                   ? clampUnit(evaluator.scalar(entry[materialEntryWord::opacity], point(), 1.0f))
                   : 1.0f;
    }

    // Opacity, smoothing and the surface normal of a surface material.
    void addSurfaceFlags(const ShaderNode& entry, const ShaderNode& extension, float weight)
    {
        addSurfaceFlags(entry[materialEntryWord::code], opacityShare(entry), edgeRadiusOf(evaluator, extension),
                        extension[extensionWord::normal], weight);
    }

    void addSurfaceFlags(std::uint16_t word, float share, float edgeRadius, std::uint16_t normalOperand, float weight)
    {
        opacity += weight * share;
        if (oriented)
            return;
        oriented = true;
        if (!has(word, materialBit::smooth))
            closure.orient(hit.geometricNormal);
        // Edges round the surface the maps then perturb.
        if (edgeRadius > 0.0f)
            closure.orient(context.roundedNormal(hit, edgeRadius, closure.normal));
        if (has(word, materialBit::normalMap))
            applyNormalMap(normalOperand);
        else if (has(word, materialBit::bump))
            applyBump(normalOperand);
    }

    void applyNormalMap(std::uint16_t index)
    {
        const Float4 c = evaluator.evaluate(index, point());
        const Float3 local{2.0f * c.x - 1.0f, 2.0f * c.y - 1.0f, 2.0f * c.z - 1.0f};
        const Float3 n = add(add(scale(closure.tangent, local.x), scale(closure.bitangent, local.y)),
                             scale(closure.normal, local.z));
        if (isFinite(n) && dot(n, n) > 1e-12f && dot(n, hit.geometricNormal) > 0.0f)
            closure.orient(n);
    }

    void applyBump(std::uint16_t index)
    {
        const float h = evaluator.scalar(index, point(), 0.0f);
        auto shifted = [&](const Float3& along, float du, float dv) {
            TexturePoint p = point();
            p.position = add(p.position, scale(along, bumpStep));
            p.objectPosition = add(p.objectPosition, scale(along, bumpStep));
            for (Float3& uv : p.uvw)
                uv = {uv.x + du, uv.y + dv, uv.z};
            return (evaluator.scalar(index, p, 0.0f) - h) / bumpStep;
        };
        const float slopeU = shifted(closure.tangent, bumpStep, 0.0f);
        const float slopeV = shifted(closure.bitangent, 0.0f, bumpStep);
        const Float3 n = sub(closure.normal, add(scale(closure.tangent, slopeU), scale(closure.bitangent, slopeV)));
        if (isFinite(n) && dot(n, hit.geometricNormal) > 0.0f)
            closure.orient(n);
    }

    void addEmission(std::uint16_t index, float weight)
    {
        addWeightedEmission(closure.emission, context.emission(index, hit), weight);
    }

    void addMedium(std::uint16_t index, float weight)
    {
        // The heaviest share names the medium behind a mixed surface.
        if (index != shaderCode::none && weight > mediumWeight)
        {
            mediumWeight = weight;
            closure.medium = index;
        }
    }

    void shareParts(SharedParts& parts, const ShaderNode& entry) const
    {
        parts.entry = entry;
        parts.extension = evaluator.shaderProgram().entry(entry[materialEntryWord::extension]);
        parts.opacity = opacityShare(entry);
        parts.edgeRadius = edgeRadiusOf(evaluator, parts.extension);
    }

    // The parts of a diffuse material at this hit, as every hit shares them when its operands
    // are plain.
    DiffuseParts diffuseParts(const ShaderNode& entry) const
    {
        DiffuseParts parts;
        shareParts(parts, entry);
        const Spectrum albedo = spectrum(entry[diffuseWord::colour]);
        Spectrum transmission = spectrum(entry[diffuseWord::transmission]);
        const Spectrum original = transmission;
        transmission = cappedShare(transmission, albedo);
        parts.reflection.kind = Lobe::Kind::Diffuse;
        parts.reflection.weight = cappedShare(albedo, original);
        parts.reflection.roughness = clampUnit(evaluator.scalar(entry[diffuseWord::roughness], point(), 0.0f));
        parts.transmission.kind = Lobe::Kind::Transmissive;
        parts.transmission.weight = transmission;
        return parts;
    }

    // Reflection and transmission together never pass on more light than arrives: one of the
    // two, given the other, scaled down where they sum to more than 1.
    static Spectrum cappedShare(Spectrum share, const Spectrum& other)
    {
        for (int i = 0; i < spectralSamples; ++i)
        {
            const float total = share[i] + other[i];
            if (total > 1.0f)
                share[i] /= total;
        }
        return share;
    }

    // Whether all but the albedo of a diffuse material are the same at every hit.
    bool allButAlbedoArePlain(const ShaderNode& entry) const
    {
        const KernelShaderProgram& program = evaluator.shaderProgram();
        return isPlainGrey(program, entry[diffuseWord::transmission]) &&
               isPlainScalar(program, entry[diffuseWord::roughness]) && opacityIsPlain(program, entry);
    }

    void addDiffuse(std::uint16_t index, const ShaderNode& entry, float weight)
    {
        const DiffuseParts parts = diffuseParts(entry);
        // The albedo is worked out again at each hit only beside a black transmission, which it
        // shares no light with.
        if (allButAlbedoArePlain(entry))
        {
            const bool albedoOfHit = !isPlainGrey(evaluator.shaderProgram(), entry[diffuseWord::colour]);
            if (!albedoOfHit || parts.transmission.weight.isBlack())
                kept.keep(index, parts, albedoOfHit);
        }
        addDiffuse(parts, weight, parts.reflection.weight);
    }

    // Out of line: inlined, the kept materials grow addMaterial past what the compiler still
    // inlines into evaluateSurface, and every hit then pays a call for the material's entry.
    __attribute__((noinline)) void addKeptDiffuse(const DiffuseParts& parts, bool albedoOfHit, float weight)
    {
        addDiffuse(parts, weight,
                   albedoOfHit ? cappedShare(spectrum(parts.entry[diffuseWord::colour]), Spectrum{})
                               : parts.reflection.weight);
    }

    // The parts with albedo for the reflection's colour.
    void addDiffuse(const DiffuseParts& parts, float weight, const Spectrum& albedo)
    {
        const std::uint16_t word = parts.entry[diffuseWord::code];
        addSurfaceFlags(word, parts.opacity, parts.edgeRadius, parts.extension[diffuseExtensionWord::normal], weight);
        addLobe(parts.reflection, weight, albedo);
        if (!parts.transmission.weight.isBlack())
        {
            addLobe(parts.transmission, weight);
            addMedium(parts.extension[diffuseExtensionWord::medium], weight);
        }
        if (has(word, materialBit::emission))
            addEmission(parts.entry[diffuseWord::emission], weight);
        if (has(word, materialBit::matte))
            matte += weight;
    }

    Spectrum filmThickness(std::uint16_t index) const
    {
        const float width = evaluator.scalar(index, point(), 0.0f);
        return Spectrum::constant(std::isfinite(width) && width > 0.0f ? width * filmNanometresPerUnit : 0.0f);
    }

    GlossyParts glossyParts(const ShaderNode& entry) const
    {
        GlossyParts parts;
        shareParts(parts, entry);
        float ior = evaluator.value(parts.extension[glossyExtensionWord::index], 1.3f);
        if (!(ior >= 1.0f) || !std::isfinite(ior))
            ior = 1.0f;
        Lobe& coat = parts.coat;
        coat.kind = Lobe::Kind::Microfacet;
        coat.roughness = clampUnit(evaluator.scalar(entry[glossyWord::roughness], point(), 0.0632f));
        coat.ior = Spectrum::constant(ior);
        coat.filmThickness = filmThickness(entry[glossyWord::filmWidth]);
        coat.filmIor = std::max(1.0f, evaluator.value(entry[glossyWord::filmIndex], 1.45f));
        parts.base.kind = Lobe::Kind::CoatedDiffuse;
        colourGlossy(parts);
        return parts;
    }

    // The colours of a glossy material's parts at this hit, and the share of light its coat
    // (of the index the parts hold) keeps from the base.
    void colourGlossy(GlossyParts& parts) const
    {
        const ShaderNode& entry = parts.entry;
        const float ior = parts.coat.ior[0];
        const Spectrum specular = clampSpectrum(spectrum(entry[glossyWord::specular]), 0.0f, 1.0f);
        parts.coat.weight = specular;
        parts.base.weight = clampSpectrum(spectrum(entry[glossyWord::diffuse]), 0.0f, 1.0f);
        const float f0 = (ior - 1.0f) / (ior + 1.0f);
        parts.base.coatReflectance = clampUnit(f0 * f0 * specular.maximum());
    }

    void addGlossy(std::uint16_t index, const ShaderNode& entry, float weight)
    {
        const KernelShaderProgram& program = evaluator.shaderProgram();
        const GlossyParts parts = glossyParts(entry);
        // Kept when all but its colours are the same at every hit (the indices are values, which
        // never read it); colours that read it are worked out again at each.
        if (isPlainScalar(program, entry[glossyWord::roughness]) &&
            isPlainScalar(program, entry[glossyWord::filmWidth]) && opacityIsPlain(program, entry))
            kept.keep(index, parts,
                      !isPlainGrey(program, entry[glossyWord::specular]) ||
                          !isPlainGrey(program, entry[glossyWord::diffuse]));
        addGlossy(parts, weight);
    }

    // Out of line for the reason addKeptDiffuse is; the plain glossy apart, as the colours'
    // copy of the parts made its every hit pay for a larger frame.
    __attribute__((noinline)) void addKeptGlossy(const GlossyParts& parts, float weight)
    {
        addGlossy(parts, weight);
    }

    __attribute__((noinline)) void addKeptColouredGlossy(const GlossyParts& parts, float weight)
    {
        GlossyParts coloured = parts;
        colourGlossy(coloured);
        addGlossy(coloured, weight);
    }

    void addGlossy(const GlossyParts& parts, float weight)
    {
        addSurfaceFlags(parts.entry[glossyWord::code], parts.opacity, parts.edgeRadius,
                        parts.extension[glossyExtensionWord::normal], weight);
        addLobe(parts.base, weight);
        addLobe(parts.coat, weight);
    }

    void addMix(std::uint16_t index, const ShaderNode& entry, float weight, int depth)
    {
        MixParts parts;
        parts.first = entry[mixMaterialWord::first];
        parts.second = entry[mixMaterialWord::second];
        parts.amount = mixAmount(evaluator, entry, point());
        if (isPlainScalar(evaluator.shaderProgram(), entry[mixMaterialWord::amount]))
            kept.keep(index, parts);
        addMix(parts, weight, depth);
    }

    void addMix(const MixParts& parts, float weight, int depth)
    {
        // A sub-material that is none, or no material, leaves its share black.
        addMaterial(parts.first, weight * (1.0f - parts.amount), depth + 1);
        addMaterial(parts.second, weight * parts.amount, depth + 1);
    }

    // The glass's lobe with the index seen from the front; a dispersive glass's index is the
    // hit's wavelengths'.
    SpecularParts specularParts(const ShaderNode& entry) const
    {
        SpecularParts parts;
        shareParts(parts, entry);
        float ior = evaluator.value(entry[specularWord::index], 1.45f);
        if (!(ior > 0.0f) || !std::isfinite(ior))
            ior = 1.0f;
        const float cauchyB = has(entry[specularWord::code], materialBit::dispersion)
                                  ? evaluator.value(parts.extension[specularExtensionWord::dispersion], 0.0f)
                                  : 0.0f;
        Lobe& glass = parts.glass;
        glass.kind = Lobe::Kind::Dielectric;
        glass.weight = clampSpectrum(spectrum(entry[specularWord::reflection]), 0.0f, 1.0f);
        glass.transmission = clampSpectrum(spectrum(entry[specularWord::transmission]), 0.0f, 1.0f);
        glass.roughness = clampUnit(evaluator.scalar(parts.extension[specularExtensionWord::roughness], point(), 0.0f));
        glass.dispersive = std::isfinite(cauchyB) && cauchyB != 0.0f;
        for (int i = 0; i < spectralSamples; ++i)
        {
            // Cauchy: n(λ) = A + B / λ², A chosen so that the nominal index holds at the D line.
            float n = ior;
            if (glass.dispersive)
            {
                const float micrometres = hit.wavelengths.nm[i] * 1e-3f;
                n = ior + cauchyB * (1.0f / (micrometres * micrometres) -
                                     1.0f / (nominalIndexMicrometres * nominalIndexMicrometres));
                if (!(n > 0.0f))
                    n = ior;
            }
            glass.ior[i] = n;
        }
        glass.filmThickness = filmThickness(entry[specularWord::filmWidth]);
        glass.filmIor = std::max(1.0f, evaluator.value(entry[specularWord::filmIndex], 1.45f));
        return parts;
    }

    // Whether a glass's parts are the same at every hit: no dispersion, and plain operands and
    // greys where an operand could read the hit (the indices are values, which never do).
    bool specularPartsArePlain(const SpecularParts& parts) const
    {
        const KernelShaderProgram& program = evaluator.shaderProgram();
        const ShaderNode& entry = parts.entry;
        return !parts.glass.dispersive && isPlainGrey(program, entry[specularWord::reflection]) &&
               isPlainGrey(program, entry[specularWord::transmission]) &&
               isPlainScalar(program, parts.extension[specularExtensionWord::roughness]) &&
               isPlainScalar(program, entry[specularWord::filmWidth]) && opacityIsPlain(program, entry);
    }

    void addSpecular(std::uint16_t index, const ShaderNode& entry, float weight)
    {
        const SpecularParts parts = specularParts(entry);
        if (specularPartsArePlain(parts))
            kept.keep(index, parts);
        addSpecular(parts, weight);
    }

    // Out of line for the reason addKeptDiffuse is.
    __attribute__((noinline)) void addKeptSpecular(const SpecularParts& parts, float weight)
    {
        addSpecular(parts, weight);
    }

    void addSpecular(const SpecularParts& parts, float weight)
    {
        const std::uint16_t word = parts.entry[specularWord::code];
        addSurfaceFlags(word, parts.opacity, parts.edgeRadius, parts.extension[specularExtensionWord::normal], weight);
        Lobe glass = parts.glass;
        if (hit.backface)
            for (int i = 0; i < spectralSamples; ++i)
                glass.ior[i] = 1.0f / parts.glass.ior[i];
        addLobe(glass, weight);
        addMedium(parts.extension[specularExtensionWord::medium], weight);
        if (has(word, materialBit::fakeShadows))
        {
            fakeShadows += weight;
            closure.shadowTransmission = closure.shadowTransmission + weight * parts.glass.transmission;
        }
        if (has(word, materialBit::refractionAlpha))
            refractionAlpha += weight;
    }

    void addPortal(const ShaderNode& entry, float weight)
    {
        portalWeight += weight;
        closure.portalEnabled = closure.portalEnabled || has(entry[portalWord::code], materialBit::portalEnabled);
    }

    const ShadingContext& context;
    const ShaderProgramEvaluator& evaluator;
    const ColourSpectra& colours;
    MaterialParts& kept;
    const SurfaceHit& hit;
    const Visibility& layer;
    // Where textures are read, made at the first read: a material of plain values reads none.
    mutable std::optional<PlacedPoint> where;
    SurfaceClosure& closure;
    bool oriented = false;
};

} // namespace

// An emission whose colour and distribution read nothing of the hit (none, or plain values):
// what its every front shares, so that a hit works out only what its wavelengths make of it.
struct EmissionParts
{
    SurfaceEmission flags; // its light pass and whether it illuminates
    std::uint16_t flagWord = 0;
    bool coloured = false; // else no colour: black
    Float4 colour{0, 0, 0, 0};
    bool shaped = false; // a distribution, of this value everywhere
    float shape = 1.0f;
    float power = 1.0f;
    float kelvin = 6500.0f;
};

struct ShadingContext::Program
{
    Program(const BlockContext& block, const DeviceScene* scene) : evaluator(block, scene), scene(scene) {}
    ShaderProgramEvaluator evaluator;
    const DeviceScene* scene;
    // Filled as hits meet materials; a context serves one block on one thread.
    MaterialParts kept;
    KeptEntries<EmissionParts, 4> emissions;
};

ShadingContext::ShadingContext(const BlockContext& block, const DeviceScene* scene)
    : colours(block), program(std::make_unique<Program>(block, scene))
{
}

ShadingContext::~ShadingContext() = default;

SurfaceClosure ShadingContext::evaluateSurface(const SurfaceHit& hit) const
{
    return evaluateSurface(hit, visibility(hit));
}

SurfaceClosure ShadingContext::evaluateSurface(const SurfaceHit& hit, const Visibility& layer) const
{
    SurfaceClosure closure = SurfaceClosure::at(hit);
    closure.visibility = layer;
    MaterialBuilder builder(*this, program->evaluator, colours, program->kept, hit, layer, closure);
    // One closure returned on every path, so that it is built in the caller's place, not copied.
    if (!builder.addMaterial(hit.materialEntry, 1.0f, 0))
    {
        closure = SurfaceClosure::diffuse(hit, Spectrum::constant(builtInAlbedo));
        closure.visibility = layer;
        return closure;
    }
    // Portals let everything through; the rest of the opacity is the materials'.
    closure.opacity = clampUnit(builder.opacity);
    closure.portal = builder.portalWeight >= 0.5f;
    closure.matte = builder.matte >= 0.5f;
    closure.fakeShadows = builder.fakeShadows >= 0.5f;
    closure.refractionAlpha = builder.refractionAlpha >= 0.5f;
    return closure;
}

SurfaceEmission ShadingContext::surfaceEmission(const SurfaceHit& hit) const
{
    EmissionGatherer gatherer(*this, program->evaluator, program->kept, hit, visibility(hit));
    gatherer.add(hit.materialEntry, 1.0f, 0);
    return gatherer.emission;
}

bool ShadingContext::knownOpaque(const SurfaceHit& hit) const
{
    const KeptMaterial* found = program->kept.find(hit.materialEntry);
    if (found == nullptr)
        return false;
    switch (found->kind())
    {
    // Neither makes portals or fake shadows; the coverage is the kept share alone.
    case KeptMaterial::Kind::Diffuse:
    case KeptMaterial::Kind::DiffuseAlbedoOfHit: return found->diffuse().opacity == 1.0f;
    case KeptMaterial::Kind::Glossy:
    case KeptMaterial::Kind::GlossyColoursOfHit: return found->glossy().opacity == 1.0f;
    default: return false;
    }
}

Visibility ShadingContext::visibility(const SurfaceHit& hit) const
{
    if (hit.objectLayerEntry == lastLayerEntry)
        return lastVisibility;
    Visibility result;
    const ShaderNode entry = program->evaluator.shaderProgram().entry(hit.objectLayerEntry);
    if (entry[objectLayerWord::code] == shaderCode::objectLayer)
    {
        result.general = clampUnit(program->evaluator.value(entry[objectLayerWord::visibility], 1.0f));
        result.camera = entry[objectLayerWord::camera] != 0;
        result.shadow = entry[objectLayerWord::shadow] != 0;
        const float seed = program->evaluator.value(entry[objectLayerWord::randomSeed], 0.0f);
        result.randomSeed = std::isfinite(seed) ? seed : 0.0f;
        const std::uint16_t layerId = entry[objectLayerWord::layerId];
        result.layerId = layerId == shaderCode::none ? 1 : layerId;
    }
    lastLayerEntry = hit.objectLayerEntry;
    lastVisibility = result;
    return result;
}

namespace {

// The radiance of an emission's colour at the hit's wavelengths, as its parts make it.
Spectrum emittedRadiance(const EmissionParts& parts, Spectrum colour, const Wavelengths& wavelengths)
{
    if ((parts.flagWord & emissionBit::blackBody) != 0)
        for (int i = 0; i < spectralSamples; ++i)
            colour[i] *= blackBody(wavelengths.nm[i], parts.kelvin, (parts.flagWord & emissionBit::normalize) != 0);
    if (parts.shaped)
        colour = parts.shape * colour;
    const float power = parts.power;
    return clampSpectrum((std::isfinite(power) ? std::max(0.0f, power) : 0.0f) * colour, 0.0f, 1e30f);
}

} // namespace

SurfaceEmission ShadingContext::emission(std::uint16_t index, const SurfaceHit& hit) const
{
    SurfaceEmission result;
    if (index == shaderCode::none)
        return result;
    if (const EmissionParts* kept = program->emissions.find(index))
    {
        result = kept->flags;
        // Surfaces emit from their front.
        if (!hit.backface)
            result.radiance = emittedRadiance(
                *kept, kept->coloured ? clampSpectrum(colours.of(kept->colour, hit.wavelengths), 0.0f, 1e30f) : Spectrum{},
                hit.wavelengths);
        return result;
    }
    const ShaderProgramEvaluator& evaluator = program->evaluator;
    const KernelShaderProgram& shaderProgram = evaluator.shaderProgram();
    const ShaderNode entry = shaderProgram.entry(index);
    // An entry past the program reads blank: no emission.
    if (entry[emissionWord::power] == shaderCode::none && entry[emissionWord::colour] == shaderCode::none)
        return result;
    EmissionParts parts;
    parts.flagWord = entry[emissionWord::flags];
    parts.flags.illuminates = (parts.flagWord & emissionBit::illumination) != 0;
    const std::uint16_t lightPassId = entry[emissionWord::lightPassId];
    parts.flags.lightPassId = lightPassId == shaderCode::none ? 0 : lightPassId;
    result = parts.flags;
    if (hit.backface)
        return result;
    const TexturePoint point = pointOf(hit, visibility(hit));
    parts.power = evaluator.value(entry[emissionWord::power], 1.0f);
    if ((parts.flagWord & emissionBit::blackBody) != 0)
        parts.kelvin = evaluator.value(entry[emissionWord::temperature], 6500.0f);
    // The distribution (a grey texture, 1 unless connected) shapes the emission over the
    // hemisphere: it is looked up at the spherical coordinates of the direction towards the
    // viewer in the surface's frame, the normal as "up". A plain one reads no direction.
    const std::uint16_t distribution = entry[emissionWord::distribution];
    parts.shaped = distribution != shaderCode::none;
    const bool plainShape = isPlainScalar(shaderProgram, distribution);
    if (parts.shaped && plainShape)
        parts.shape = evaluator.scalar(distribution, point, 1.0f);
    else if (parts.shaped)
    {
        const Float3 n = hit.shadingNormal;
        const Float3 t = normalize(cross(std::fabs(n.x) < 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0}, n));
        const Float3 b = cross(n, t);
        const Float3 view = scale(hit.rayDirection, -1.0f);
        TexturePoint direction = TexturePoint::ofDirection({dot(view, t), dot(view, n), dot(view, b)});
        parts.shape = evaluator.scalar(distribution, direction, 1.0f);
    }
    const std::uint16_t colourOperand = entry[emissionWord::colour];
    result.radiance = emittedRadiance(
        parts, clampSpectrum(evaluator.spectrum(colourOperand, point, hit.wavelengths, colours), 0.0f, 1e30f),
        hit.wavelengths);
    // A plain colour's spectrum is that of its value at every hit (none gives black).
    if (plainShape && isPlainScalar(shaderProgram, colourOperand))
    {
        parts.coloured = colourOperand != shaderCode::none;
        if (parts.coloured)
            parts.colour = evaluator.evaluate(colourOperand, point);
        program->emissions.take(index) = parts;
    }
    return result;
}

float ShadingContext::edgeRadius(std::uint16_t materialEntry) const
{
    const ShaderProgramEvaluator& evaluator = program->evaluator;
    const ShaderNode entry = evaluator.shaderProgram().entry(materialEntry);
    switch (materialKind(entry[materialEntryWord::code]))
    {
    case MaterialKind::Diffuse:
    case MaterialKind::Glossy:
    case MaterialKind::Specular: {
        return edgeRadiusOf(evaluator, evaluator.shaderProgram().entry(entry[materialEntryWord::extension]));
    }
    default: return 0.0f;
    }
}

Float3 ShadingContext::roundedNormal(const SurfaceHit& hit, float radius, const Float3& shadingNormal) const
{
    const DeviceScene* scene = program->scene;
    if (scene == nullptr)
        return shadingNormal;
    const RoundedEdges edges(*scene, [&](std::uint32_t slot) {
        const std::uint32_t entry = scene->materialEntry(slot);
        return entry < noEntry && edgeRadius(std::uint16_t(entry)) > 0.0f;
    });
    return edges.bend(hit, radius, shadingNormal);
}

MediumProperties ShadingContext::medium(std::uint16_t index, const SurfaceHit& where) const
{
    MediumProperties result;
    if (index == shaderCode::none)
        return result;
    const ShaderProgramEvaluator& evaluator = program->evaluator;
    const ShaderNode entry = evaluator.shaderProgram().entry(index);
    // Media have code 0 with their flag bits only, and always an absorption operand.
    if ((entry[mediumWord::flags] & ~mediumBit::all) != 0 || entry[mediumWord::absorption] == shaderCode::none)
        return result;
    result.present = true;
    const TexturePoint point = pointOf(where, visibility(where));
    float density = evaluator.value(entry[mediumWord::scale], 1.0f);
    density = std::isfinite(density) ? std::max(0.0f, density) : 0.0f;
    result.absorption = clampSpectrum(
        density * evaluator.spectrum(entry[mediumWord::absorption], point, where.wavelengths, colours), 0.0f, 1e30f);
    if (entry[mediumWord::scattering] != shaderCode::none)
    {
        const Spectrum scattering = evaluator.spectrum(entry[mediumWord::scattering], point, where.wavelengths, colours);
        result.scattering = clampSpectrum(density * scattering, 0.0f, 1e30f);
    }
    if ((entry[mediumWord::flags] & mediumBit::emission) != 0)
    {
        SurfaceHit inside = where;
        inside.backface = false;
        result.emission = density * emission(entry[mediumWord::emission], inside).radiance;
    }
    const float g = evaluator.value(entry[mediumWord::direction], 0.0f);
    result.anisotropy = std::isfinite(g) ? std::max(-0.99f, std::min(0.99f, g)) : 0.0f;
    return result;
}

} // namespace shading
} // namespace cudaStandIn
