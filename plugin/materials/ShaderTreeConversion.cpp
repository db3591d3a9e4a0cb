// The shader tree conversion: the entry rules and the plug-in's own shader types. The host's own
// shader types and the fallback for the others are in HostShaderConversion.cpp.
#include "ShaderTreeConversion.h"

#include <algorithm>

#include "settings/Settings.h"
#include "ConversionHelpers.h"
#include "ImageSequence.h"
#include "PluginParameterIds.h"
#include "ShaderConversion.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/PluginState.h"

// Keeps the shaders whose conversion runs, so that a tree that leads back into itself is cut.
class ConversionPath
{
public:
    // Tied to a scope so that every return of a conversion, early or late, removes its own entry.
    // Conversions nest strictly, hence the entry at the back is the one pushed here.
    ConversionPath(ShaderTreeConversion& conversion, const BaseList2D* shader) : path_(conversion.conversionPath_) { path_.push_back(shader); }
    ~ConversionPath() { path_.pop_back(); }
    ConversionPath(const ConversionPath&) = delete;
    ConversionPath& operator=(const ConversionPath&) = delete;

    // Compares pointers over the running conversions only. A shader used by two branches of a tree
    // is therefore no cycle: the first branch has left the path before the second one starts.
    static bool contains(const ShaderTreeConversion& conversion, const BaseList2D* shader)
    {
        const std::vector<const BaseList2D*>& path = conversion.conversionPath_;
        return std::find(path.begin(), path.end(), shader) != path.end();
    }

private:
    // Refers to the conversion's own vector, so the conversion object must outlive this guard.
    std::vector<const BaseList2D*>& path_;
};

