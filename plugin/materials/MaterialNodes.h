// Engine material nodes of host materials, for a MatManager: the engine type a host material
// needs, the node and its link record, the conversion of the plug-in's main, mix and portal
// materials input by input, and the replacement of a node whose kind changed.
#pragma once

#include "MatManagerPart.h"
#include "MatLink.h"
#include "api/zizuza.h"
#include "c4d.h"

namespace materialNodes {
struct MixedInput;
struct OptionalInput;
} // namespace materialNodes

class MaterialNodes : public MatManagerPart
{
public:
    using MatManagerPart::MatManagerPart;

    static Zizuza::NodeType neededZizuzaType(BaseMaterial* material);
    // A node of the needed type in the graph (null: the project's root graph); the material's
    // name becomes the node's and the given graph's.
    Zizuza::ApiNode* makeApiMaterial(Zizuza::ApiNodeGraph* graph, BaseMaterial* material, Zizuza::NodeType& type);
    // A node in a material graph of its own (a mix material's lies in the root graph), recorded
    // in a new link; null for a null material.
    MatLink* createApiMaterialWithLink(BaseMaterial* material);
    MatLink* createApiMaterialInRootGraphWithLink(Zizuza::ApiRootNodeGraph* root, BaseMaterial* material);
    // The host dirty count plus the hierarchical one, all flags.
    static Int32 GetHDirtyBits(BaseMaterial* material);
    void convertC4dMaterialToZizuza(BaseMaterial* material, MatLink* link);
    // A node of the now needed type takes the old one's place in the meshes; true when a mesh
    // input was re-pointed.
    bool changeMaterialType(BaseMaterial* material, MatLink* link);
    // The texture, or a mix of the material's colour and the texture by the material's mix.
    Zizuza::ApiNode* mixTextureAndColor2(BaseList2D* material, MatLink* link, String label, Int32 colourId, Int32 mixId, Zizuza::ApiNode* texture);
    Zizuza::ApiNode* mixTextureAndFloat(MatLink* link, String label, Int32 valueId, Zizuza::ApiNode* texture, Float mix, Float value);

private:
    void convertMixMaterial(BaseMaterial* material, MatLink* link);
    void convertMainMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type);
    // The main material's inputs, each into the link's material node; kind is the node's kind bit.
    void convertMixedInput(BaseMaterial* material, MatLink* link, unsigned kind, const materialNodes::MixedInput& in);
    void convertOptionalInput(BaseMaterial* material, MatLink* link, const materialNodes::OptionalInput& in);
    void convertShaderInput(BaseMaterial* material, MatLink* link, Zizuza::PinId pin, Int32 linkId, Int32 onOff, bool alwaysEmpty);
    void convertMainRoughness(BaseMaterial* material, MatLink* link);
    void convertMainTransmission(BaseMaterial* material, MatLink* link);
    void convertMainKindValues(BaseMaterial* material, MatLink* link, Zizuza::NodeType type);
    Zizuza::ApiNode* convertedShader(BaseList2D* shader, MatLink* link, Zizuza::PinId pin = P_UNKNOWN);
    void connectMaterialInput(Zizuza::ApiNode* node, Zizuza::PinId pin, BaseMaterial* component);
};
