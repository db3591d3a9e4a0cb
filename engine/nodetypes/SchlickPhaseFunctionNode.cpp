/*
 * Declares the Schlick phase function with one float pin, which starts at 0 and has a slider over
 * the whole range -1..1 in steps of 0.001.
 */
#include "nodetypes/SchlickPhaseFunctionNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace schlickPhaseFunctionNodeDetail
{

// -1 scatters fully backwards, 1 fully forwards, 0 evenly.
const NodePinInfo pins[] = {
    NodePinInfo::makeFloatPin(P_SCATTERING_DIRECTION, "Scattering direction",
                              "Scattering direction (forwards/backwards)", NT_FLOAT,
                              FloatRangeInfo().setScalar(0, 0.0f, -1.0f, 1.0f, -1.0f, 1.0f, 0.001f)),
};

// No pins are upgraded and no attributes are declared for this type.
const NodeInfo info(NT_PHASE_SCHLICK, PT_PHASEFUNCTION, "|Phase function|Schlick", "Schlick", 24, 0,
                    createNodeOfClass<SchlickPhaseFunctionNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace schlickPhaseFunctionNodeDetail
