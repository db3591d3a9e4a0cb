/*
 * Declares the Gaussian spectrum texture type through a table of three texture pins with float
 * defaults; it has no attributes, hence the null pointer with a count of 0, and its class adds no
 * behaviour to Node beyond the inherited constructors.
 */
#include "nodetypes/GaussianSpectrumTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace gaussianSpectrumTextureNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_WAVELENGTH, "Wavelength", "Mean wavelength (380nm-720nm)", true,
                                TexturePinDefault(false, 0.5f)),
    NodePinInfo::makeTexturePin(P_WIDTH, "Width", "Standard deviation (0-800nm)", true,
                                TexturePinDefault(false, 0.2f)),
    NodePinInfo::makeTexturePin(P_POWER, "Power/brightness", "Power/brightness", true, TexturePinDefault(false, 0.9f)),
};

const NodeInfo info(NT_TEX_GAUSSIANSPECTRUM, PT_TEXTURE, "|Textures|Gaussian spectrum", "Gaussian spectrum", 3, 0,
                    createNodeOfClass<GaussianSpectrumTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace gaussianSpectrumTextureNodeDetail
