/*
 * Registers a texture node type with three texture pins and no attributes through a type record
 * built at load.
 */
#include "nodetypes/MixTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace mixTextureNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_AMOUNT, "Amount", "Mix amount", true, TexturePinDefault(false, 0.5f)),
    NodePinInfo::makeTexturePin(P_TEXTURE1, "First texture", "First texture", false, TexturePinDefault(0.9f)),
    NodePinInfo::makeTexturePin(P_TEXTURE2, "Second texture", "Second texture", false, TexturePinDefault(0.9f)),
};

// The path, name, icon 14 and pin count 3 are repeated in the node type index and have to change
// together.
const NodeInfo info(NT_TEX_MIX, PT_TEXTURE, "|Textures|Mappings|Mix texture", "Mix texture", 14, 0,
                    createNodeOfClass<MixTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace mixTextureNodeDetail