// Unity batches join anonymous namespaces: the converters keep a namespace of their own.
namespace pluginShaderConversion {

// Read from every shader before its type is looked at, so this parameter number has one meaning
// for all types.
constexpr Int32 kBypass = 991;

void reportCycle(const BaseList2D* shader)
{
    info(String("Shader ") + shader->GetName() + String(" leads back into its own tree; that link is left out"));
}

// ---- The plug-in's shader types that are one node and its pins, a row each.

enum class PinStepKind : unsigned char {
    // Must stay the first enumerator: the steps a row leaves out are zero-initialised and have to
    // read as None.
    None,
    Real,
    Bool,
    Integer,
    // A real parameter as an integer pin (octaves, seeds).
    RealAsInteger,
    // A real length scaled to engine space.
    SceneLength,
    Texture,
    // The only kind that uses linkId; it needs one parameter for the value and another for the
    // shader.
    TextureOrValue,
    Transform,
    Projection,
};

// One pin of a row. id is the parameter read (the link for Texture, Transform and Projection);
// linkId is the link of TextureOrValue; preset stands for booleans and integers as well.
struct PinStep
{
    // Decides which of the other fields count; fields a kind does not use are left at 0.
    PinStepKind kind;
    Zizuza::PinId pin;
    Int32 id;
    Int32 linkId;
    // One Float serves all kinds: true is stored as 1.0 and an integer such as 5 as 5.0, and
    // writePin turns them back.
    Float preset;
};

// These builders are constexpr so that the table below can be a compile-time constant, and each
// one fills in the fields its kind ignores.
constexpr PinStep real(Zizuza::PinId pin, Int32 id, Float preset)
{
    return {PinStepKind::Real, pin, id, 0, preset};
}
constexpr PinStep boolean(Zizuza::PinId pin, Int32 id, bool preset)
{
    return {PinStepKind::Bool, pin, id, 0, preset ? 1.0 : 0.0};
}
constexpr PinStep integer(Zizuza::PinId pin, Int32 id, Int32 preset)
{
    return {PinStepKind::Integer, pin, id, 0, Float(preset)};
}
// Takes no preset, because ShaderConversion::realAsInteger reads with a default of 0.
constexpr PinStep realAsInteger(Zizuza::PinId pin, Int32 id)
{
    return {PinStepKind::RealAsInteger, pin, id, 0, 0.0};
}
constexpr PinStep sceneLength(Zizuza::PinId pin, Int32 id, Float preset)
{
    return {PinStepKind::SceneLength, pin, id, 0, preset};
}
constexpr PinStep texture(Zizuza::PinId pin, Int32 linkId)
{
    return {PinStepKind::Texture, pin, linkId, 0, 0.0};
}
// Takes no preset either; the value parameter is read further down, in setTexOrFloatPIN.
constexpr PinStep textureOrValue(Zizuza::PinId pin, Int32 valueId, Int32 linkId)
{
    return {PinStepKind::TextureOrValue, pin, valueId, linkId, 0.0};
}
// The pin is fixed for transforms and projections, so a row names only the link.
constexpr PinStep transform(Int32 linkId)
{
    return {PinStepKind::Transform, P_TRANSFORM, linkId, 0, 0.0};
}
constexpr PinStep projection(Int32 linkId)
{
    return {PinStepKind::Projection, P_PROJECTION, linkId, 0, 0.0};
}

// Tells convertRow which creation helper of ShaderConversion to use.
enum class NodePlace : unsigned char {
    Free,
    // Inside the caller's pin when there is one.
    PinOwnedOrFree,
};

// The length of the longest row, turbulence, which fills all nine steps. A row with a tenth step
// does not compile until this is raised.
constexpr size_t kMaxPinSteps = 9;

// Everything needed to convert a simple type: which node to make, where it goes and which pins to
// fill. A new type of this shape needs only a row and no function.
struct ShaderRow
{
    Int32 type;
    Zizuza::NodeType node;
    // Used for a free node only; a pin-owned node never sees it.
    const char* label;
    NodePlace place;
    // Passed on to createApiNode with the shader. It is 0 except for the random colour, which
    // passes its parameter number.
    Int32 index;
    // In the order the pins are written; the unused rest is None.
    PinStep steps[kMaxPinSteps];
};

constexpr NodePlace kFree = NodePlace::Free;
constexpr NodePlace kPinOwned = NodePlace::PinOwnedOrFree;

// One row per type, since the lookup stops at the first match. Similar parameters may need
// different steps: the fractal, turbulence and marble octaves are stored as reals and use
// realAsInteger, while the noise octaves are a true integer with default 5. The dirt radius is a
// length and goes through sceneLength.
constexpr ShaderRow kShaderRows[] = {
    {ID_FALLOFF_MAP, NT_TEX_FALLOFF, "foffTx", kFree, 0,
     {real(P_NORMAL, FALLOFF_NORMAL, 0.0), real(P_GRAZING, FALLOFF_GRAZING, 1.0), real(P_FALLOFF, FALLOFF_INDEX, 2.0)}},
    {ID_MIX_TEXTURE, NT_TEX_MIX, "mixTx", kFree, 0,
     {textureOrValue(P_AMOUNT, MIXTEXTURE_AMOUNT, MIXTEXTURE_AMOUNT_LINK), texture(P_TEXTURE1, MIXTEXTURE_FIRST_LINK),
      texture(P_TEXTURE2, MIXTEXTURE_SECOND_LINK)}},
    {ID_GAUSSIAN_SPECTRUM, NT_TEX_GAUSSIANSPECTRUM, "gausTx", kPinOwned, 0,
     {textureOrValue(P_WAVELENGTH, GAUSSIAN_WAVELENGTH, GAUSSIAN_WAVELENGTH_LINK), textureOrValue(P_WIDTH, GAUSSIAN_WIDTH, GAUSSIAN_WIDTH_LINK),
      textureOrValue(P_POWER, GAUSSIAN_POWER, GAUSSIAN_POWER_LINK)}},
    {ID_CLAMP_TEXTURE, NT_TEX_CLAMP, "clmpTx", kFree, 0,
     {textureOrValue(P_INPUT, CLAMP_INPUT, CLAMP_INPUT_LINK), textureOrValue(P_MIN, CLAMP_MIN, CLAMP_MIN_LINK),
      textureOrValue(P_MAX, CLAMP_MAX, CLAMP_MAX_LINK)}},
    {ID_COLOR_CORRECTION_TEXTURE, NT_TEX_COLORCORRECTION, "ccTx", kFree, 0,
     {texture(P_TEXTURE, COLORCORRECTION_TEXTURE_LINK), textureOrValue(P_BRIGHTNESS, COLORCORRECTION_BRIGHTNESS, COLORCORRECTION_BRIGHTNESS_LINK),
      boolean(P_INVERT, COLORCORRECTION_INVERT, false), real(P_HUE, COLORCORRECTION_HUE, 0.0), real(P_SATURATION, COLORCORRECTION_SATURATION, 1.0),
      real(P_CONTRAST, COLORCORRECTION_CONTRAST, 0.01), real(P_GAMMA, COLORCORRECTION_GAMMA, 1.0)}},
    {ID_INVERT_TEXTURE, NT_TEX_INVERT, "invTx", kPinOwned, 0, {texture(P_TEXTURE, INVERT_TEXTURE_LINK)}},
    {ID_COSINEMIX_TEXTURE, NT_TEX_COSINEMIX, "cosmTx", kFree, 0,
     {textureOrValue(P_AMOUNT, COSINEMIX_AMOUNT, COSINEMIX_AMOUNT_LINK), texture(P_TEXTURE1, COSINEMIX_FIRST_LINK),
      texture(P_TEXTURE2, COSINEMIX_SECOND_LINK)}},
    {ID_MULTIPLY_TEXTURE, NT_TEX_MULTIPLY, "multTx", kFree, 0, {texture(P_TEXTURE1, MULTIPLY_FIRST_LINK), texture(P_TEXTURE2, MULTIPLY_SECOND_LINK)}},
    {ID_CHECKS_MIX_TEXTURE, NT_TEX_CHECKS, "chkTx", kFree, 0, {transform(CHECKS_TRANSFORM_LINK), projection(CHECKS_PROJECTION_LINK)}},
    {ID_RIDGED_FRACTAL, NT_TEX_RGFRACTAL, "rdgFrcTx", kFree, 0,
     {textureOrValue(P_POWER, FRACTAL_POWER, FRACTAL_POWER_LINK), textureOrValue(P_OFFSET, FRACTAL_OFFSET, FRACTAL_OFFSET_LINK),
      textureOrValue(P_LACUNARITY, FRACTAL_LACUNARITY, FRACTAL_LACUNARITY_LINK), realAsInteger(P_OCTAVES, FRACTAL_OCTAVES),
      transform(FRACTAL_TRANSFORM_LINK), projection(FRACTAL_PROJECTION_LINK)}},
    {ID_TURBULENCE_TEXTURE, NT_TEX_TURBULENCE, "turbTx", kFree, 0,
     {textureOrValue(P_POWER, TURBULENCE_POWER, TURBULENCE_POWER_LINK), textureOrValue(P_OFFSET, TURBULENCE_OFFSET, TURBULENCE_OFFSET_LINK),
      textureOrValue(P_OMEGA, TURBULENCE_OMEGA, TURBULENCE_OMEGA_LINK), real(P_GAMMA, TURBULENCE_GAMMA, 1.0),
      boolean(P_INVERT, TURBULENCE_INVERT, false), boolean(P_TURBULENCE, TURBULENCE_TURBULENCE, true),
      realAsInteger(P_OCTAVES, TURBULENCE_OCTAVES), transform(TURBULENCE_TRANSFORM_LINK), projection(TURBULENCE_PROJECTION_LINK)}},
    {ID_MARBLE_TEXTURE, NT_TEX_MARBLE, "marblTx", kFree, 0,
     {textureOrValue(P_POWER, MARBLE_POWER, MARBLE_POWER_LINK), textureOrValue(P_OFFSET, MARBLE_OFFSET, MARBLE_OFFSET_LINK),
      textureOrValue(P_OMEGA, MARBLE_OMEGA, MARBLE_OMEGA_LINK), textureOrValue(P_VARIANCE, MARBLE_VARIANCE, MARBLE_VARIANCE_LINK),
      realAsInteger(P_OCTAVES, MARBLE_OCTAVES), transform(MARBLE_TRANSFORM_LINK), projection(MARBLE_PROJECTION_LINK)}},
    {ID_DIRT_TEXTURE, NT_TEX_DIRT, "dirtTx", kPinOwned, 0,
     {real(P_STRENGTH, DIRT_STRENGTH, 1.0), real(P_DETAILS, DIRT_DETAILS, 1.0), sceneLength(P_RADIUS, DIRT_RADIUS, 1.0),
      real(P_TOLERANCE, DIRT_TOLERANCE, 0.0), boolean(P_INVERT_NORMAL, DIRT_INVERT_NORMAL, false)}},
    {ID_RANDOM_COLOR, NT_TEX_RANDOMCOLOR, "", kPinOwned, RANDOMCOLOR_SEED, {realAsInteger(P_RANDOM_SEED, RANDOMCOLOR_SEED)}},
    {ID_NOISE_TEXTURE, NT_TEX_NOISE, "noise", kFree, 0,
     {boolean(P_INVERT, NOISE_INVERT, false), real(P_GAMMA, NOISE_GAMMA, 1.0), real(P_CONTRAST, NOISE_CONTRAST, 0.01),
      real(P_OMEGA, NOISE_OMEGA, 0.5), integer(P_OCTAVES, NOISE_OCTAVES, 5), integer(P_NOISE_TYPE, NOISE_KIND, 0),
      transform(NOISE_TRANSFORM_LINK), projection(NOISE_PROJECTION_LINK)}},
    {ID_POLYGON_SIDE, NT_TEX_SIDE, "sideTx", kFree, 0, {boolean(P_INVERT, POLYGONSIDE_INVERT, false)}},
};

// The result points into the constant table, so it stays valid for the life of the program. Null
// means the type needs a converter function or belongs to the host.
const ShaderRow* shaderRowOf(Int32 type)
{
    for (const ShaderRow& row : kShaderRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

// No null check: calls through a null handle are harmless, and a linked shader is converted even
// when the node could not be made.
void writePin(const ShaderConversion& c, Zizuza::ApiNode* n, const PinStep& s)
{
    switch (s.kind)
    {
    case PinStepKind::None: break;
    case PinStepKind::Real: c.setReal(n, s.pin, s.id, s.preset); break;
    // Undoes the packing of boolean(): any preset other than 0.0 is true.
    case PinStepKind::Bool: c.setBool(n, s.pin, s.id, s.preset != 0.0); break;
    case PinStepKind::Integer: c.setInteger(n, s.pin, s.id, Int32(s.preset)); break;
    // The cast to int picks the integer form of setPinValue, as a pin that holds a count needs.
    case PinStepKind::RealAsInteger: n->setPinValue(s.pin, int(c.realAsInteger(s.id)), true); break;
    // The scale is applied in Float and only the product is narrowed. With a sceneScale of 0.01, a
    // radius of 5 goes out as 0.05; a preset is scaled in the same way.
    case PinStepKind::SceneLength: n->setPinValue(s.pin, float(sceneScale * c.real(s.id, s.preset)), true); break;
    case PinStepKind::Texture: c.texture(n, s.pin, s.id); break;
    case PinStepKind::TextureOrValue: c.textureOrValue(n, s.pin, s.id, s.linkId); break;
    case PinStepKind::Transform: c.transform(n, s.id); break;
    case PinStepKind::Projection: c.projection(n, s.id); break;
    }
}

// Creates the node first and then writes its pins in the row's order, because linked shaders are
// converted while the pins are filled. The result may be null when the node could not be made.
Zizuza::ApiNode* convertRow(const ShaderConversion& c, const ShaderRow& row)
{
    Zizuza::ApiNode* n = row.place == NodePlace::PinOwnedOrFree ? c.pinOwnedOrFree(row.node, row.label, row.index)
                                                                 : c.freeNode(row.node, row.label, row.index);
    // Runs over the unused tail as well, where the None steps do nothing.
    for (const PinStep& s : row.steps)
        writePin(c, n, s);
    return n;
}

// ---- The plug-in's shader types whose conversion has a shape of its own.

Zizuza::ApiNode* rgbSpectrum(const ShaderConversion& c)
{
    // The colour's parameter number serves as the index of the free node; floatTexture below does
    // the same with its value.
    Zizuza::ApiNode* n = c.pinOwnedOrFree(NT_TEX_RGB, "", RGBSPECTRUM_COLOR);
    if (n != nullptr)
        n->set(A_VALUE, engineColour(c.vector(RGBSPECTRUM_COLOR, Vector64())), true);
    return n;
}

Zizuza::ApiNode* floatTexture(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.pinOwnedOrFree(NT_TEX_FLOAT, "", FLOATTEXTURE_VALUE);
    if (n != nullptr)
        n->set(A_VALUE, float(c.real(FLOATTEXTURE_VALUE, 0.0)), true);
    return n;
}

Zizuza::ApiNode* imageTexture(const ShaderConversion& c)
{
    // With images switched off on the link, nothing is made and no file name is resolved.
    if (!c.link->imagesEnabled)
        return nullptr;
    BaseDocument* doc = c.manager.doc;
    const String text = c.shader->GetDataInstance() != nullptr ? getParameterString(*c.shader, IMAGETEXTURE_FILE) : String();
    // The raw text is kept for the log line, while path is the name that the later steps work on.
    String path = texturePathFor(doc, Filename(text));
    bool fromBitmap = false;
    // An animated bitmap is either a movie, whose picture is copied from the host, or an image
    // sequence, for which the file name is replaced by the one getImageSekansName gives. A still
    // image keeps its path.
    if (isAnimatedBitmap(c.shader))
    {
        // Set before the image kind is checked, so the link counts as animated even when no node
        // comes out.
        c.link->animated = 1;
        if (isMovie(path))
            fromBitmap = true;
        else
            path = getImageSekansName(doc, c.shader, path);
    }
    // LOGOUT is a bit mask; only the material bit matters for this line.
    if (LOGOUT.load() & LOGTYPE_MATERIAL)
        info(String("IMAGE=") + text);
    static constexpr Zizuza::NodeType kImageTypes[] = {NT_TEX_IMAGE, NT_TEX_FLOATIMAGE, NT_TEX_ALPHAIMAGE};
    const Int32 kind = c.integer(IMAGETEXTURE_KIND, 0);
    // Guards the table index: kinds 0, 1 and 2 are the colour, float and alpha image, and anything
    // else ends here before a node is recorded.
    if (kind < 0 || kind > 2)
        return nullptr;
    Zizuza::ApiNode* n = c.freeNode(kImageTypes[kind], "imgTx");
    if (n == nullptr)
        return nullptr;
    // A node gets either pixels or a file name, not both. The copy writes into the node made
    // above, so the pins below are set alike for both sources.
    if (fromBitmap)
        c.manager.baking.makeTextureFromXBitmap(doc, c.link, c.shader, 0, n);
    else
        setFileName(n, path);
    c.textureOrValue(n, P_POWER, IMAGETEXTURE_POWER, IMAGETEXTURE_POWER_LINK);
    // Read once into a local, since the parameter is set back to 0 at the end while the node must
    // still get the value found here.
    const bool reload = c.boolean(IMAGETEXTURE_RELOAD, false);
    n->set(A_RELOAD, reload, true);
    // Files default to a gamma of 2.2, unlike shaders baked by the plug-in, whose images carry a
    // gamma of 1.
    c.setReal(n, P_GAMMA, IMAGETEXTURE_GAMMA, 2.2);
    c.setBool(n, P_INVERT, IMAGETEXTURE_INVERT, false);
    c.setInteger(n, P_BORDER_MODE, IMAGETEXTURE_BORDER_MODE, 0);
    c.transform(n, IMAGETEXTURE_TRANSFORM_LINK);
    c.projection(n, IMAGETEXTURE_PROJECTION);
    // The engine reloads the file once.
    if (reload)
        c.shader->SetParameter(DescID(IMAGETEXTURE_RELOAD), GeData(Int32(0)), DESCFLAGS_SET(128));
    return n;
}

Zizuza::ApiNode* scatteringMedium(const ShaderConversion& c)
{
    // Inside the caller's pin or free, and that choice also decides below how the three inputs are
    // attached.
    Zizuza::ApiNode* n = c.pinOwnedOrFree(NT_MED_SCATTERING, "sctMed");
    const struct
    {
        Zizuza::PinId pin;
        Int32 link;
    } inputs[] = {{P_ABSORPTION, SCATTERING_ABSORPTION_LINK}, {P_SCATTERING, SCATTERING_SCATTERING_LINK}, {P_EMISSION, SCATTERING_EMISSION_LINK}};
    for (const auto& in : inputs)
    {
        // An unlinked input is left as the node has it, with no replacement texture.
        if (c.linked(in.link) == nullptr)
            continue;
        // Inside an owner, the medium passes itself and the input pin on, so a type that can be
        // pin-owned is built in place. A free medium gets a free conversion and connects it.
        if (c.owner != nullptr)
            c.converted(in.link, n, in.pin);
        else
            n->connectTo(in.pin, c.converted(in.link), true, false);
    }
    // The phase function has no shader of its own: it is created inside the medium, and its
    // direction comes from a parameter of the medium shader.
    if (Zizuza::ApiNode* phase = n->createInternal(P_PHASE, NT_PHASE_SCHLICK, true, true))
        c.setReal(phase, P_SCATTERING_DIRECTION, SCATTERING_PHASE, 0.0);
    c.setReal(n, P_SCALE, SCATTERING_SCALE, 0.0);
    return n;
}

Zizuza::ApiNode* absorptionMedium(const ShaderConversion& c)
{
    // Made as a free node even when the caller offers an owner, unlike the scattering medium.
    Zizuza::ApiNode* n = c.freeNode(NT_MED_ABSORPTION, "absMed");
    // Tested first because connecting the null result of an empty link would still act on the pin.
    if (c.linked(ABSORPTION_ABSORPTION_LINK) != nullptr)
        n->connectTo(P_ABSORPTION, c.converted(ABSORPTION_ABSORPTION_LINK), true, false);
    c.setReal(n, P_SCALE, ABSORPTION_SCALE, 0.0);
    return n;
}

Zizuza::ApiNode* gradientTexture(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.freeNode(NT_TEX_GRADIENT, "gradTx");
    if (n == nullptr)
        return nullptr;
    // Any mode other than 0 lets shaders stand in for knot colours and for the two limits.
    const bool knotTextures = c.integer(GRADIENT_MODE, 0) != 0;
    // The custom data may be absent, in which case knots is null and the gradient is built from
    // its limit colours alone.
    const auto* knots = static_cast<const Gradient*>(c.shader->GetDataInstance()->GetCustomDataType(GRADIENT_KNOT_LIST, CUSTOMDATATYPE_GRADIENT));
    std::vector<BaseList2D*> knotShaders;
    if (knots != nullptr)
    {
        // The number of control points has to be set, and evaluated on the next line, before the
        // knots are written: writeGradientKnots fills no more knots than the node has pin pairs,
        // so three knots need six dynamic pins.
        n->set(A_NUM_CONTROLPOINTS, int(knots->GetKnotCount()), true);
        n->evaluate();
        n->connectTo(P_INPUT, c.converted(GRADIENT_INPUT_LINK, nullptr, P_TEXTURE), true, false);
        // The smooth switch is set on the node already sitting in the pin; when the pin is empty
        // the parameter is not applied.
        if (Zizuza::ApiNode* smooth = n->connectedNode(P_SMOOTH))
            smooth->set(A_VALUE, c.boolean(GRADIENT_SMOOTH, true), true);
        // In colour mode the list stays empty, and writeGradientKnots then uses the knots' own
        // colours.
        if (knotTextures)
            for (Int32 i = 0; i < knots->GetKnotCount(); ++i)
                knotShaders.push_back(c.linked(GRADIENT_FIRST_KNOT_LINK + i));
    }
    // Also called without knots: it then writes nothing and returns a count of 0, which the limits
    // below rely on.
    const KnotEnds ends = writeGradientKnots(c, n, knots, knotShaders);
    const struct
    {
        Zizuza::PinId pin;
        Int32 link;
        Int32 colour;
        Vector64 knot;
    } limits[] = {{P_MIN, GRADIENT_MIN_LINK, GRADIENT_MIN_COLOR, ends.first}, {P_MAX, GRADIENT_MAX_LINK, GRADIENT_MAX_COLOR, ends.last}};
    // Each limit takes the first source available: its linked shader in texture mode, else the
    // first or last knot colour, else its colour parameter. With knots at 0.1 and 0.9 and no
    // linked shaders, the minimum takes the colour at 0.1 and the maximum the one at 0.9.
    for (const auto& l : limits)
    {
        if (knotTextures && c.linked(l.link) != nullptr)
            n->connectTo(l.pin, c.converted(l.link), true, false);
        else if (Zizuza::ApiNode* rgb = n->createInternal(l.pin, NT_TEX_RGB, true, true))
            rgb->set(A_VALUE, engineColour(ends.count > 0 ? l.knot : c.vector(l.colour, Vector64())), true);
    }
    return n;
}

Zizuza::ApiNode* sineWave(const ShaderConversion& c)
{
    static constexpr Zizuza::NodeType kWaves[] = {NT_TEX_SINEWAVE, NT_TEX_TRIANGLEWAVE, NT_TEX_SAWWAVE};
    const Int32 kind = c.integer(SINEWAVE_KIND, 0);
    // Checked before the table is indexed and before a node is recorded; kind 2 is the saw wave,
    // and 3 or -1 converts to nothing.
    if (kind < 0 || kind > 2)
        return nullptr;
    Zizuza::ApiNode* n = c.freeNode(kWaves[kind], "wave");
    // Without an offset shader the pin ends empty.
    n->connectTo(P_OFFSET, c.converted(SINEWAVE_OFFSET_LINK, n, P_OFFSET), true, false);
    c.transform(n, SINEWAVE_TRANSFORM_LINK);
    c.projection(n, SINEWAVE_PROJECTION_LINK);
    return n;
}

// Texture and distribution inputs of both emissions: a pin-owned float texture without a
// shader. The black body converts a linked shader into its own pin when it is itself pin-owned
// and connects it otherwise; the texture emission always connects a free conversion.
void emissionInput(const ShaderConversion& c, Zizuza::ApiNode* emission, Zizuza::PinId pin, Int32 linkId, Float preset, bool alwaysConnect)
{
    // The preset is used only here, where no shader is linked.
    if (c.linked(linkId) == nullptr)
    {
        c.manager.makers.makeFloatTexInternal(emission, pin, preset);
        return;
    }
    if (c.owner != nullptr)
        c.converted(linkId, emission, pin);
    // A free emission comes only through this connection. A pin-owned one stops after the
    // conversion into its pin, unless alwaysConnect is set; then this step follows it.
    if (c.owner == nullptr || alwaysConnect)
        emission->connectTo(pin, c.converted(linkId), true, false);
}

// Values for the distribution and the texture or efficiency pin when nothing is linked, shared by
// both emissions.
constexpr Float kDistribution = 1.0;
constexpr Float kEfficiency = 0.025;

Zizuza::ApiNode* emissionNode(const ShaderConversion& c, Zizuza::NodeType type, const char* label)
{
    // Uses the emission pin of the owner whatever pin the caller named, which is why
    // pinOwnedOrFree does not serve here.
    return c.owner != nullptr ? c.owner->createInternal(P_EMISSION, type, true, true) : c.freeNode(type, label);
}

Zizuza::ApiNode* blackBodyEmission(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = emissionNode(c, NT_EMIS_BLACKBODY, "bbEmis");
    // Left early because the inputs below would otherwise be built for an emission that does not
    // exist.
    if (n == nullptr)
        return nullptr;
    c.setReal(n, P_TEMPERATURE, BLACKBODY_TEMPERATURE, 0.0);
    c.setReal(n, P_POWER, BLACKBODY_POWER, 0.0);
    c.setBool(n, P_NORMALIZE, BLACKBODY_NORMALIZE, false);
    c.setBool(n, P_SURFACE_BRIGHTNESS, BLACKBODY_SURFACE_BRIGHTNESS, false);
    c.setBool(n, P_ILLUMINATION, BLACKBODY_ILLUMINATION, false);
    c.setReal(n, P_SAMPLING_RATE, BLACKBODY_SAMPLING_RATE, 0.0);
    // The light pass defaults to 1, whereas the other numbers and switches of this node default to
    // 0 or false.
    c.setInteger(n, P_LIGHT_PASS_ID, BLACKBODY_LIGHT_PASS_ID, 1);
    emissionInput(c, n, P_DISTRIBUTION, BLACKBODY_DISTRIBUTION_LINK, kDistribution, false);
    emissionInput(c, n, P_TEX_OR_EFF, BLACKBODY_TEXTURE_LINK, kEfficiency, false);
    return n;
}

Zizuza::ApiNode* textureEmission(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = emissionNode(c, NT_EMIS_TEXTURE, "txEmis");
    if (n == nullptr)
        return nullptr;
    c.setReal(n, P_POWER, TEXTUREEMISSION_POWER_VALUE, 0.0);
    c.setReal(n, P_SAMPLING_RATE, TEXTUREEMISSION_SAMPLING_RATE, 0.0);
    c.setBool(n, P_SURFACE_BRIGHTNESS, TEXTUREEMISSION_SURFACE_BRIGHTNESS, false);
    c.setBool(n, P_ILLUMINATION, TEXTUREEMISSION_ILLUMINATION, false);
    c.setInteger(n, P_LIGHT_PASS_ID, TEXTUREEMISSION_LIGHT_PASS_ID, 1);
    // Passes true for alwaysConnect, the one difference in input handling from the black body.
    emissionInput(c, n, P_DISTRIBUTION, TEXTUREEMISSION_DISTRIBUTION_LINK, kDistribution, true);
    emissionInput(c, n, P_TEX_OR_EFF, TEXTUREEMISSION_TEXTURE_LINK, kEfficiency, true);
    return n;
}

Zizuza::ApiNode* transformShader(const ShaderConversion& c)
{
    const Zizuza::NodeType type = transformTypeOf(c.integer(TRANSFORM_MODE, 0));
    // An unknown mode has no node type, so the caller gets null and its transform stays unset.
    if (type == 0)
        return nullptr;
    Zizuza::ApiNode* n = c.freeNode(type, "transform");
    // Nine consecutive parameters in the order textureProjection also passes: rotation at v to v +
    // 2, scale at v + 3 to v + 5 and translation at v + 6 to v + 8. The uniform scale has a number
    // of its own. No object is involved, hence the null.
    const Int32 v = TRANSFORM_FIRST_VALUE;
    c.manager.transforms.setTransformValues(c.shader, nullptr, n, type, v, v + 1, v + 2, TRANSFORM_UNIFORM_VALUE, v + 3, v + 4, v + 5, v + 6, v + 7,
                                            v + 8);
    return n;
}

Zizuza::ApiNode* textureProjection(const ShaderConversion& c)
{
    BaseList2D* transformShader = c.linked(TEXTUREPROJECTION_TRANSFORM_LINK);
    // Filtered by Obase, because this link names a scene object and not a shader; linked() would
    // reject it.
    BaseList2D* object = getParameterLink(*c.shader, TEXTUREPROJECTION_OBJECT_LINK, Obase);
    const Int32 space = c.integer(PROJECTION_POSITION_TYPE, 0);
    const Int32 uvSet = c.integer(TEXTUREPROJECTION_UV_SET, 1);
    const Zizuza::NodeType type = TextureTransforms::getProjectionType(c.integer(PROJECTION_KIND, 2));
    if (c.owner != nullptr)
    {
        // The new projection is a free node, so one built earlier inside the owner's pin is
        // removed first. A graph-owned node is left alone, since other nodes may use it. This
        // happens before the type is checked, so an unknown kind also clears the old projection.
        Zizuza::ApiNode* previous = c.owner->inputNode(P_PROJECTION);
        if (previous != nullptr && !previous->graphOwned())
            previous->destroy();
    }
    if (type == 0)
        return nullptr;
    Zizuza::ApiNode* n = c.freeNode(type, "proj");
    if (n == nullptr)
        return nullptr;
    // A UVW projection is placed by its UV set; the other types take a position type instead.
    if (type == NT_PROJ_UVW)
        n->setPinValue(P_UV_SET, int(uvSet), true);
    else if (space >= 0 && space <= 2)
    {
        // Maps the stored choice to the engine's number: 0 to 1, 1 to 3 and 2 to 4. Any other
        // value leaves the pin as it is.
        static constexpr int kPositionTypes[] = {1, 3, 4};
        n->setPinValue(P_POSITION_TYPE, kPositionTypes[space], true);
    }
    // A linked transform shader wins over the projection's own values. Without one, a UVW
    // projection gets no transform, and the other types get one inside the pin.
    if (transformShader != nullptr)
        n->connectTo(P_TRANSFORM, c.manager.shaderTrees.convertZizuzaNodes(nullptr, P_TRANSFORM, transformShader, c.link), true, false);
    else if (type != NT_PROJ_UVW)
    {
        const Zizuza::NodeType transformType = transformTypeOf(c.integer(PROJECTION_TRANSFORM_MODE, 4));
        // An unknown mode falls back to the value transform, so the steps below have a type to
        // work with.
        const Zizuza::NodeType chosen = transformType != 0 ? transformType : NT_TRANSFORM_VALUE;
        Zizuza::ApiNode* t = n->createInternal(P_TRANSFORM, chosen, true, true);
        // Marks the link because the values now depend on an object outside the material. A linked
        // transform shader skips this, since the object is not used then.
        if (object != nullptr)
            c.link->objectDependent = 1;
        // Only a perspective projection with an object is mapped as by a camera, and that call
        // takes no uniform scale. A perspective projection without an object uses the plain
        // values.
        if (type == NT_PROJ_PERSPECTIVE && object != nullptr)
            c.manager.transforms.applyCameraMapping(c.shader, object, t, chosen, PROJECTION_ROTATION_X, PROJECTION_ROTATION_X + 1,
                                                    PROJECTION_ROTATION_X + 2, PROJECTION_SCALE_X, PROJECTION_SCALE_X + 1, PROJECTION_SCALE_X + 2,
                                                    PROJECTION_TRANSLATION_X, PROJECTION_TRANSLATION_X + 1, PROJECTION_TRANSLATION_X + 2);
        else
            c.manager.transforms.setTransformValues(c.shader, object, t, chosen, PROJECTION_ROTATION_X, PROJECTION_ROTATION_X + 1,
                                                    PROJECTION_ROTATION_X + 2, TEXTUREPROJECTION_UNIFORM, PROJECTION_SCALE_X, PROJECTION_SCALE_X + 1,
                                                    PROJECTION_SCALE_X + 2, PROJECTION_TRANSLATION_X, PROJECTION_TRANSLATION_X + 1,
                                                    PROJECTION_TRANSLATION_X + 2);
    }
    return n;
}

Zizuza::ApiNode* refShader(const ShaderConversion& c)
{
    // The reference builds no node of its own; its result is the node of the shader it points to.
    BaseList2D* referenced = c.linked(REFSHADER_LINK);
    if (referenced == nullptr)
        return nullptr;
    // The very node of this conversion, shared; but never one whose conversion is still running,
    // which would feed itself.
    if (ConversionPath::contains(c.manager.shaderTrees, referenced))
    {
        reportCycle(referenced);
        return nullptr;
    }
    // Must stay behind the path test: free nodes are recorded before their inputs are converted,
    // so this lookup could otherwise return one that is still being filled.
    if (Zizuza::ApiNode* earlier = c.link->findZizuza(referenced))
        return earlier;
    // Not converted so far, so it is done now, without an owner; a result kept inside one pin
    // could not be shared by later references.
    return c.converted(REFSHADER_LINK);
}

Zizuza::ApiNode* displacement(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.freeNode(NT_DISPLACEMENT, "disp");
    // Shift and amount are lengths and are scaled to engine units before being narrowed to float.
    n->setPinValue(P_SHIFT, float(sceneScale * c.real(DISPLACEMENT_SHIFT, 0.0)), true);
    n->setPinValue(P_AMOUNT, float(sceneScale * c.real(DISPLACEMENT_AMOUNT, 0.0)), true);
    const Int32 detail = c.integer(DISPLACEMENT_LEVEL_OF_DETAIL, 0);
    n->setPinValue(P_LEVEL_OF_DETAIL, int(detail), true);
    // The height texture bakes at 2 to the level of detail (within the bake limits).
    const Int32 savedSize = shdTextSize.load(), savedMaterialSize = matShdTexSize.load();
    // A detail of 8 bakes at 256. The clamp also keeps the shift defined: -2 becomes 0 and bakes
    // at 1, and large values stop at kMaxBakeExponent.
    shdTextSize.store(Int32(1) << std::clamp(detail, 0, kMaxBakeExponent));
    n->connectTo(P_TEXTURE, c.converted(DISPLACEMENT_TEXTURE_LINK), true, false);
    // Put back only after the texture is converted, because the bake reads the size during that
    // call. Both sizes are restored, so a change made while converting does not reach later
    // shaders.
    shdTextSize.store(savedSize);
    matShdTexSize.store(savedMaterialSize);
    return n;
}

// Types that need more than a list of pins. None of them has a row in kShaderRows, which is
// searched first and would hide the entry here.
const ShaderConverterEntry kPluginShaders[] = {
    {ID_RGB_SPECTRUM, rgbSpectrum},
    {ID_FLOAT_TEXTURE, floatTexture},
    {ID_IMAGE_TEXTURE, imageTexture},
    {ID_SCATTERING_MEDIUM, scatteringMedium},
    {ID_ABSORPTION_MEDIUM, absorptionMedium},
    {ID_GRADIENT_TEXTURE, gradientTexture},
    {ID_SINE_WAVE_TEXTURE, sineWave},
    {ID_BLACK_BODY_EMISSION, blackBodyEmission},
    {ID_TEXTURE_EMISSION, textureEmission},
    {ID_TRANSFORM, transformShader},
    {ID_TEXTURE_PROJECTION, textureProjection},
    {ID_REF_SHADER, refShader},
    {ID_ZIZUZA_DISPLACEMENT, displacement},
};

// With the bypass set, the colour correction, clamp and invert shaders stand for their input.
const struct
{
    Int32 type;
    // The parameter that links the shader standing in for the bypassed one.
    Int32 input;
    // Handed on as the pin of the nested conversion, but without an owner, so the input comes back
    // as a free node.
    Zizuza::PinId pin;
} kBypassInputs[] = {
    {ID_COLOR_CORRECTION_TEXTURE, COLORCORRECTION_TEXTURE_LINK, P_TEXTURE},
    {ID_CLAMP_TEXTURE, CLAMP_INPUT_LINK, P_INPUT},
    {ID_INVERT_TEXTURE, INVERT_TEXTURE_LINK, P_TEXTURE},
};

} // namespace pluginShaderConversion

ShaderConverter pluginShaderConverter(Int32 type)
{
    // Reached from outside the namespace through the declaration in the header, so the table
    // itself can stay private to it.
    return converterOf(pluginShaderConversion::kPluginShaders, type);
}

Zizuza::ApiNode* ShaderTreeConversion::convertZizuzaNodes(Zizuza::ApiNode* node, Zizuza::PinId pin, BaseList2D* shader, MatLink* link)
{
    // A set sendBreak makes each further conversion return null at once, so a deep tree unwinds
    // quickly. Callers must therefore expect null even for a linked shader of a known type.
    if (shader == nullptr || link == nullptr || sendBreak.load() != 0 || shader->GetDataInstance() == nullptr)
        return nullptr;
    // Has to come before the shader is put on the path, or each shader would find itself there and
    // be cut.
    if (ConversionPath::contains(*this, shader))
    {
        pluginShaderConversion::reportCycle(shader);
        return nullptr;
    }
    // A named object and not a temporary, so that the shader stays on the path until this function
    // returns and every nested conversion below can see it.
    const ConversionPath step(*this, shader);
    const ShaderConversion c {manager_, node, pin, shader, link};
    const Int32 type = shader->GetType();
    // Tested ahead of all converters, so a bypassed shader never makes a node of its own.
    if (c.boolean(pluginShaderConversion::kBypass, false))
    {
        // For example, a bypassed clamp whose input link holds a noise returns the converted
        // noise, and with an empty link the result is null.
        for (const auto& b : pluginShaderConversion::kBypassInputs)
            if (b.type == type)
                return convertZizuzaNodes(nullptr, b.pin, c.linked(b.input), link);
        // A type that is not in the list has no input to stand for it, so its bypass yields
        // nothing.
        return nullptr;
    }
    // The search goes from the simple rows to the plug-in's functions and then the host's types;
    // the first hit decides.
    if (const auto* row = pluginShaderConversion::shaderRowOf(type))
        return pluginShaderConversion::convertRow(c, *row);
    if (ShaderConverter convert = pluginShaderConverter(type))
        return convert(c);
    if (ShaderConverter convert = hostShaderConverter(type))
        return convert(c);
    // No converter knows the type, so the shader can only be sampled into an image, and that only
    // when the setting allows it. Otherwise the pin that asked for it gets null.
    return SHADERTOTEXTURE.load() ? manager_.baking.convertC4DShaderToImage(link, shader) : nullptr;
}
