#include "nodetypes/DisplacementNode.h"

#include <cfloat>

#include "nodetypes/NodeTypeDeclaration.h"

namespace displacementNodeDetail
{

// The value is the base-2 logarithm of the map's side length.
const EnumEntry levelsOfDetail[] = {
    {8, "256x256"}, {9, "512x512"}, {10, "1024x1024"}, {11, "2048x2048"}, {12, "4096x4096"}, {13, "8192x8192"},
};

// The height texture has no value node of its own: without a texture nothing is displaced.
const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "Displacement texture", false, TexturePinDefault(false, 0.0f)),
    NodePinInfo::makeEnumPin(P_LEVEL_OF_DETAIL, "Level of detail",
                             "Level of detail, i.e. the resolution of the internal displacement map", NT_ENUM,
                             EnumPinInfo(levelsOfDetail, uint32_t(std::size(levelsOfDetail)), 10)),
    NodePinInfo::makeFloatPin(P_AMOUNT, "Height", "The displacement height in meters.", NT_FLOAT,
                              FloatRangeInfo().setScalar(0, 0.001f, 0.0f, FLT_MAX, 0.0f, FLT_MAX, 0.0001f)),
    NodePinInfo::makeFloatPin(P_SHIFT, "Offset", "Additional offset applied to allow moving the displaced surface.",
                              NT_FLOAT,
                              FloatRangeInfo().setScalar(0, 0.0f, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, 0.0001f)),
};

const NodeInfo info(NT_DISPLACEMENT, PT_DISPLACEMENT, "|Displacement|Displacement", "Displacement", 21, 0,
                    createNodeOfClass<DisplacementNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace displacementNodeDetail
