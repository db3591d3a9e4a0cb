/*
 * Declares the absorption medium, whose pins come from two public functions so that another medium
 * type can declare the same ones.
 */
#include "nodetypes/AbsorptionMediumNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

NodePinInfo makeAbsorptionPin()
{
    return NodePinInfo::makeTexturePin(P_ABSORPTION, "Absorption", "Absorption cross section", true,
                                       TexturePinDefault(0.0f));
}

NodePinInfo makeMediumScalePin()
{
    // The scale covers eight decades, from 0.0001 to 10000, hence the logarithmic flags.
    return NodePinInfo::makeFloatPin(P_SCALE, "Scale", "Absorption and scattering scale", NT_FLOAT,
                                     FloatRangeInfo().setScalar(RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT,
                                                                100.0f, 0.0001f, 10000.0f, 0.0001f, 10000.0f, 0.001f));
}

namespace absorptionMediumNodeDetail
{

// The array stands before info, which takes its address and size, because globals of one file are
// initialised in order.
const NodePinInfo pins[] = {
    makeAbsorptionPin(),
    makeMediumScalePin(),
};

const NodeInfo info(NT_MED_ABSORPTION, PT_MEDIUM, "|Medium|Absorption", "Absorption", 20, NodeInfo::EVALUATES_PINS,
                    createNodeOfClass<AbsorptionMediumNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace absorptionMediumNodeDetail
