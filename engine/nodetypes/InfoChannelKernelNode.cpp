/*
 * Declares the info channel kernel as data: an ordered channel menu, a pin table that refers to
 * it, and the type's info built from that table. The node class adds no behaviour of its own. Pins
 * shared with other kernels come from common helpers, so only their labels, hints and defaults are
 * chosen here.
 */
#include "nodetypes/InfoChannelKernelNode.h"

#include "nodetypes/KernelPins.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/SettingPins.h"

namespace infoChannelKernelNodeDetail
{

// Menu order; the values are the channel codes the kernel renders.
const EnumEntry channels[] = {
    {0, "Geometric normal"}, {8, "Interpolated vertex normal"}, {1, "Shading normal"}, {3, "Z depth"},
    {2, "Position"}, {5, "Texture coordinate"}, {6, "Texture tangent"}, {11, "Motion vector"},
    {4, "Material ID"}, {9, "Object layer ID"}, {14, "Light pass ID"}, {12, "Render layer ID"},
    {13, "Render layer mask"}, {7, "Wireframe"}, {10, "Ambient occlusion (AO)"},
};

// The type pin's default of 7 is a channel code and not a position in the menu: it selects
// "Wireframe", the fourteenth entry. The ranges of the Z-depth, UV and speed maxima start just
// above zero, since each is the value mapped to full intensity. The UV set counts from 1 to 3.
const NodePinInfo pins[] = {
    maxSamplesPin("Max samples"),
    settingEnumPin(P_INFOCHANNELS_TYPE, "Type", "Infochannels kernel type", channels, uint32_t(std::size(channels)),
                   7),
    settingBoolPin(P_DISTRUBUTED_TRACING, "Distributed ray tracing", "Enable depth of field and motion blur.", true,
                   {1340000}),
    rayEpsilonPin("Shadow ray offset distance to avoid self-intersection."),
    filterSizePin("Filter size", "Pixel filter radius.", 1.2f),
    alphaChannelPin(),
    settingFloatPin(P_Z_DEPTH_MAX, "Z-depth max", "Z-depth mapped to white.", 5.0f, 0.001f, 100000.0f, 3),
    settingFloatPin(P_UV_MAX, "UV max", "UV coordinate value mapped to maximum intensity.", 1.0f, 0.00001f, 1000.0f,
                    3),
    settingIntPin(P_UV_SET, "UV coordinate selection", "Determines which set of UV coordinates to use.", 1, 1, 3, 0,
                  {2200000}),
    settingFloatPin(P_MAX_SPEED, "Max speed",
                    "Speed mapped to the maximum intensity in the motion vector channel. A value of 1 means a maximum "
                    "movement of 1 screen width in the shutter interval.",
                    1.0f, 0.00001f, 10000.0f, 3, {2130000}),
    settingBoolPin(P_BUMP, "Bump and normal mapping",
                   "Take bump and normal mapping into account for shading normal output and wireframe shading.", false,
                   {1250000}),
    settingBoolPin(P_HIGHLIGHT_BACKFACES, "Wireframe backface highlighting",
                   "Show faces seen from the backside of the face normal in a different color in wireframe mode.",
                   false, {1210000}),
    settingFloatPin(P_AO_DISTANCE, "AO distance", "Ambient occlusion distance.", 3.0f, 0.01f, 1024.0f, 3, {2000000}),
    alphaShadowsPin("AO alpha shadows", "Take into account alpha maps when calculating ambient occlusion.", false,
                    2130000),
};

// The kernel has pins only, hence the null attribute list with a count of 0. The pin count is
// taken from the array, so it follows when a pin is added.
const NodeInfo info(NT_KERN_INFO, PT_KERNEL, "|Kernels|Infochannels kernel", "Infochannels kernel", 42, 0,
                    createNodeOfClass<InfoChannelKernelNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace infoChannelKernelNodeDetail
