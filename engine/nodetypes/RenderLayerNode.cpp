/*
 * Registers the render layer type with four settings pins and no attributes. Each pin carries the
 * engine version from which it exists, so a node in an older graph has fewer of them.
 */
#include "nodetypes/RenderLayerNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace renderLayerNodeDetail
{

// A node of version 2200000 has the three pins with this scope, and one of 2210000 also has
// "Visibility only". Below 2200000 the node has no pins.
const PinScope since220{2200000};

const NodePinInfo pins[] = {
    settingBoolPin(P_ENABLED, "Enable", "Tick to enable render layers.", false, since220),
    settingIntPin(P_LAYER_ID, "Active layer ID", "ID of the active render layer.", 1, 1, 100, 0, since220),
    settingBoolPin(P_INVERT, "Invert",
                   "All the non-active render layers become the active render layer and the active render layer "
                   "becomes inactive.",
                   false, since220),
    settingBoolPin(P_VISIBILITY_ONLY, "Visibility only",
                   "The layers only affect visibility i.e. objects on the non-active layer are treated as if they are "
                   "not in the scene at all. Render layer passes don't work if this option is enabled.",
                   false, {2210000}),
};

const NodeInfo info(NT_RENDER_LAYER, PT_RENDER_LAYER, "|Compositing|Render layer", "Render layer", 35, 0,
                    createNodeOfClass<RenderLayerNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace renderLayerNodeDetail
