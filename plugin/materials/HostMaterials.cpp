// The engine materials of host materials that are not the plug-in's own: the host's standard
// material channel by channel, the materials of another firm's renderer, and the host's hair
// material.
#include "HostMaterials.h"

#include "ConversionHelpers.h"
#include "HostMaterialIds.h"
#include "MaterialParameters.h"
#include "MatManager.h"
#include "ReflectanceLayers.h"
#include "core/HostParameters.h"
#include "core/MyPrefs.h"
#include "core/PluginState.h"
#include "settings/Settings.h"

namespace hostMaterials {


// The kinds an input goes to, in order of preference: the node is one kind, so an input reaches
// it when its kind is among them.
bool targets(Zizuza::NodeType type, std::initializer_list<Zizuza::NodeType> kinds)
{
    // The comparison is exact and the first match ends the search; an empty list matches no type.
    for (Zizuza::NodeType k : kinds)
        if (k == type)
            return true;
    return false;
}

} // namespace hostMaterials

using namespace hostMaterials;

// Integer halving gives the base-two logarithm rounded down: 1024 takes ten steps to reach 1 and
// returns 10, while 1000 passes 500, 250, 125, 62, 31, 15, 7, 3 and 1 and returns 9. A size of 1,
// 0 or less never enters the loop and returns 0.
Int32 displacementLevelOfDetail(Int32 size)
{
    Int32 level = 0;
    for (Int32 s = size; s > 1; s /= 2)
        ++level;
    return level;
}

// Depends on manager_.colourTransform, which convertStandardMaterial sets before it calls a
// channel method. A channel method called from elsewhere would work with whatever transformation
// was stored last.
Vector64 HostMaterials::transformed(const Vector64& colour) const
{
    return TransformColor(colour, COLORSPACETRANSFORMATION(manager_.colourTransform));
}

// No parent node or pin is passed on, because the callers connect the returned tree themselves,
// often behind a mix, multiply or invert node. Callers must expect null, both for a missing shader
// and for one the tree conversion returns nothing for.
Zizuza::ApiNode* HostMaterials::convertedShader(BaseList2D* shader, MatLink* link)
{
    return shader != nullptr ? manager_.shaderTrees.convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link) : nullptr;
}

// Runs the channels in a fixed order on one material node. Alpha comes before transparency, and
// both may connect to P_OPACITY on a diffuse or glossy material, so with both channels on the
// transparency's connection is the later one; swapping the calls would change which is made last.
void HostMaterials::convertStandardMaterial(Material* material, MatLink* link, Zizuza::NodeType type)
{
    // Has to precede the channels, since transformed() reads it. Profile 0 turns sRGB colours into
    // linear ones, and other profiles leave colours as they are. The value stays in the manager
    // after this method returns.
    manager_.colourTransform = manager_.colourProfile == 0 ? COLORSPACETRANSFORMATION_SRGB_TO_LINEAR : COLORSPACETRANSFORMATION_NONE;
    // Wider than its name: the same flag also decides whether the bump and normal trees are
    // connected, so a change to this list affects three pins.
    const bool opacityTarget = targets(type, {NT_MAT_DIFFUSE, NT_MAT_SPECULAR, NT_MAT_GLOSSY});
    if (targets(type, {NT_MAT_GLOSSY, NT_MAT_DIFFUSE}))
        convertStandardColour(material, link);
    if (material->GetChannelState(CHANNEL_LUMINANCE))
        convertStandardLuminance(material, link, type);
    if (material->GetChannelState(CHANNEL_ALPHA))
        convertStandardAlpha(material, link, opacityTarget);
    if (material->GetChannelState(CHANNEL_TRANSPARENCY))
        convertStandardTransparency(material, link, type);
    if (material->GetChannelState(CHANNEL_BUMP))
        convertStandardBump(material, link, opacityTarget);
    if (material->GetChannelState(CHANNEL_DISPLACEMENT))
        convertStandardDisplacement(material, link);
    if (material->GetChannelState(CHANNEL_NORMAL))
        convertStandardNormal(material, link, opacityTarget);
    // Called without a channel test because the method reads the channel states itself and, on
    // hosts without reflectance layers, falls back to the specular channels when reflection is
    // off.
    convertStandardReflection(material, link, type);
}

