/*
 * Registers the random color texture with one pin and no attributes; the pin is an integer seed
 * that starts at 0 and ranges from 0 to 65535.
 */
#include "nodetypes/RandomColorTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace randomColorTextureNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeIntPin(P_RANDOM_SEED, "Random seed", "Random seed", NT_INT,
                            IntRangeInfo().setScalar(0, 0, 65535, 0, 0, 65535)),
};

const NodeInfo info(NT_TEX_RANDOMCOLOR, PT_TEXTURE, "|Textures|Generators|Random color texture",
                    "Random color texture", 3, 0, createNodeOfClass<RandomColorTextureNode>, pins,
                    uint32_t(std::size(pins)), nullptr, 0);

} // namespace randomColorTextureNodeDetail
