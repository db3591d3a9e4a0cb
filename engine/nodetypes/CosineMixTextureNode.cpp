/*
 * Describes this node type through two constant tables: the pins with their defaults, and the type
 * record that ties them to the class. The class adds nothing to Node but its constructors, so a
 * change to the node's inputs is made here.
 */
#include "nodetypes/CosineMixTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace cosineMixTextureNodeDetail
{

// Unlike the plain mix, both inputs start with colours of their own (red and yellow).
const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_AMOUNT, "Mix amount", "Mix amount between the first and second texture.", true,
                                TexturePinDefault(false, 0.9f)),
    NodePinInfo::makeTexturePin(P_TEXTURE1, "First texture", "First texture", true,
                                TexturePinDefault(0.9f, 0.0f, 0.0f)),
    NodePinInfo::makeTexturePin(P_TEXTURE2, "Second texture", "Second texture", true,
                                TexturePinDefault(0.9f, 0.9f, 0.0f)),
};

// The pin count is taken from the array, so it follows when a pin is added; the closing null and 0
// say that the node has no attributes.
const NodeInfo info(NT_TEX_COSINEMIX, PT_TEXTURE, "|Textures|Mappings|Cosine mix texture", "Cosine mix texture", 3,
                    0, createNodeOfClass<CosineMixTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace cosineMixTextureNodeDetail