// Called even when the colour channel is off, because an off channel still has a result: black is
// written to the diffuse pin instead of leaving the pin as it was.
void HostMaterials::convertStandardColour(Material* material, MatLink* link)
{
    if (!material->GetChannelState(CHANNEL_COLOR))
    {
        manager_.makers.makeRGBInternal(link, P_DIFFUSE, Vector64());
        return;
    }
    // Brightness scales the colour after the transformation, and the order matters: with sRGB to
    // linear, 0.5 at 80% becomes about 0.214 * 0.8 = 0.171, whereas scaling first would transform
    // 0.4 and give about 0.133.
    const Vector64 colour =
        transformed(getParameterVector(*material, MATERIAL_COLOR_COLOR, Vector64(1.0))) * getParameterReal(*material, MATERIAL_COLOR_BRIGHTNESS, 1.0);
    if (BaseList2D* shader = getParameterLink(*material, MATERIAL_COLOR_TEXTURE, Xbase))
        link->materialNode->connectTo(P_DIFFUSE,
                                      manager_.makers.mixTextureAndColor(link, String("difLnk"), MATERIAL_COLOR_COLOR, convertedShader(shader, link),
                                                                         getParameterReal(*material, MATERIAL_COLOR_TEXTUREMIXING, 1.0), colour),
                                      true, false);
    else
        manager_.makers.makeRGBInternal(link, P_DIFFUSE, colour);
}

// The luminance is an emission over the channel's texture, or over its colour where it has none;
// only a diffuse material takes it.
void HostMaterials::convertStandardLuminance(Material* material, MatLink* link, Zizuza::NodeType type)
{
    Zizuza::ApiNode* emission = manager_.createApiNode(link, nullptr, String("lumi"), MATERIAL_LUMINANCE_COLOR, NT_EMIS_TEXTURE);
    const Float brightness = getParameterReal(*material, MATERIAL_LUMINANCE_BRIGHTNESS, 1.0);
    const Vector64 colour = transformed(getParameterVector(*material, MATERIAL_LUMINANCE_COLOR, Vector64())) * brightness;
    Zizuza::ApiNode* texture = nullptr;
    if (BaseList2D* shader = getParameterLink(*material, MATERIAL_LUMINANCE_SHADER, 0))
        texture = manager_.makers.mixTextureAndColor(link, String("lumi"), MATERIAL_LUMINANCE_COLOR, convertedShader(shader, link),
                                                     getParameterReal(*material, MATERIAL_LUMINANCE_TEXTUREMIXING, 1.0), colour);
    else
        texture = manager_.makers.makeRGBSpectrumTexture(link, String("lumClr"), MATERIAL_LUMINANCE_COLOR, colour);
    if (emission != nullptr)
    {
        emission->connectTo(P_TEX_OR_EFF, texture, true, false);
        emission->setPinValue(P_POWER, float(brightness), true);
        // The preferences object may be absent, and the distribution is then 1.0. The value goes
        // into the emission node's own pin, so it needs no separate node in the link.
        manager_.makers.makeFloatTexInternal(emission, P_DISTRIBUTION, rvlPrefs != nullptr ? rvlPrefs->luminanceMult : 1.0);
    }
    if (type == NT_MAT_DIFFUSE)
        link->materialNode->connectTo(P_EMISSION, emission, true, false);
}

// The alpha shader is read with its image's alpha; an inverted alpha over white that is not soft
// keeps the alpha as it is.
void HostMaterials::convertStandardAlpha(Material* material, MatLink* link, bool opacityTarget)
{
    BaseList2D* shader = getParameterLink(*material, MATERIAL_ALPHA_SHADER, Xbase);
    if (shader == nullptr)
        return;
    // forceAlpha is state shared through the manager and has to be set before the tree is
    // converted. It is cleared again once the tree and the optional invert node exist; a return
    // added in between would leave it set for later conversions.
    manager_.forceAlpha = getParameterBool(*material, MATERIAL_ALPHA_IMAGEALPHA, 0) ? 1 : 0;
    Zizuza::ApiNode* texture = convertedShader(shader, link);
    // Both conditions must hold, and the colour must equal white exactly. With invert on, soft off
    // and a white colour no invert node is made; with soft on, or with a colour of 0.9, the
    // texture is inverted.
    const bool whiteKeepsAlpha =
        !getParameterBool(*material, MATERIAL_ALPHA_SOFT, 0) && getParameterVector(*material, MATERIAL_ALPHA_COLOR, Vector64()) == Vector64(1.0);
    if (getParameterBool(*material, MATERIAL_ALPHA_INVERT, 0) && !whiteKeepsAlpha)
    {
        Zizuza::ApiNode* invert = manager_.createApiNode(link, nullptr, String("alpInv"), 0, NT_TEX_INVERT);
        // When the node can't be created, the texture is kept as it is, so the opacity still gets
        // the shader's tree.
        if (invert != nullptr)
        {
            invert->connectTo(P_TEXTURE, texture, true, false);
            texture = invert;
        }
    }
    manager_.forceAlpha = 0;
    if (opacityTarget)
        link->materialNode->connectTo(P_OPACITY, texture, true, false);
}

