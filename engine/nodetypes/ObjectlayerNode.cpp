/*
 * Registers the object layer type with five setting pins, built by the shared setting pin helpers,
 * and no attributes.
 */
#include "nodetypes/ObjectlayerNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace objectlayerNodeDetail
{

// Layer ids start at 1, which is also the default, so 0 is outside the range. The seed's upper
// limit of 65535 is the largest unsigned 16-bit number.
const NodePinInfo pins[] = {
    settingIntPin(P_LAYER_ID, "Layer ID", "ID of the render layer the object belongs to.", 1, 1, 100, 0, {2200000}),
    settingFloatPin(P_GENERAL_VISIBILITY, "General visibility", "General visibility", 1.0f, 0.0f, 1.0f, 0),
    settingBoolPin(P_CAMERA_VISIBILITY, "Camera visibility", "Camera visibility", true),
    settingBoolPin(P_SHADOW_VISIBILITY, "Shadow visibility", "Shadow visibility", true),
    settingIntPin(P_RANDOM_SEED, "Random color seed", "Random color seed", 0, 0, 65535, 0, {2000000}),
};

const NodeInfo info(NT_OBJECTLAYER, PT_OBJECTLAYER, "|Object layer|Object layer", "Object layer", 23, 0,
                    createNodeOfClass<ObjectlayerNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace objectlayerNodeDetail
