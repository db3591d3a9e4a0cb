/*
 * Describes the falloff map's three pins and its type record: two end values between 0 and 1, and
 * a skew factor that shapes the curve between them. The class adds no behaviour.
 */
#include "nodetypes/FallofTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace fallofTextureNodeDetail
{

// Fixes both ranges of setScalar to 0 to 1 on a linear scale, so it suits the end values but not
// the skew factor, which runs logarithmically from 0.1 to 15.
NodePinInfo unitPin(PinId id, const char* label, float v, const char* description)
{
    return NodePinInfo::makeFloatPin(id, label, description, NT_FLOAT,
                                     FloatRangeInfo().setScalar(0, v, 0.0f, 1.0f, 0.0f, 1.0f, 0.001f));
}

// With the defaults, the value rises from 0 where the surface faces the viewer to 1 at its grazing
// edges; exchanging the two reverses it.
const NodePinInfo pins[] = {
    unitPin(P_NORMAL, "Normal", 0.0f, "Value at normal incidence"),
    unitPin(P_GRAZING, "Grazing", 1.0f, "Value towards grazing angles"),
    NodePinInfo::makeFloatPin(P_FALLOFF, "Falloff skew factor", "Skew factor for the falloff curve.", NT_FLOAT,
                              FloatRangeInfo().setScalar(RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT, 6.0f,
                                                         0.1f, 15.0f, 0.1f, 15.0f, 0.001f)),
};

const NodeInfo info(NT_TEX_FALLOFF, PT_TEXTURE, "|Textures|Generators|Falloff map", "Falloff map", 6,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<FallofTextureNode>, pins, uint32_t(std::size(pins)),
                    nullptr, 0);

} // namespace fallofTextureNodeDetail