// A specular material transmits a refracting transparency; otherwise the transparency is the
// opacity's inverse.
void HostMaterials::convertStandardTransparency(Material* material, MatLink* link, Zizuza::NodeType type)
{
    const Vector64 colour = getParameterVector(*material, MATERIAL_TRANSPARENCY_COLOR, Vector64(1.0));
    const Float brightness = getParameterReal(*material, MATERIAL_TRANSPARENCY_BRIGHTNESS, 1.0);
    const Float index = getParameterReal(*material, MATERIAL_TRANSPARENCY_REFRACTION, 1.0);
    // The transparency shader is to be read without the forced image alpha that the alpha channel
    // may ask for, so the flag is cleared before the tree is converted.
    manager_.forceAlpha = 0;
    Zizuza::ApiNode* texture = nullptr;
    if (BaseList2D* shader = getParameterLink(*material, MATERIAL_TRANSPARENCY_SHADER, Xbase))
        texture = manager_.makers.mixTextureAndColor(link, String("transp"), MATERIAL_TRANSPARENCY_COLOR, convertedShader(shader, link),
                                                     getParameterReal(*material, MATERIAL_TRANSPARENCY_TEXTUREMIXING, 1.0), colour);
    else
        texture = manager_.makers.makeRGBSpectrumTexture(link, String("transpClr"), MATERIAL_TRANSPARENCY_COLOR, colour * brightness);
    // An index of exactly 1.0, also the preset when the parameter is absent, doesn't bend light
    // and so doesn't count as refracting. The early return keeps the invert node from being made
    // for a material that transmits.
    if (type == NT_MAT_SPECULAR && index != 1.0)
    {
        link->materialNode->connectTo(P_TRANSMISSION, texture, true, false);
        link->materialNode->setPinValue(P_INDEX, float(index), true);
        return;
    }
    // Transparency and opacity run in opposite directions. Without a shader, a colour of 0.8 at
    // brightness 0.5 gives a texture of 0.4, and its inverse is an opacity of 0.6.
    Zizuza::ApiNode* invert = manager_.createApiNode(link, nullptr, String("trInv"), 0, NT_TEX_INVERT);
    if (invert != nullptr)
        invert->connectTo(P_TEXTURE, texture, true, false);
    if (targets(type, {NT_MAT_DIFFUSE, NT_MAT_GLOSSY}))
        link->materialNode->connectTo(P_OPACITY, invert, true, false);
}

// The strength has no pin of its own on the material, so it becomes a constant texture multiplied
// with the shader's tree, and the product feeds P_BUMP. A missing strength counts as 0, which
// makes the product flat.
void HostMaterials::convertStandardBump(Material* material, MatLink* link, bool opacityTarget)
{
    BaseList2D* shader = getParameterLink(*material, MATERIAL_BUMP_SHADER, Xbase);
    if (shader == nullptr)
        return;
    Zizuza::ApiNode* multiply = manager_.createApiNode(link, nullptr, String("bmpMulTex"), 0, NT_TEX_MULTIPLY);
    Zizuza::ApiNode* texture = convertedShader(shader, link);
    if (multiply != nullptr)
    {
        multiply->connectTo(
            P_TEXTURE1, manager_.makers.makeFloatTexture(link, String("bumPow"), 0, containerReal(*material, MATERIAL_BUMP_STRENGTH, 0.0)), true,
            false);
        multiply->connectTo(P_TEXTURE2, texture, true, false);
    }
    // The test is on the shader's tree, not on the multiply node: without a tree there is nothing
    // to scale, and the bump pin is left alone.
    if (texture != nullptr && opacityTarget)
        link->materialNode->connectTo(P_BUMP, multiply, true, false);
}

