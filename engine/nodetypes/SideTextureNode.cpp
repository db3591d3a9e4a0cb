/*
 * Declares the polygon side texture with a single switch, added in a later version.
 */
#include "nodetypes/SideTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"

namespace sideTextureNodeDetail
{

// Older items had no pins: white in front.
constexpr uint32_t invertPinSince = 2150000;

// The switch is off by default, which gives the same white front that items stored without the pin
// had.
const NodePinInfo pins[] = {
    makeSwitchPin(P_INVERT, "Invert", false,
                  "If switched off, the front side is white and the back side is black. If switched on, the front "
                  "side is black and the back side is white.",
                  invertPinSince),
};

const NodeInfo info(NT_TEX_SIDE, PT_TEXTURE, "|Textures|Generators|Polygon side", "Polygon side", 9, 0,
                    createNodeOfClass<SideTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace sideTextureNodeDetail
