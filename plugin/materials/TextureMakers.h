// The engine node makers every material conversion uses: free float, RGB and image textures
// recorded in a link, values owned by an engine pin, a texture mixed with a colour, and the
// colour channel of a host standard material. Part of a MatManager, whose links it records in.
#pragma once

#include "MatManagerPart.h"
#include "MatLink.h"
#include "api/zizuza.h"
#include "c4d.h"

class Material;

class TextureMakers : public MatManagerPart
{
public:
    using MatManagerPart::MatManagerPart;

    // Free nodes recorded in the link, or nodes owned by an engine pin.
    Zizuza::ApiNode* makeFloatTexture(MatLink* link, const String& label, Int32 index, Float value);
    Zizuza::ApiNode* makeRGBSpectrumTexture(MatLink* link, const String& label, Int32 index, Vector64 colour);
    // An image texture of the host bitmap shader linked at the material's parameter.
    Zizuza::ApiNode* makeImageTexture(MatLink* link, BaseMaterial* material, const String& label, Int32 shaderId, Int32 option);
    void makeFloatInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value);
    Zizuza::ApiNode* makeFloatTexInternal(Zizuza::ApiNode* node, Zizuza::PinId pin, Float value);
    // On the link's material node; with an index the node is recorded and kept.
    Zizuza::ApiNode* makeRGBInternal(MatLink* link, Zizuza::PinId pin, Int32 index, const Vector64& colour);
    Zizuza::ApiNode* makeRGBInternal(MatLink* link, Zizuza::PinId pin, Vector64 colour);
    // The texture itself for a mix of exactly 1, else a mix of the colour and the texture.
    Zizuza::ApiNode* mixTextureAndColor(MatLink* link, const String& label, Int32 index, Zizuza::ApiNode* texture, Float mix, Vector64 colour);
    // The colour channel of a host standard material.
    Zizuza::ApiNode* makeC4DdiffuseNode(Material* material, MatLink* link);
};
