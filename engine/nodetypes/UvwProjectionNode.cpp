#include "nodetypes/UvwProjectionNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace uvwProjectionNodeDetail
{

// A mesh carries up to three UV sets, numbered from 1.
const NodePinInfo pins[] = {
    NodePinInfo::makeIntPin(P_UV_SET, "UV set", "Determines which set of UV coordinates to use.", NT_INT,
                            IntRangeInfo().setScalar(1, 1, 3, 0, 1, 3), uvSetPinSince),
};

const NodeInfo info(NT_PROJ_UVW, PT_PROJECTION, "|Projection|Mesh UV", "Mesh UV projection", 0, 0,
                    createNodeOfClass<UvwProjectionNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace uvwProjectionNodeDetail
