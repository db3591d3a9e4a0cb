/*
 * Describes the invert texture type, a node with a single texture input.
 */
#include "nodetypes/InvertTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace invertTextureNodeDetail
{

// An input left at its default counts as a texture of 0.9.
const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "Input texture", false, TexturePinDefault(0.9f)),
};

const NodeInfo info(NT_TEX_INVERT, PT_TEXTURE, "|Textures|Mappings|Invert", "Invert texture", 3, 0,
                    createNodeOfClass<InvertTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace invertTextureNodeDetail
