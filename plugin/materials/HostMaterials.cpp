// The engine materials of host materials that are not the plug-in's own: the host's standard
// material channel by channel, the materials of another firm's renderer, and the host's hair
// material.
#include "ConversionHelpers.h"
#include "MaterialParameters.h"
#include "MatManager.h"
#include "ReflectanceLayers.h"
#include "core/HostParameters.h"
#include "core/MyPrefs.h"
#include "live/zizuzaLive.h"
#include "settings/Settings.h"

namespace hostMaterials {


// The kinds an input goes to, in order of preference: the node is one kind, so an input reaches
// it when its kind is among them.
bool targets(Zizuza::NodeType type, std::initializer_list<Zizuza::NodeType> kinds)
{
    for (Zizuza::NodeType k : kinds)
        if (k == type)
            return true;
    return false;
}

} // namespace hostMaterials

using namespace hostMaterials;

Int32 displacementLevelOfDetail(Int32 size)
{
    Int32 level = 0;
    for (Int32 s = size; s > 1; s /= 2)
        ++level;
    return level;
}

Vector64 MatManager::transformed(const Vector64& colour) const
{
    return TransformColor(colour, COLORSPACETRANSFORMATION(colourTransform));
}

void MatManager::convertStandardMaterial(Material* material, MatLink* link, Zizuza::NodeType type)
{
    Zizuza::ApiNode* node = link->materialNode;
    colourTransform = colourProfile == 0 ? COLORSPACETRANSFORMATION_SRGB_TO_LINEAR : COLORSPACETRANSFORMATION_NONE;
    auto shaderAt = [&](Int32 id) { return getParameterLink(*material, id, Xbase); };
    auto converted = [&](BaseList2D* shader) { return shader != nullptr ? convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link) : nullptr; };
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*material, id, preset); };
    auto colourOf = [&](Int32 id, const Vector64& preset) { return getParameterVector(*material, id, preset); };
    auto connect = [&](Zizuza::PinId pin, Zizuza::ApiNode* source) { node->connectTo(pin, source, true, false); };

    // Colour.
    if (targets(type, {NT_MAT_GLOSSY, NT_MAT_DIFFUSE}))
    {
        if (material->GetChannelState(CHANNEL_COLOR))
        {
            const Vector64 colour = transformed(colourOf(2100, Vector64(1.0))) * real(2101, 1.0);
            if (BaseList2D* shader = shaderAt(8000))
                connect(P_DIFFUSE, mixTextureAndColor(link, String("difLnk"), 2100, converted(shader), real(2102, 1.0), colour));
            else
                makeRGBInternal(link, P_DIFFUSE, colour);
        }
        else
            makeRGBInternal(link, P_DIFFUSE, Vector64());
    }

    // Luminance.
    if (material->GetChannelState(CHANNEL_LUMINANCE))
    {
        Zizuza::ApiNode* emission = createApiNode(link, nullptr, String("lumi"), 2300, NT_EMIS_TEXTURE);
        const Float brightness = real(2301, 1.0);
        const Vector64 colour = transformed(colourOf(2300, Vector64())) * brightness;
        Zizuza::ApiNode* texture = nullptr;
        if (BaseList2D* shader = getParameterLink(*material, 8002, 0))
            texture = mixTextureAndColor(link, String("lumi"), 2300, converted(shader), real(2302, 1.0), colour);
        else
            texture = makeRGBSpectrumTexture(link, String("lumClr"), 2300, colour);
        if (emission != nullptr)
        {
            emission->connectTo(P_TEX_OR_EFF, texture, true, false);
            emission->setPinValue(P_POWER, float(brightness), true);
            makeFloatTexInternal(emission, P_DISTRIBUTION, rvlPrefs != nullptr ? rvlPrefs->luminanceMult : 1.0);
        }
        if (type == NT_MAT_DIFFUSE)
            connect(P_EMISSION, emission);
    }

    const bool opacityTarget = targets(type, {NT_MAT_DIFFUSE, NT_MAT_SPECULAR, NT_MAT_GLOSSY});
    // Alpha.
    const bool alphaOn = material->GetChannelState(CHANNEL_ALPHA);
    if (alphaOn)
        if (BaseList2D* shader = shaderAt(8007))
        {
            forceAlpha = getParameterBool(*material, 1013, 0) ? 1 : 0;
            Zizuza::ApiNode* texture = converted(shader);
            const bool whiteKeepsAlpha = !getParameterBool(*material, 1012, 0) && colourOf(2900, Vector64()) == Vector64(1.0);
            if (getParameterBool(*material, 1014, 0) && !whiteKeepsAlpha)
            {
                Zizuza::ApiNode* invert = createApiNode(link, nullptr, String("alpInv"), 0, NT_TEX_INVERT);
                if (invert != nullptr)
                {
                    invert->connectTo(P_TEXTURE, texture, true, false);
                    texture = invert;
                }
            }
            forceAlpha = 0;
            if (opacityTarget)
                connect(P_OPACITY, texture);
        }

    // Transparency.
    if (material->GetChannelState(CHANNEL_TRANSPARENCY))
    {
        const Vector64 colour = colourOf(2400, Vector64(1.0));
        const Float brightness = real(2401, 1.0);
        const Float index = real(1005, 1.0);
        forceAlpha = 0;
        Zizuza::ApiNode* texture = nullptr;
        if (BaseList2D* shader = shaderAt(8003))
            texture = mixTextureAndColor(link, String("transp"), 2400, converted(shader), real(2402, 1.0), colour);
        else
            texture = makeRGBSpectrumTexture(link, String("transpClr"), 2400, colour * brightness);
        if (type == NT_MAT_SPECULAR && index != 1.0)
        {
            connect(P_TRANSMISSION, texture);
            node->setPinValue(P_INDEX, float(index), true);
        }
        else
        {
            Zizuza::ApiNode* invert = createApiNode(link, nullptr, String("trInv"), 0, NT_TEX_INVERT);
            if (invert != nullptr)
                invert->connectTo(P_TEXTURE, texture, true, false);
            if (targets(type, {NT_MAT_DIFFUSE, NT_MAT_GLOSSY}))
                connect(P_OPACITY, invert);
        }
    }

    // Bump.
    if (material->GetChannelState(CHANNEL_BUMP))
        if (BaseList2D* shader = shaderAt(8006))
        {
            Zizuza::ApiNode* multiply = createApiNode(link, nullptr, String("bmpMulTex"), 0, NT_TEX_MULTIPLY);
            Zizuza::ApiNode* texture = converted(shader);
            if (multiply != nullptr)
            {
                multiply->connectTo(P_TEXTURE1, makeFloatTexture(link, String("bumPow"), 0, containerReal(*material, 1009, 0.0)), true, false);
                multiply->connectTo(P_TEXTURE2, texture, true, false);
            }
            if (texture != nullptr && opacityTarget)
                connect(P_BUMP, multiply);
        }

    // Displacement.
    if (material->GetChannelState(CHANNEL_DISPLACEMENT))
        if (BaseList2D* shader = shaderAt(8009))
        {
            displacementInput = 1;
            Zizuza::ApiNode* displacement = createApiNode(link, nullptr, String("disp"), 0, NT_DISPLACEMENT);
            if (displacement != nullptr)
            {
                displacement->connectTo(P_TEXTURE, convertZizuzaNodes(displacement, P_TEXTURE, shader, link), true, false);
                displacement->setPinValue(P_AMOUNT, float(sceneScale * real(1026, 0.1) * real(1025, 1.0)), true);
                displacement->setPinValue(P_LEVEL_OF_DETAIL, int(displacementLevelOfDetail(shdTextSize.load())), true);
            }
            connect(P_DISPLACEMENT, displacement);
            displacementInput = 0;
        }

    // Normal.
    if (material->GetChannelState(CHANNEL_NORMAL))
        if (Zizuza::ApiNode* texture = makeImageTexture(link, material, String("norm"), 8012, 0))
        {
            if (texture->type() == NT_TEX_IMAGE)
                texture->connectTo(P_POWER, makeFloatTexture(link, String("normtx2"), 0, containerReal(*material, 3300, 0.0)), true, false);
            if (opacityTarget)
                connect(P_NORMAL, texture);
        }

    convertStandardReflection(material, link, type);
}