// The displacement's tree is converted as a displacement input, and its detail follows the size
// the shader textures are baked at.
void HostMaterials::convertStandardDisplacement(Material* material, MatLink* link)
{
    BaseList2D* shader = getParameterLink(*material, MATERIAL_DISPLACEMENT_SHADER, Xbase);
    if (shader == nullptr)
        return;
    // A flag shared through the manager, raised only around this tree and lowered at the end of
    // the method. The return for a missing shader comes before it is raised, so it can't stay set;
    // keep any new early exit above this line too.
    manager_.displacementInput = 1;
    Zizuza::ApiNode* displacement = manager_.createApiNode(link, nullptr, String("disp"), 0, NT_DISPLACEMENT);
    if (displacement != nullptr)
    {
        // Unlike the other channels, this conversion is told its destination, the displacement
        // node and its texture pin, so the node has to exist before the tree is converted.
        displacement->connectTo(P_TEXTURE, manager_.shaderTrees.convertZizuzaNodes(displacement, P_TEXTURE, shader, link), true, false);
        const Float height = getParameterReal(*material, MATERIAL_DISPLACEMENT_HEIGHT, 0.1);
        const Float strength = getParameterReal(*material, MATERIAL_DISPLACEMENT_STRENGTH, 1.0);
        // Height and strength fold into one amount in the engine's scale: a height of 10 at
        // strength 0.5 with a scene scale of 0.01 gives 0.05.
        displacement->setPinValue(P_AMOUNT, float(sceneScale * height * strength), true);
        displacement->setPinValue(P_LEVEL_OF_DETAIL, int(displacementLevelOfDetail(shdTextSize.load())), true);
    }
    link->materialNode->connectTo(P_DISPLACEMENT, displacement, true, false);
    manager_.displacementInput = 0;
}

// The texture maker gets the material and the shader's parameter id instead of a converted tree,
// and a null result leaves the normal pin untouched.
void HostMaterials::convertStandardNormal(Material* material, MatLink* link, bool opacityTarget)
{
    Zizuza::ApiNode* texture = manager_.makers.makeImageTexture(link, material, String("norm"), MATERIAL_NORMAL_SHADER, 0);
    if (texture == nullptr)
        return;
    // The strength is connected to the power pin of an image node only. A tree of another node
    // type goes to the normal pin without it.
    if (texture->type() == NT_TEX_IMAGE)
        texture->connectTo(P_POWER,
                           manager_.makers.makeFloatTexture(link, String("normtx2"), 0, containerReal(*material, MATERIAL_NORMAL_STRENGTH, 0.0)),
                           true, false);
    if (opacityTarget)
        link->materialNode->connectTo(P_NORMAL, texture, true, false);
}

