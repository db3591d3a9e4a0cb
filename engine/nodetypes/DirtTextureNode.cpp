/*
 * Describes the dirt texture's pins and its type record. Strength, details and radius share one
 * helper for logarithmic ranges, while tolerance and the normal switch are declared on their own;
 * the class adds no behaviour.
 */
#include "nodetypes/DirtTextureNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ProceduralTexturePins.h"

namespace dirtTextureNodeDetail
{

// Permits the logarithmic scale and also selects it from the start. The radius shows the need: it
// runs from 0.00001 to 100000, ten powers of ten.
constexpr uint32_t logarithmic = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT;
// Older items had no tolerance: small curvatures always counted.
constexpr uint32_t tolerancePinSince = 2000000;

// The label serves as the description too, and the limits fill both ranges of setScalar. A pin
// that needs its own text, a linear scale or a start version, as tolerance does, can't use this.
NodePinInfo logarithmicPin(PinId id, const char* label, float v, float minimum, float maximum)
{
    const FloatRangeInfo range =
        FloatRangeInfo().setScalar(logarithmic, v, minimum, maximum, minimum, maximum, 0.001f);
    return NodePinInfo::makeFloatPin(id, label, label, NT_FLOAT, range);
}

const NodePinInfo pins[] = {
    logarithmicPin(P_STRENGTH, "Strength", 1.0f, 0.1f, 10.0f),
    logarithmicPin(P_DETAILS, "Details", 1.0f, 1.0f, 100.0f),
    logarithmicPin(P_RADIUS, "Radius", 1.0f, 0.00001f, 100000.0f),
    NodePinInfo::makeFloatPin(P_TOLERANCE, "Tolerance",
                              "Tolerance for small curvature and small angles between polygons", NT_FLOAT, FloatRangeInfo().setScalar(0, 0.0f, 0.0f, 0.3f, 0.0f, 0.3f, 0.001f),
                              tolerancePinSince),
    makeSwitchPin(P_INVERT_NORMAL, "Invert normal", false, "Invert normal"),
};

const NodeInfo info(NT_TEX_DIRT, PT_TEXTURE, "|Textures|Generators|Dirt texture", "Dirt texture", 3, 0,
                    createNodeOfClass<DirtTextureNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace dirtTextureNodeDetail
