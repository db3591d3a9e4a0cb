/*
 * Registers the mix material type: the static initialiser builds the pin table, then the type
 * record that points to it.
 */
#include "nodetypes/MixMaterialNode.h"

#include "nodetypes/MaterialPins.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace mixMaterialNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_AMOUNT, "Amount", "Mix amount", true, TexturePinDefault(false, 0.5f)),
    NodePinInfo(P_MATERIAL1, PT_MATERIAL, "First material", "First material", NT_MAT_DIFFUSE),
    NodePinInfo(P_MATERIAL2, PT_MATERIAL, "Second material", "Second material", NT_MAT_DIFFUSE),
    materialDisplacementPin("Displacement for material surface"),
};

// pins has to stand above this record, which takes its address and length at load; the index row
// lists the same 4 pins.
const NodeInfo info(NT_MAT_MIX, PT_MATERIAL, "|Materials|Mix", "Mix material", 18, 0,
                    createNodeOfClass<MixMaterialNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace mixMaterialNodeDetail