// Takes colour and roughness from one of three sources: the first reflectance layer where the host
// has layers, else the reflection channel, else the specular channels. Each branch fills texture,
// roughness and roughnessIndex, and the shared end connects them. A branch with nothing to offer
// returns early, so neither the reflecting pin nor the roughness is touched.
void HostMaterials::convertStandardReflection(Material* material, MatLink* link, Zizuza::NodeType type)
{
    if (!targets(type, {NT_MAT_GLOSSY, NT_MAT_SPECULAR}))
        return;
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*material, id, preset); };
    auto converted = [&](BaseList2D* shader) { return convertedShader(shader, link); };
    Zizuza::ApiNode* texture = nullptr;
    Float roughness = 0.0;
    // The parameter id that goes with the roughness value into makeFloatTexture. It has to change
    // together with the source of the value, as the specular branch does.
    Int32 roughnessIndex = MATERIAL_REFLECTION_ROUGHNESS;
    if (hostHasReflectanceLayers())
    {
        // The base id of the layer, filled in by firstReflectanceLayerId; the layer's parameters
        // are read at this base plus their offsets, so b is meaningful only after that call
        // succeeds. With the channel off or no layer found, the specular channels are not
        // consulted.
        Int32 b = 0;
        if (!material->GetChannelState(CHANNEL_REFLECTION) || !firstReflectanceLayerId(material, b))
            return;
        // Brightness and strength scale the colour before the transformation, the reverse of the
        // diffuse colour: 0.5 at brightness 0.8 and strength 1 is transformed as 0.4, about 0.133
        // in linear.
        const Vector64 colour = transformed(getParameterVector(*material, b + REFLECTION_LAYER_COLOR, Vector64(1.0)) * real(b + REFLECTION_LAYER_BRIGHTNESS, 1.0) *
                                            real(b + REFLECTION_LAYER_STRENGTH, 1.0));
        roughness = real(b + REFLECTION_LAYER_ROUGHNESS, 0.0);
        if (BaseList2D* shader = getParameterLink(*material, b + REFLECTION_LAYER_SHADER, Xbase))
            texture = manager_.makers.mixTextureAndColor(link, String("reflnk"), MATERIAL_REFLECTION_COLOR, converted(shader),
                                                         real(b + REFLECTION_LAYER_TEXTUREMIXING, 1.0), colour);
        else
            texture = manager_.makers.makeRGBSpectrumTexture(link, String("reflclr"), MATERIAL_REFLECTION_COLOR, colour);
    }
    else if (material->GetChannelState(CHANNEL_REFLECTION))
    {
        const Vector64 colour = transformed(getParameterVector(*material, MATERIAL_REFLECTION_COLOR, Vector64(1.0)) * real(MATERIAL_REFLECTION_BRIGHTNESS, 1.0));
        roughness = real(MATERIAL_REFLECTION_ROUGHNESS, 0.0);
        if (BaseList2D* shader = getParameterLink(*material, MATERIAL_REFLECTION_SHADER, Xbase))
            texture = manager_.makers.mixTextureAndColor(link, String("reflnk"), MATERIAL_REFLECTION_COLOR, converted(shader),
                                                         real(MATERIAL_REFLECTION_TEXTUREMIXING, 1.0), colour);
        else
            texture = manager_.makers.makeRGBSpectrumTexture(link, String("reflclr"), MATERIAL_REFLECTION_COLOR, colour);
    }
    else
    {
        // Holds the height of the highlight, despite its name, and scales the specular colour. The
        // 0.5 here and the roughness of 0.05 apply when only the specular colour channel is on.
        Float width = 0.5;
        roughness = 0.05;
        roughnessIndex = MATERIAL_SPECULAR_WIDTH;
        bool specular = false;
        if (material->GetChannelState(CHANNEL_SPECULAR))
        {
            width = real(MATERIAL_SPECULAR_HEIGHT, 1.0);
            const Float r = real(MATERIAL_SPECULAR_WIDTH, 0.5);
            // The highlight's width is squared into a roughness, so narrow highlights become much
            // smoother: 0.5 gives 0.25 and 0.1 gives 0.01.
            roughness = r * r;
            specular = true;
        }
        if (material->GetChannelState(CHANNEL_SPECULARCOLOR))
        {
            const Vector64 colour = transformed(getParameterVector(*material, MATERIAL_SPECULAR_COLOR, Vector64(1.0)) * (width * real(MATERIAL_SPECULAR_BRIGHTNESS, 0.5)));
            if (BaseList2D* shader = getParameterLink(*material, MATERIAL_SPECULAR_SHADER, Xbase))
                texture = manager_.makers.mixTextureAndColor(link, String("spec"), MATERIAL_SPECULAR_COLOR, converted(shader),
                                                             real(MATERIAL_SPECULAR_TEXTUREMIXING, 0.5), colour);
            else
                texture = manager_.makers.makeRGBSpectrumTexture(link, String("specClr"), MATERIAL_SPECULAR_COLOR, colour);
        }
        // With the specular channel on but no texture from the specular colour, a grey of half the
        // height stands in: a height of 0.4 gives 0.2. This grey isn't put through the colour
        // transformation.
        if (texture == nullptr && specular)
            texture = manager_.makers.makeRGBSpectrumTexture(link, String("specClr"), MATERIAL_SPECULAR_COLOR, Vector64(0.5 * width));
        if (texture == nullptr)
            return;
    }
    Zizuza::ApiNode* node = link->materialNode;
    // The same texture serves both kinds, but the pin differs: glossy materials take it as
    // specular, specular ones as reflection. No other kind gets here, because the method returns
    // at its start for them.
    node->connectTo(type == NT_MAT_GLOSSY ? P_SPECULAR : P_REFLECTION, texture, true, false);
    node->connectTo(P_ROUGHNESS, manager_.makers.makeFloatTexture(link, String("roug"), roughnessIndex, roughness), true, false);
}

