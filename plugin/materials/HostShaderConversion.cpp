// The host's own shaders that shader trees convert into engine nodes directly. Any other host
// shader is baked into an image while the render settings ask for it (the entry's fallback).
#include <algorithm>

#include "ConversionHelpers.h"
#include "HostMaterialIds.h"
#include "ImageSequence.h"
#include "ShaderConversion.h"

// Unity batches join anonymous namespaces: the converters keep a namespace of their own.
namespace hostShaderConversion {

// Divides hue angles in radians down to half turns in filterShader.
constexpr Float kPi = 3.14159265358979323846;

Zizuza::ApiNode* colourShader(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.pinOwnedOrFree(NT_TEX_RGB, "", COLORSHADER_COLOR);
    Vector64 colour = c.vector(COLORSHADER_COLOR, Vector64());
    const Float brightness = c.real(COLORSHADER_BRIGHTNESS, 1.0);
    // The brightness scales the sRGB value before the curve is undone; scaling the linear result
    // by the same factor would give another colour.
    if (c.manager.colourProfile == 0)
        colour = TransformColor(colour * brightness, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
    if (n != nullptr)
        n->set(A_VALUE, engineColour(colour), true);
    return n;
}

Zizuza::ApiNode* bitmapShader(const ShaderConversion& c)
{
    // The flag on the link is raised but never lowered here, so one animated bitmap marks the link
    // whatever other bitmaps follow. It is raised even while images are disabled and no node is
    // made.
    const Int32 animated = isAnimatedBitmap(c.shader);
    if (animated)
        c.link->animated = 1;
    return c.link->imagesEnabled ? c.manager.baking.XBitmapToImageTexture(c.link, c.shader, animated) : nullptr;
}

Zizuza::ApiNode* falloffShader(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.freeNode(NT_TEX_FALLOFF, "foffTx");
    n->setPinValue(P_NORMAL, 0.0f, true);
    n->setPinValue(P_GRAZING, 1.0f, true);
    // The exponent is read only with the custom switch on; otherwise 1.5 applies, even if the
    // shader stores another one.
    n->setPinValue(P_FALLOFF, float(c.boolean(FALLOFFSHADER_CUSTOM, false) ? c.real(FALLOFFSHADER_EXPONENT, 1.0) : 1.5), true);
    return n;
}

// The mask (inverted when asked, scaled by a strength other than 1) drives the mix; without the
// mask the strength does.
Zizuza::ApiNode* fusionShader(const ShaderConversion& c)
{
    Zizuza::ApiNode* mix = c.freeNode(NT_TEX_MIX, "fusion");
    const Float strength = c.real(FUSIONSHADER_STRENGTH, 1.0);
    if (!c.boolean(FUSIONSHADER_USE_MASK, false))
        c.manager.makers.makeFloatTexInternal(mix, P_AMOUNT, strength);
    else
    {
        // Inversion comes before scaling. A mask value of 0.25 with strength 0.5 becomes 0.75,
        // then 0.375; scaled first it would end at 0.875. The variable holds the end of the chain
        // so far, which is what finally reaches the mix.
        Zizuza::ApiNode* chain = c.converted(FUSIONSHADER_MASK);
        if (c.boolean(FUSIONSHADER_INVERT_MASK, false))
        {
            Zizuza::ApiNode* invert = c.freeNode(NT_TEX_INVERT, "inv");
            invert->connectTo(P_TEXTURE, chain, true, false);
            chain = invert;
        }
        if (strength != 1.0)
        {
            Zizuza::ApiNode* scaled = c.freeNode(NT_TEX_COLORCORRECTION, "cc");
            scaled->setPinValue(P_BRIGHTNESS, float(strength), true);
            scaled->connectTo(P_TEXTURE, chain, true, false);
            chain = scaled;
        }
        mix->connectTo(P_AMOUNT, chain, true, false);
    }
    c.texture(mix, P_TEXTURE1, FUSIONSHADER_BLEND);
    c.texture(mix, P_TEXTURE2, FUSIONSHADER_BASE);
    if (!c.boolean(FUSIONSHADER_INVERT_OUTPUT, false))
        return mix;
    Zizuza::ApiNode* inverted = c.freeNode(NT_TEX_INVERT, "invout");
    inverted->connectTo(P_TEXTURE, mix, true, false);
    return inverted;
}

Zizuza::ApiNode* gradientShader(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.freeNode(NT_TEX_GRADIENT, "gradTx");
    if (n == nullptr)
        return nullptr;
    const auto* knots = static_cast<const Gradient*>(c.shader->GetDataInstance()->GetCustomDataType(COLORIZERSHADER_GRADIENT, CUSTOMDATATYPE_GRADIENT));
    if (knots != nullptr)
    {
        // The count is set and evaluated before writeGradientKnots runs, so that the node has its
        // pins for the knots by then.
        n->set(A_NUM_CONTROLPOINTS, int(knots->GetKnotCount()), true);
        n->evaluate();
        n->connectTo(P_INPUT, c.converted(COLORIZERSHADER_INPUT, nullptr, P_TEXTURE), true, false);
        if (Zizuza::ApiNode* smooth = n->connectedNode(P_SMOOTH))
            smooth->set(A_VALUE, true, true);
    }
    // Runs with null knots too. The colours it returns for the two ends go into the minimum and
    // maximum pins.
    const KnotEnds ends = writeGradientKnots(c, n, knots, {});
    for (const auto& end : {std::make_pair(P_MIN, ends.first), std::make_pair(P_MAX, ends.last)})
        if (Zizuza::ApiNode* rgb = n->createInternal(end.first, NT_TEX_RGB, true, true))
            rgb->set(A_VALUE, engineColour(end.second), true);
    return n;
}

Zizuza::ApiNode* filterShader(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.freeNode(NT_TEX_COLORCORRECTION, "cc");
    n->connectTo(P_TEXTURE, c.converted(FILTERSHADER_TEXTURE), true, false);
    const Float a = c.real(FILTERSHADER_BRIGHTNESS, 0.0), b = c.real(FILTERSHADER_LIGHTNESS, 0.0), s = c.real(FILTERSHADER_SATURATION, 0.0);
    // Radians become half turns, then values above 1 wrap to the negative side: 270 degrees gives
    // 1.5 and ends at -0.5, while 180 degrees stays at 1. Hues of 0 to 360 degrees thus land in -1
    // to 1.
    Float hue = c.real(FILTERSHADER_HUE, 0.0) / kPi;
    if (hue > 1.0)
        hue -= 2.0;
    // The host values are offsets around 0, the node's are factors around 1. Brightness 0.25 with
    // lightness 0.1 gives 1.6, and a saturation of -1 gives 0.
    n->setPinValue(P_BRIGHTNESS, float(1.0 + 2.0 * a + b), true);
    n->setPinValue(P_HUE, float(hue), true);
    n->setPinValue(P_SATURATION, float(s + 1.0), true);
    c.setReal(n, P_CONTRAST, FILTERSHADER_CONTRAST, 0.01);
    c.setReal(n, P_GAMMA, FILTERSHADER_GAMMA, 1.0);
    return n;
}

// Filled with the clone colours by the MoGraph export, which finds it in the link.
Zizuza::ApiNode* cloneColourShader(const ShaderConversion& c)
{
    return c.freeNode(NT_TEX_IMAGE, "mgcs");
}

// Each listed shader fills a band of the gradient around its place i / (n - 1), hard-edged.
Zizuza::ApiNode* shaderList(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.freeNode(NT_TEX_GRADIENT, "gradTx");
    if (n == nullptr)
        return nullptr;
    const Int32 wanted = std::max(c.integer(MGMULTISHADER_COUNT, 0), 0);
    // A band reaches half a step to both sides of its place. Three shaders give a step of 0.5 and
    // the bands 0 to 0.2499, 0.2501 to 0.7499 and 0.7501 to 1. A single shader has no neighbour,
    // and its step of 1 avoids a division by zero.
    const Float step = wanted > 1 ? 1.0 / Float(wanted - 1) : 1.0;
    constexpr Float kGap = 0.0001;
    n->createInternal(P_INPUT, NT_TEX_IMAGE, true, true);
    // Two control points per shader. The doubling runs in 64 bits because the count may exceed
    // half the int range.
    n->set(A_NUM_CONTROLPOINTS, int(std::min<Int64>(2 * Int64(wanted), std::numeric_limits<int>::max())), true);
    n->evaluate();
    // As many entries as the node took control points for.
    const Int32 count = std::min<Int32>(wanted, Int32(n->dynPinCount() / 4));
    const unsigned base = unsigned(n->staticPinCount());
    Zizuza::ApiNode* first = nullptr;
    Zizuza::ApiNode* last = nullptr;
    for (Int32 i = 0; i < count; ++i)
    {
        // The dynamic pins follow the static ones, four per shader: start position, shader, end
        // position, shader. The third shader starts at base + 8.
        const unsigned b = base + unsigned(4 * i);
        Zizuza::ApiNode* entry = c.converted(MGMULTISHADER_FIRST_LINK + i);
        if (i == 0)
            first = entry;
        last = entry;
        if (Zizuza::ApiNode* from = n->createInternalIx(b, NT_FLOAT, true, true))
            from->set(A_VALUE, float(std::max(0.0, i * step - step / 2 + kGap)), true);
        // The same node sits at both ends of the band, so interpolating between them changes
        // nothing.
        n->connectToIx(b + 1, entry, true, false);
        if (Zizuza::ApiNode* to = n->createInternalIx(b + 2, NT_FLOAT, true, true))
            to->set(A_VALUE, float(std::min(1.0, i * step + step / 2 - kGap)), true);
        n->connectToIx(b + 3, entry, true, false);
    }
    // With no entries both are still null, and null is what gets connected.
    n->connectTo(P_MIN, first, true, false);
    n->connectTo(P_MAX, last, true, false);
    n->setPinValue(P_SMOOTH, false, true);
    return n;
}

Zizuza::ApiNode* multiplyShader(const ShaderConversion& c)
{
    Zizuza::ApiNode* n = c.freeNode(NT_TEX_MULTIPLY, "multTx");
    // The colour defaults to white, which leaves the texture unchanged in the product.
    if (Zizuza::ApiNode* rgb = n->createInternal(P_TEXTURE1, NT_TEX_RGB, true, true))
        rgb->set(A_VALUE, engineColour(c.vector(MULTIPLYSHADER_COLOR, Vector64(1.0))), true);
    c.texture(n, P_TEXTURE2, MULTIPLYSHADER_TEXTURE);
    return n;
}

const ShaderConverterEntry kHostShaders[] = {
    {Xcolor, colourShader},       {Xbitmap, bitmapShader},        {Xfalloff, falloffShader},  {Xfusion, fusionShader},
    {Xcolorizer, gradientShader}, {Xfilter, filterShader},        {Xmgcolor, cloneColourShader}, {Xmgmulti, shaderList},
    {Xmultiply, multiplyShader},
};

} // namespace hostShaderConversion

ShaderConverter hostShaderConverter(Int32 type)
{
    return converterOf(hostShaderConversion::kHostShaders, type);
}
