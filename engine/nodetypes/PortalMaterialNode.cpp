/*
 * Declares the portal material type with its single pin, a switch that is on by default; the node
 * class adds no behaviour of its own to Node.
 */
#include "nodetypes/PortalMaterialNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace portalMaterialNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeBoolPin(P_ENABLED, "Enabled",
                             "If true it will use these portals for environment light calculation", NT_BOOL, true),
};

const NodeInfo info(NT_MAT_PORTAL, PT_MATERIAL, "|Materials|Portal", "Portal", 19, 0,
                    createNodeOfClass<PortalMaterialNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace portalMaterialNodeDetail