// Gathers opacity, reflection, index and roughness from the enabled layers first and connects them
// at the end, where the material's kind decides which pins exist for them. Colours are used as
// stored, without transformed(), so the manager's colour transformation has no part here.
void HostMaterials::convertVrayMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type)
{
    Zizuza::ApiNode* node = link->materialNode;
    auto on = [&](Int32 id) { return containerBool(*material, id); };
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*material, id, preset); };
    auto colourOf = [&](Int32 id, const Vector64& preset) { return getParameterVector(*material, id, preset); };
    auto converted = [&](Int32 linkId, Int32 instanceType) {
        BaseList2D* shader = getParameterLink(*material, linkId, instanceType);
        return shader != nullptr ? manager_.shaderTrees.convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link) : nullptr;
    };
    // A linked shader mixed with the colour, else a colour texture.
    auto colourTexture = [&](const char* label, Int32 colourId, Int32 linkId, Float mix, const Vector64& colour) {
        // The choice depends on the link alone. A linked shader whose tree converts to null still
        // goes to the mix maker, with null as its texture, rather than to the plain colour.
        if (getParameterLink(*material, linkId, 0) != nullptr)
            return manager_.makers.mixTextureAndColor(link, String(label), colourId, converted(linkId, 0), mix, colour);
        return manager_.makers.makeRGBSpectrumTexture(link, String(label), colourId, colour);
    };
    auto connect = [&](Zizuza::PinId pin, Zizuza::ApiNode* source) { node->connectTo(pin, source, true, false); };

    // Also the index a glossy material gets when the reflection layer is on, or when neither it
    // nor the specular layer is, since only the specular layer changes it.
    Float index = 1.0;
    Zizuza::ApiNode* opacity = nullptr;
    Zizuza::ApiNode* reflection = nullptr;
    Zizuza::ApiNode* roughness = nullptr;
    if (on(VRAY_DIFFUSE_ON))
    {
        Zizuza::ApiNode* diffuse = colourTexture("diff", VRAY_DIFFUSE_COLOR, VRAY_DIFFUSE_SHADER, real(VRAY_DIFFUSE_MIX, 1.0),
                                                 colourOf(VRAY_DIFFUSE_COLOR, Vector64()) * real(VRAY_DIFFUSE_AMOUNT, 1.0));
        if (targets(type, {NT_MAT_GLOSSY, NT_MAT_DIFFUSE}))
            connect(P_DIFFUSE, diffuse);
        // Without a shader the opacity is the transparency colour scaled by the remainder of the
        // amount: white at 0.3 gives 0.7, and an amount of 0 leaves white, fully opaque.
        opacity = colourTexture("diffTrns", VRAY_TRANSPARENCY_COLOR, VRAY_TRANSPARENCY_SHADER, real(VRAY_TRANSPARENCY_AMOUNT, 1.0),
                                colourOf(VRAY_TRANSPARENCY_COLOR, Vector64(1.0)) * (1.0 - real(VRAY_TRANSPARENCY_AMOUNT, 1.0)));
    }
    // Runs after the diffuse layer so that a dedicated opacity shader replaces the opacity derived
    // from the transparency. If no texture comes back, opacity is null and the pin stays
    // unconnected.
    if (on(VRAY_OPACITY_ON) && getParameterLink(*material, VRAY_OPACITY_SHADER, 0) != nullptr)
        opacity = manager_.makers.makeImageTexture(link, material, String("transp"), VRAY_OPACITY_SHADER, 0);
    // The reflection layer wins over the specular layer, which is read only when reflection is
    // off. Roughness comes from the specular layer alone, so with reflection on the roughness pin
    // is not touched.
    if (on(VRAY_REFLECTION_ON))
        reflection = colourTexture("refl", VRAY_REFLECTION_COLOR, VRAY_REFLECTION_SHADER, real(VRAY_REFLECTION_MIX, 1.0),
                                   colourOf(VRAY_REFLECTION_COLOR, Vector64(1.0)) * real(VRAY_REFLECTION_AMOUNT, 1.0));
    else if (on(VRAY_SPECULAR_ON))
    {
        reflection = colourTexture("spec1", VRAY_SPECULAR_COLOR, VRAY_SPECULAR_SHADER, real(VRAY_SPECULAR_MIX, 0.0),
                                   colourOf(VRAY_SPECULAR_COLOR, Vector64()) * real(VRAY_SPECULAR_AMOUNT, 0.0));
        index = on(VRAY_SPECULAR_FRESNEL_ON) ? real(VRAY_SPECULAR_FRESNEL_INDEX, 1.0) : 1.6;
        // Glossiness is the opposite of roughness, so a plain glossiness of 0.8 becomes a grey of
        // 0.2.
        roughness = colourTexture("roug", VRAY_SPECULAR_GLOSSINESS, VRAY_SPECULAR_GLOSSINESS_SHADER, real(VRAY_SPECULAR_GLOSSINESS_MIX, 1.0),
                                  Vector64(1.0 - real(VRAY_SPECULAR_GLOSSINESS, 1.0)));
    }
    if (on(VRAY_BUMP_ON))
    {
        Zizuza::ApiNode* shader = converted(VRAY_BUMP_SHADER, 0);
        const Float strength = real(VRAY_BUMP_STRENGTH, 1.0);
        // Mode 0 treats the shader as a height and multiplies it by the strength for the bump pin.
        // Any other mode treats it as a normal map, where the strength goes to an image node's
        // power instead.
        if (getParameterLong(*material, VRAY_BUMP_MODE, 0) == 0)
        {
            Zizuza::ApiNode* multiply = manager_.createApiNode(link, nullptr, String("bmpMulTex"), 0, NT_TEX_MULTIPLY);
            if (multiply != nullptr)
            {
                multiply->connectTo(P_TEXTURE1, manager_.makers.makeFloatTexture(link, String("bumPow"), 0, strength), true, false);
                multiply->connectTo(P_TEXTURE2, shader, true, false);
            }
            if (shader != nullptr)
                connect(P_BUMP, multiply);
        }
        else if (shader != nullptr)
        {
            if (shader->type() == NT_TEX_IMAGE)
                shader->connectTo(P_POWER, manager_.makers.makeFloatTexture(link, String("normtx2"), 0, strength), true, false);
            connect(P_NORMAL, shader);
        }
    }
    if (type == NT_MAT_GLOSSY)
    {
        node->setPinValue(P_INDEX, float(index), true);
        if (roughness != nullptr)
            connect(P_ROUGHNESS, roughness);
    }
    if (opacity != nullptr && targets(type, {NT_MAT_DIFFUSE, NT_MAT_GLOSSY}))
        connect(P_OPACITY, opacity);
    if (reflection != nullptr && targets(type, {NT_MAT_GLOSSY, NT_MAT_SPECULAR}))
        connect(type == NT_MAT_GLOSSY ? P_SPECULAR : P_REFLECTION, reflection);
}

