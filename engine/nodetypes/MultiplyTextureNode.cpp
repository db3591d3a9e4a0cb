/*
 * Registers a two-input texture node type whose behaviour comes entirely from Node, as its class
 * only inherits the constructors.
 */
#include "nodetypes/MultiplyTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace multiplyTextureNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_TEXTURE1, "Input texture", "Input texture", false, TexturePinDefault(0.9f)),
    NodePinInfo::makeTexturePin(P_TEXTURE2, "Scale texture", "Scale texture", true, TexturePinDefault(false, 0.9f)),
};

// A third pin would raise std::size(pins) by itself, but the index row states 2 by hand.
const NodeInfo info(NT_TEX_MULTIPLY, PT_TEXTURE, "|Textures|Mappings|Multiply texture", "Multiply texture", 3, 0,
                    createNodeOfClass<MultiplyTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace multiplyTextureNodeDetail
