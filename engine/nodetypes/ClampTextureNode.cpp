/*
 * Declares the clamp texture and its three texture pins; the node class adds no behaviour of its
 * own.
 */
#include "nodetypes/ClampTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace clampTextureNodeDetail
{

// In a new node the input stays empty, while minimum and maximum own float textures of 0 and 1.
const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_INPUT, "Input texture", "Input texture", false, TexturePinDefault(0.9f)),
    NodePinInfo::makeTexturePin(P_MIN, "Minimum", "Minimum", true, TexturePinDefault(false, 0.0f)),
    NodePinInfo::makeTexturePin(P_MAX, "Maximum", "Maximum", true, TexturePinDefault(false, 1.0f)),
};

const NodeInfo info(NT_TEX_CLAMP, PT_TEXTURE, "|Textures|Mappings|Clamp texture", "Clamp texture", 3, 0,
                    createNodeOfClass<ClampTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace clampTextureNodeDetail
