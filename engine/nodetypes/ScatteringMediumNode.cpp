/*
 * Declares the scattering medium type. Its scattering texture defaults to 0, so a new medium
 * scatters nothing until that is raised, although its phase pin already names a Schlick node as
 * default.
 */
#include "nodetypes/ScatteringMediumNode.h"

#include "nodetypes/AbsorptionMediumNode.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace scatteringMediumNodeDetail
{

// A medium emits only when an emission is connected.
const NodePinInfo pins[] = {
    makeAbsorptionPin(),
    NodePinInfo::makeTexturePin(P_SCATTERING, "Scattering", "Scattering cross section", true, TexturePinDefault(0.0f)),
    NodePinInfo(P_PHASE, PT_PHASEFUNCTION, "Phase", "Phase Function", NT_PHASE_SCHLICK),
    NodePinInfo(P_EMISSION, PT_EMISSION, "Emission", "Volume Emission", NT_UNKNOWN),
    makeMediumScalePin(),
};

// The pin count comes from the array, so a new pin needs no second edit.
const NodeInfo info(NT_MED_SCATTERING, PT_MEDIUM, "|Medium|Scattering", "Scattering", 22, 0,
                    createNodeOfClass<ScatteringMediumNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace scatteringMediumNodeDetail