void MatManager::convertStandardReflection(Material* material, MatLink* link, Zizuza::NodeType type)
{
    if (!targets(type, {NT_MAT_GLOSSY, NT_MAT_SPECULAR}))
        return;
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*material, id, preset); };
    auto converted = [&](BaseList2D* shader) { return shader != nullptr ? convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link) : nullptr; };
    Zizuza::ApiNode* texture = nullptr;
    Float roughness = 0.0;
    Int32 roughnessIndex = 8021;
    if (hostHasReflectanceLayers())
    {
        Int32 b = 0;
        if (!material->GetChannelState(CHANNEL_REFLECTION) || !firstReflectanceLayerId(material, b))
            return;
        const Vector64 colour = transformed(getParameterVector(*material, b + 65, Vector64(1.0)) * real(b + 66, 1.0) * real(b + 37, 1.0));
        roughness = real(b + 32, 0.0);
        if (BaseList2D* shader = getParameterLink(*material, b + 67, Xbase))
            texture = mixTextureAndColor(link, String("reflnk"), 2500, converted(shader), real(b + 69, 1.0), colour);
        else
            texture = makeRGBSpectrumTexture(link, String("reflclr"), 2500, colour);
    }
    else if (material->GetChannelState(CHANNEL_REFLECTION))
    {
        const Vector64 colour = transformed(getParameterVector(*material, 2500, Vector64(1.0)) * real(2501, 1.0));
        roughness = real(8021, 0.0);
        if (BaseList2D* shader = getParameterLink(*material, 8004, Xbase))
            texture = mixTextureAndColor(link, String("reflnk"), 2500, converted(shader), real(2502, 1.0), colour);
        else
            texture = makeRGBSpectrumTexture(link, String("reflclr"), 2500, colour);
    }
    else
    {
        Float width = 0.5;
        roughness = 0.05;
        roughnessIndex = 1016;
        bool specular = false;
        if (material->GetChannelState(CHANNEL_SPECULAR))
        {
            width = real(1017, 1.0);
            const Float r = real(1016, 0.5);
            roughness = r * r;
            specular = true;
        }
        if (material->GetChannelState(CHANNEL_SPECULARCOLOR))
        {
            const Vector64 colour = transformed(getParameterVector(*material, 3100, Vector64(1.0)) * (width * real(3101, 0.5)));
            if (BaseList2D* shader = getParameterLink(*material, 8008, Xbase))
                texture = mixTextureAndColor(link, String("spec"), 3100, converted(shader), real(3102, 0.5), colour);
            else
                texture = makeRGBSpectrumTexture(link, String("specClr"), 3100, colour);
        }
        if (texture == nullptr && specular)
            texture = makeRGBSpectrumTexture(link, String("specClr"), 3100, Vector64(0.5 * width));
        if (texture == nullptr)
            return;
    }
    Zizuza::ApiNode* node = link->materialNode;
    node->connectTo(type == NT_MAT_GLOSSY ? P_SPECULAR : P_REFLECTION, texture, true, false);
    node->connectTo(P_ROUGHNESS, makeFloatTexture(link, String("roug"), roughnessIndex, roughness), true, false);
}

