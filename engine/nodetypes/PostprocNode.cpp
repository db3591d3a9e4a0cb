/*
 * Declares the post processing node type: a table of setting pins and the info object that refers
 * to it. The node class adds no evaluation of its own, so the type is defined by this data.
 */
#include "nodetypes/PostprocNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace postprocNodeDetail
{

// The first three numbers of a row are default, lowest and highest value: the glare angle starts
// at 15 within -90 to 90.
const NodePinInfo pins[] = {
    settingBoolPin(P_ON_OFF, "Enable", "Enables post processing", false),
    settingFloatPin(P_BLOOM_POWER, "Bloom power", "Bloom power", 1.0f, 0.001f, 100000.0f, 3),
    settingFloatPin(P_GLARE_POWER, "Glare power", "Glare power", 1.0f, 0.001f, 100000.0f, 3),
    settingIntPin(P_GLARE_RAY_AMOUNT, "Glare ray amount", "Glare ray amount", 3, 1, 8, 0),
    settingFloatPin(P_GLARE_ANGLE, "Glare rotation angle", "Glare rotation angle", 15.0f, -90.0f, 90.0f, 0),
    settingFloatPin(P_GLARE_BLUR, "Glare blur", "Glare blur", 0.001f, 0.001f, 0.2f, 1),
    settingFloatPin(P_SPECTRAL_INTENSITY, "Spectral intensity", "Spectral intensity", 0.0f, 0.0f, 1.0f, 0),
    settingFloatPin(P_SPECTRAL_SHIFT, "Spectral shift", "Spectral shift", 2.0f, 0.0f, 6.0f, 0),
};

const NodeInfo info(NT_POSTPROCESSING, PT_POSTPROCESSING, "|Post processing|Post processing", "Post processing", 40, 0,
                    createNodeOfClass<PostprocNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace postprocNodeDetail
