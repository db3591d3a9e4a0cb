// The node makers of the material manager: float, RGB and image textures recorded in a link,
// values owned by an engine pin, a texture mixed with a colour, and the colour channel of a
// host standard material.
#include "TextureMakers.h"

#include "ImageSequence.h"
#include "MatManager.h"
#include "ConversionHelpers.h"
#include "HostMaterialIds.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/PluginState.h"

// Returns null without a link. Otherwise the node is created through the manager under the given
// link, label and index, unlike the internal makers below, which hang their node on a pin of an
// existing node.
Zizuza::ApiNode* TextureMakers::makeFloatTexture(MatLink* link, const String& label, Int32 index, Float value)
{
    if (link == nullptr)
        return nullptr;
    Zizuza::ApiNode* node = manager_.createApiNode(link, nullptr, label, index, NT_TEX_FLOAT);
    node->set(A_VALUE, float(value), true);
    return node;
}

// Counterpart of makeFloatTexture for colours: the colour passes through engineColour before it is
// stored, so callers hand over the host's colour unconverted.
Zizuza::ApiNode* TextureMakers::makeRGBSpectrumTexture(MatLink* link, const String& label, Int32 index, Vector64 colour)
{
    if (link == nullptr)
        return nullptr;
    Zizuza::ApiNode* node = manager_.createApiNode(link, nullptr, label, index, NT_TEX_RGB);
    node->set(A_VALUE, engineColour(colour), true);
    return node;
}

// Handles only a bitmap shader linked directly at shaderId; an empty link or another shader type
// gives null. The label and last index are ignored: the node is recorded as "imgTx" under
// shaderId.
Zizuza::ApiNode* TextureMakers::makeImageTexture(MatLink* link, BaseMaterial* material, const String&, Int32 shaderId, Int32)
{
    if (link == nullptr || material == nullptr)
        return nullptr;
    BaseList2D* shader = getParameterLink(*material, shaderId, 0);
    if (shader == nullptr || shader->GetType() != Xbitmap)
        return nullptr;
    String path = texturePathFor(manager_.doc, getParameterFilename(*shader, BITMAP_FILE, Filename()));
    // The sequence lookup has to come before the existence check and setFileName, so that both use
    // the final path.
    path = getImageSekansName(manager_.doc, shader, path);
    // A missing file is only reported; the node is still made and keeps the path.
    userMsg(GeFExist(Filename(path)) ? String("FILE PATH=") + path : String("FILE NOT FOUND ") + path);
    Zizuza::ApiNode* node = manager_.createApiNode(link, shader, String("imgTx"), shaderId, NT_TEX_IMAGE);
    setFileName(node, path);
    node->connectTo(P_POWER, makeFloatTexture(link, String("bmpPower"), 0, texturePower()), true, false);
    return node;
}

// Makes a plain float node owned by the pin, where makeFloatTexInternal makes a float texture
// there and returns it.
void TextureMakers::makeFloatInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value)
{
    if (node == nullptr)
        return;
    if (Zizuza::ApiNode* value_node = node->createInternal(pin, NT_FLOAT, true, true))
        value_node->set(A_VALUE, float(value), true);
}

Zizuza::ApiNode* TextureMakers::makeFloatTexInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value)
{
    if (node == nullptr)
        return nullptr;
    Zizuza::ApiNode* texture = node->createInternal(pin, NT_TEX_FLOAT, true, true);
    if (texture != nullptr)
        texture->set(A_VALUE, float(value), true);
    return texture;
}

Zizuza::ApiNode* TextureMakers::makeRGBInternal(MatLink* link, Zizuza::PinId pin, Int32 index, const Vector64& colour)
{
    Zizuza::ApiNode* node = makeRGBInternal(link, pin, colour);
    // A non-null node also proves that link is non-null, since the overload called above returns
    // null without one.
    if (node != nullptr)
        link->addNode(nullptr, index, node)->keep = 1;
    return node;
}

Zizuza::ApiNode* TextureMakers::makeRGBInternal(MatLink* link, Zizuza::PinId pin, Vector64 colour)
{
    if (link == nullptr || link->materialNode == nullptr)
        return nullptr;
    Zizuza::ApiNode* node = link->materialNode->createInternal(pin, NT_TEX_RGB, true, true);
    if (node != nullptr)
        node->set(A_VALUE, engineColour(colour), true);
    return node;
}

Zizuza::ApiNode* TextureMakers::mixTextureAndColor(MatLink* link, const String& label, Int32 index, Zizuza::ApiNode* texture, Float mix,
                                                   Vector64 colour)
{
    if (mix == 1.0)
        return texture;
    Zizuza::ApiNode* node = manager_.createApiNode(link, nullptr, label + String("MixTex"), 0, NT_TEX_MIX);
    // Without a mix node the unmixed texture is still usable.
    if (node == nullptr)
        return texture;
    node->connectTo(P_TEXTURE1, makeRGBSpectrumTexture(link, label + String("Clr"), index, colour), true, false);
    node->connectTo(P_TEXTURE2, texture, true, false);
    node->connectTo(P_AMOUNT, makeFloatTexture(link, label + String("Mix"), 0, mix), true, false);
    return node;
}

Zizuza::ApiNode* TextureMakers::makeC4DdiffuseNode(Material* material, MatLink* link)
{
    if (material == nullptr)
        return nullptr;
    BaseList2D* shader = getParameterLink(*material, MATERIAL_COLOR_TEXTURE, Xbase);
    const Vector64 colour = getParameterVector(*material, MATERIAL_COLOR_COLOR, Vector64());
    const Float brightness = getParameterReal(*material, MATERIAL_COLOR_BRIGHTNESS, 1.0);
    const Float mix = getParameterReal(*material, MATERIAL_COLOR_TEXTUREMIXING, 1.0);
    // A linked shader takes precedence, converted to nodes first and then mixed with the plain
    // colour.
    if (shader != nullptr)
        return mixTextureAndColor(link, String("difLnk"), MATERIAL_COLOR_COLOR,
                                  manager_.shaderTrees.convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link), mix, colour);
    // With no shader the brightness scales the colour before conversion: (0.2, 0.4, 0.6) at 0.8
    // becomes (0.16, 0.32, 0.48).
    return makeRGBSpectrumTexture(link, String("difClr"), MATERIAL_COLOR_COLOR, colour * brightness);
}
