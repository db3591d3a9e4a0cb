#include "nodetypes/MaterialPins.h"

#include <cfloat>

#include "nodes/Node.h"

namespace materialPinsDetail
{
constexpr uint32_t logarithmicSlider = RANGE_LOGARITHMIC_ALLOWED | RANGE_LOGARITHMIC_DEFAULT;

NodePinInfo materialBumpPin()
{
    return NodePinInfo::makeTexturePin(
        P_BUMP, "Bump", "Bump channel to simulate a relief using a greyscale texture interpreted as height map", false,
        TexturePinDefault(false, 0.0f));
}

NodePinInfo materialNormalPin()
{
    return NodePinInfo::makeTexturePin(P_NORMAL, "Normal", "Normal channel to distort normals using an RGB image",
                                       false, TexturePinDefault(0.0f, 0.0f, 1.0f));
}

NodePinInfo materialOpacityPin()
{
    return NodePinInfo::makeTexturePin(
        P_OPACITY, "Opacity", "Opacity channel controlling the transparency of the material via greyscale texture",
        true, TexturePinDefault(true, 1.0f));
}

NodePinInfo materialSmoothPin()
{
    return NodePinInfo::makeBoolPin(
        P_SMOOTH, "Smooth",
        "If disabled normal interpolation will be disabled and triangle meshes will appear \"facetted\"", NT_BOOL,
        true);
}

NodePinInfo materialEdgesRoundingPin()
{
    return NodePinInfo::makeFloatPin(
        P_EDGES_ROUNDING, "Rounded edges radius", "Radius of rounded edges that are rendered as shading effect",
        NT_FLOAT,
        FloatRangeInfo().setScalar(logarithmicSlider, 0.0f, 0.0f, 100.0f, 0.0f, 1.0f, 0.0001f),
        displacementPinSince);
}

} // namespace materialPinsDetail

std::vector<NodePinInfo> surfaceMaterialPins(std::initializer_list<NodePinInfo> before,
                                             std::initializer_list<NodePinInfo> after)
{
    using namespace materialPinsDetail;
    std::vector<NodePinInfo> pins(before);
    for (const NodePinInfo& shared :
         {materialBumpPin(), materialNormalPin(),
          materialDisplacementPin("Displacement channel to create highly detailed geometry with a low memory footprint"),
          materialOpacityPin(), materialSmoothPin(), materialEdgesRoundingPin()})
        pins.push_back(shared);
    pins.insert(pins.end(), after);
    return pins;
}

NodePinInfo materialDiffusePin()
{
    return NodePinInfo::makeTexturePin(P_DIFFUSE, "Diffuse", "Diffuse reflection channel", true,
                                       TexturePinDefault(0.7f));
}

NodePinInfo materialDisplacementPin(const char* description)
{
    return NodePinInfo(P_DISPLACEMENT, PT_DISPLACEMENT, "Displacement", description, NT_UNKNOWN,
                       displacementPinSince);
}

NodePinInfo materialFilmWidthPin()
{
    return NodePinInfo::makeTexturePin(P_FILM_WIDTH, "Film width", "Thickness of the film coating", true,
                                       TexturePinDefault(false, 0.0f));
}

NodePinInfo materialFilmIndexPin()
{
    return NodePinInfo::makeFloatPin(
        P_FILM_INDEX, "Film IOR", "Index of refraction of the film coating", NT_FLOAT,
        FloatRangeInfo().setScalar(materialPinsDetail::logarithmicSlider, 1.45f, 1.0f, 8.0f, 1.0f, 8.0f, 0.001f));
}

NodePinInfo materialIndexPin(float defaultIndex, float minimum, const char* description)
{
    return NodePinInfo::makeFloatPin(P_INDEX, "Index of refraction", description, NT_FLOAT,
                                     FloatRangeInfo().setScalar(materialPinsDetail::logarithmicSlider, defaultIndex,
                                                                minimum, 8.0f, 1.0f, 8.0f, 0.001f));
}

bool isNodeOfType(const NodeItem& item, NodeType type)
{
    return item.isNode() && static_cast<const Node&>(item).type() == type;
}

void takeOverMaterialPin(Node& target, PinId targetPin, const NodeItem& source, PinId sourcePin)
{
    const NodePin* fromPin = const_cast<Node&>(static_cast<const Node&>(source)).findPin(sourcePin);
    NodePin* toPin = target.findPin(targetPin);
    if (fromPin && toPin)
        toPin->copyConnectionFrom(*fromPin, 0);
}

void detachReplacedPin(const NodeItem& source, PinId sourcePin)
{
    // The replaced node is destroyed right after the copy; emptying its pin is the only change
    // made to it.
    if (NodePin* pin = const_cast<Node&>(static_cast<const Node&>(source)).findPin(sourcePin))
        pin->connectTo(nullptr, 0);
}