void MatManager::convertVrayMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type)
{
    Zizuza::ApiNode* node = link->materialNode;
    auto on = [&](Int32 id) { return containerBool(*material, id); };
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*material, id, preset); };
    auto colourOf = [&](Int32 id, const Vector64& preset) { return getParameterVector(*material, id, preset); };
    auto converted = [&](Int32 linkId, Int32 instanceType) {
        BaseList2D* shader = getParameterLink(*material, linkId, instanceType);
        return shader != nullptr ? convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link) : nullptr;
    };
    // A linked shader mixed with the colour, else a colour texture.
    auto colourTexture = [&](const char* label, Int32 colourId, Int32 linkId, Float mix, const Vector64& colour) {
        if (getParameterLink(*material, linkId, 0) != nullptr)
            return mixTextureAndColor(link, String(label), colourId, converted(linkId, 0), mix, colour);
        return makeRGBSpectrumTexture(link, String(label), colourId, colour);
    };
    auto connect = [&](Zizuza::PinId pin, Zizuza::ApiNode* source) { node->connectTo(pin, source, true, false); };

    Float index = 1.0;
    Zizuza::ApiNode* opacity = nullptr;
    Zizuza::ApiNode* reflection = nullptr;
    Zizuza::ApiNode* roughness = nullptr;
    if (on(2000))
    {
        Zizuza::ApiNode* diffuse = colourTexture("diff", 3000, 4100, real(3002, 1.0), colourOf(3000, Vector64()) * real(3001, 1.0));
        if (targets(type, {NT_MAT_GLOSSY, NT_MAT_DIFFUSE}))
            connect(P_DIFFUSE, diffuse);
        opacity = colourTexture("diffTrns", 3004, 4101, real(3005, 1.0), colourOf(3004, Vector64(1.0)) * (1.0 - real(3005, 1.0)));
    }
    if (on(2002) && getParameterLink(*material, 4122, 0) != nullptr)
        opacity = makeImageTexture(link, material, String("transp"), 4122, 0);
    if (on(2003))
        reflection = colourTexture("refl", 3400, 4107, real(3402, 1.0), colourOf(3400, Vector64(1.0)) * real(3401, 1.0));
    else if (on(2005))
    {
        reflection = colourTexture("spec1", 3601, 4110, real(3603, 0.0), colourOf(3601, Vector64()) * real(3602, 0.0));
        index = on(3618) ? real(3619, 1.0) : 1.6;
        roughness = colourTexture("roug", 3611, 4113, real(3612, 1.0), Vector64(1.0 - real(3611, 1.0)));
    }
    if (on(2004))
    {
        Zizuza::ApiNode* shader = converted(4109, 0);
        const Float strength = real(3500, 1.0);
        if (getParameterLong(*material, 3510, 0) == 0)
        {
            Zizuza::ApiNode* multiply = createApiNode(link, nullptr, String("bmpMulTex"), 0, NT_TEX_MULTIPLY);
            if (multiply != nullptr)
            {
                multiply->connectTo(P_TEXTURE1, makeFloatTexture(link, String("bumPow"), 0, strength), true, false);
                multiply->connectTo(P_TEXTURE2, shader, true, false);
            }
            if (shader != nullptr)
                connect(P_BUMP, multiply);
        }
        else if (shader != nullptr)
        {
            if (shader->type() == NT_TEX_IMAGE)
                shader->connectTo(P_POWER, makeFloatTexture(link, String("normtx2"), 0, strength), true, false);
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

void MatManager::convertHairMaterial(BaseMaterial* material, MatLink* link)
{
    Zizuza::ApiNode* node = link->materialNode;
    BaseList2D* shader = getParameterLink(*material, 3000, Xbase);
    if (shader == nullptr)
        shader = getParameterLink(*material, 3001, Xbase);
    if (shader != nullptr)
    {
        node->connectTo(P_DIFFUSE, convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link), true, false);
        return;
    }
    const BaseContainer* bc = material->GetDataInstance();
    const auto* gradient = bc != nullptr ? static_cast<const Gradient*>(bc->GetCustomDataType(3139, CUSTOMDATATYPE_GRADIENT)) : nullptr;
    if (gradient != nullptr)
        node->connectTo(P_DIFFUSE, makeRGBSpectrumTexture(link, String("hairg"), 2100, gradient->GetKnot(0).col), true, false);
}
