/*
 * Builds the pin table of the render passes node and registers the type with it. Pins that switch
 * a pass come from passPin, which reads the pass catalogue; the settings between them are written
 * out with a scope that gives their versions and group. buildPins joins both kinds into one
 * vector, and the type record points into that vector. upgradeFromVersion carries a setting that
 * has ended over to the pin that replaced it.
 */
#include "nodetypes/RenderPassesNode.h"

#include <vector>

#include "image/RenderPassCatalogue.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace renderPassesNodeDetail
{

// Goes from the pin id to the pass id and then to the catalogue entry, so a pass pin must have an
// entry there. The pin starts switched off and has no end version.
NodePinInfo passPin(PinId pin, uint32_t minVersion)
{
    const Zizuza::ApiRenderPassInfo& pass = renderPassInfo(pinIdToRenderPassId(pin));
    return NodePinInfo::makeBoolPin(pin, pass.name, pass.description, NT_BOOL, false, minVersion,
                                    NodePinInfo::allVersionsEnd, pass.groupName);
}

// Puts a setting into the same group as the info passes, whose own pins get that group from the
// catalogue. The end version is exclusive: infoScope(2100000, 2200000) covers a node of version
// 2110000 but no longer one of 2200000.
PinScope infoScope(uint32_t minVersion, uint32_t endVersion = NodePinInfo::allVersionsEnd)
{
    return {minVersion, endVersion, renderPassGroupName(RENDER_PASS_GROUP_INFO)};
}

// A function and not a plain array, because the light passes are added by a loop. The result has
// 54 entries: 17 in the first list, 8 lights and 29 info pins. The order in which they are added
// is the order of the table.
std::vector<NodePinInfo> buildPins()
{
    // This setting is no pass, so its group has to be named here for it to appear beside the post
    // processing pass.
    const PinScope postProcessing{2210000, NodePinInfo::allVersionsEnd,
                                  renderPassGroupName(RENDER_PASS_GROUP_POST_PROC)};
    std::vector<NodePinInfo> pins = {
        passPin(P_RENDER_PASS_EMIT, 2100000),
        passPin(P_RENDER_PASS_ENVIRONMENT, 2110000),
        passPin(P_RENDER_PASS_DIFFUSE_DIRECT, 2110000),
        passPin(P_RENDER_PASS_DIFFUSE_INDIRECT, 2110000),
        passPin(P_RENDER_PASS_REFLECTION_DIRECT, 2110000),
        passPin(P_RENDER_PASS_REFLECTION_INDIRECT, 2110000),
        passPin(P_RENDER_PASS_REFRACTION, 2110000),
        passPin(P_RENDER_PASS_TRANSMISSION, 2110000),
        passPin(P_RENDER_PASS_SSS, 2110000),
        passPin(P_RENDER_PASS_POST_PROCESSING, 2100000),
        settingBoolPin(P_POST_PROC_ENVIRONMENT, "Include environment",
                       "When enabled, the environment render pass is included when doing post-processing. This option "
                       "only applies when the environment render pass and alpha channel are enabled.",
                       false, postProcessing),
        passPin(P_RENDER_PASS_LAYER_SHADOWS, 2200000),
        passPin(P_RENDER_PASS_LAYER_BLACK_SHADOWS, 2200000),
        passPin(P_RENDER_PASS_LAYER_COLOR_SHADOWS, 2200000),
        passPin(P_RENDER_PASS_LAYER_REFLECTIONS, 2200000),
        passPin(P_RENDER_PASS_AMBIENT_LIGHT, 2210000),
        passPin(P_RENDER_PASS_SUNLIGHT, 2210000),
    };
    // Relies on the ids from LIGHT_1 to LIGHT_8 being consecutive in PinId. The loop counts in int
    // because an unscoped enum has no built-in increment, and casts back for each pin.
    for (int light = P_RENDER_PASS_LIGHT_1; light <= P_RENDER_PASS_LIGHT_8; ++light)
        pins.push_back(passPin(PinId(light), 2210000));
    // Held apart so that the info pins follow the light pins added by the loop. The last two
    // entries have an end version: they remain in the table so that nodes of the versions they
    // cover still get them, and upgradeFromVersion depends on this to read the old start samples.
    const std::vector<NodePinInfo> infoPins = {
        settingBoolPin(P_RENDER_PASS_INFO_AFTER_BEAUTY, "Info after beauty",
                       "Enable to start rendering the info passes after the beauty passes are finished. If not "
                       "enabled, the info passes are rendered in parallel with the beauty passes.",
                       false, infoScope(2200000)),
        settingIntPin(P_RENDER_PASS_INFO_MAX_SAMPLES, "Max samples",
                      "The maximum number of samples for the info passes (excluding AO).", 128, 1, 1024, 0,
                      infoScope(2110000)),
        settingBoolPin(P_DISTRUBUTED_TRACING, "Distributed ray tracing", "Enable motion blur and depth of field.",
                       false, infoScope(2110000)),
        settingFloatPin(P_FILTERSIZE, "Filter size", "Film splatting width (to reduce aliasing).", 1.0f, 1.0f, 8.0f,
                        0, infoScope(2110000)),
        settingBoolPin(P_APPLY_TONEMAPPING, "Tonemap",
                       "When enabled, normalizes the info values and applies gamma correction. When disabled, stores "
                       "the absolute values and doesn't apply gamma correction.",
                       true, infoScope(2210000)),
        passPin(P_RENDER_PASS_GEOMETRIC_NORMAL, 2100000),
        passPin(P_RENDER_PASS_VERTEX_NORMAL, 2100000),
        passPin(P_RENDER_PASS_SHADING_NORMAL, 2100000),
        passPin(P_RENDER_PASS_Z_DEPTH, 2100000),
        settingFloatPin(P_Z_DEPTH_MAX, "Z-depth max", "Z-depth value mapped to white (0 is mapped to black).", 5.0f,
                        0.001f, 100000.0f, 3, infoScope(2100000)),
        passPin(P_RENDER_PASS_POSITION, 2100000),
        passPin(P_RENDER_PASS_UV_COORD, 2100000),
        settingFloatPin(P_UV_MAX, "UV max", "UV coordinate value mapped to maximum intensity.", 1.0f, 0.00001f,
                        1000.0f, 3, infoScope(2100000)),
        settingIntPin(P_UV_SET, "UV coordinate selection", "Determines which set of UV coordinates to use.", 1, 1, 3,
                      0, infoScope(2200000)),
        passPin(P_RENDER_PASS_TANGENT_U, 2100000),
        passPin(P_RENDER_PASS_MOTION_VECTOR, 2130000),
        settingFloatPin(P_MAX_SPEED, "Max speed",
                        "Speed mapped to the maximum intensity in the motion vector channel. A value of 1 means a "
                        "maximum movement of 1 screen width in the shutter interval.",
                        1.0f, 0.00001f, 10000.0f, 3, infoScope(2130000)),
        passPin(P_RENDER_PASS_MATERIAL_ID, 2100000),
        passPin(P_RENDER_PASS_OBJECT_ID, 2100000),
        passPin(P_RENDER_PASS_LIGHT_PASS_ID, 2210000),
        passPin(P_RENDER_PASS_RENDER_LAYER_ID, 2200000),
        passPin(P_RENDER_PASS_RENDER_LAYER_MASK, 2200000),
        passPin(P_RENDER_PASS_WIREFRAME, 2100000),
        passPin(P_RENDER_PASS_AMBIENT_OCCLUSION, 2100000),
        settingIntPin(P_RENDER_PASS_AO_MAX_SAMPLES, "AO max samples",
                      "Ambient Occlusion (AO) maximum samples per pixel.", 1024, 1, 256000, 0, infoScope(2100000)),
        settingFloatPin(P_AO_DISTANCE, "AO distance", "Ambient occlusion distance", 3.0f, 0.01f, 1024.0f, 3,
                        infoScope(2100000)),
        settingBoolPin(P_ALPHA_SHADOWS, "AO alpha shadows",
                       "Take into account alpha maps when calculating ambient occlusion.", false, infoScope(2130000)),
        settingIntPin(P_RENDER_PASS_INFO_START_SAMPLES, "Start samples",
                      "The minimum number of samples we need to have rendered for the beauty passes before we're "
                      "allowed to start rendering the info passes. 0 means that we wait until all the beauty passes "
                      "are finished.",
                      0, 0, 256000, 0, infoScope(2100000, 2200000)),
        settingIntPin(P_RENDER_PASS_ENVIRONMENT_MAX_SAMPLES, "Environment max samples",
                      "Environment pass max samples per pixel.", 256, 1, 256000, 0, infoScope(2200000, 2210000)),
    };
    pins.insert(pins.end(), infoPins.begin(), infoPins.end());
    return pins;
}

// Must be defined before info. Objects at namespace level in one file are initialised in the order
// of their definitions, and info takes the address and size of this vector. It must not grow or
// change afterwards, since a reallocation would leave the record pointing at freed memory.
// buildPins reads the pass catalogue at this moment, so the catalogue has to be usable during
// static initialisation.
const std::vector<NodePinInfo> pins = buildPins();

const NodeInfo info(NT_RENDER_PASSES, PT_RENDER_PASSES, "|Compositing|Render passes", "Render passes", 36, 0,
                    createNodeOfClass<RenderPassesNode>, pins.data(), uint32_t(pins.size()), nullptr, 0);

} // namespace renderPassesNodeDetail

// The old version number is ignored because the presence of the old pin already decides the case.
// It exists for versions from 2100000 up to, but not including, 2200000.
void RenderPassesNode::upgradeFromVersion(int32_t, const AttributeContainer*, const NodePinArray* oldPins,
                                          ConversionContext&)
{
    // With an old value of 0 the new pin becomes true, with 200 it becomes false. Without the old
    // pin nothing is written, so a value stored in version 2200000 or later is kept, and a node
    // from before 2100000 has the default false.
    if (const NodePin* startSamples = findOldPin(oldPins, P_RENDER_PASS_INFO_START_SAMPLES))
        pin(P_RENDER_PASS_INFO_AFTER_BEAUTY).writeBool(startSamples->readInt() == 0, 0);
}