// Picks one diffuse source in order: the first colour shader, the second one, then the colour
// gradient. With none of them the diffuse pin keeps what it had.
void HostMaterials::convertHairMaterial(BaseMaterial* material, MatLink* link)
{
    Zizuza::ApiNode* node = link->materialNode;
    BaseList2D* shader = getParameterLink(*material, HAIRMATERIAL_COLOR_SHADER, Xbase);
    if (shader == nullptr)
        shader = getParameterLink(*material, HAIRMATERIAL_COLOR_SHADER_2, Xbase);
    if (shader != nullptr)
    {
        node->connectTo(P_DIFFUSE, manager_.shaderTrees.convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link), true, false);
        return;
    }
    const BaseContainer* bc = material->GetDataInstance();
    // The container may be missing or hold no gradient, so both steps can give null. Of a
    // gradient, only the knot at index 0 is used: the hair gets that single colour, and the other
    // knots have no effect.
    const auto* gradient = bc != nullptr ? static_cast<const Gradient*>(bc->GetCustomDataType(HAIRMATERIAL_COLOR_GRADIENT, CUSTOMDATATYPE_GRADIENT)) : nullptr;
    if (gradient != nullptr)
        node->connectTo(P_DIFFUSE, manager_.makers.makeRGBSpectrumTexture(link, String("hairg"), MATERIAL_COLOR_COLOR, gradient->GetKnot(0).col),
                        true, false);
}
