#include "project/LegacySceneImporter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>

#include <tinyxml2.h>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeFromText.h"
#include "nodes/AttributeValue.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/LinkerNode.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NumberText.h"
#include "nodes/RootNodeGraph.h"
#include "project/PrefsVisitor.h"
#include "project/RvsFormat.h"
#include "project/RvsReader.h"

namespace legacySceneImporterDetail
{
using tinyxml2::XMLElement;

// The oldest files store roughness on another scale and leave the glossy index empty.
constexpr int lastVersionBeforeRoughnessScale = 1029;

struct RootKind
{
    const char* name;
    int version;
    bool macro;
};

constexpr RootKind rootKinds[] = {
    {"RVS_1_0_31_Scene", 1031, false}, {"RVS_1_0_30_Scene", 1030, false}, {"RVS_1_0_23_Scene", 1023, false},
    {"RVS_1_0_22_Scene", 1022, false}, {"RVS_1_0_2_Scene", 1022, false},  {"RVS_1_0_31_Macro", 1031, true},
    {"RVS_1_0_30_Macro", 1030, true},  {"RVS_1_0_23_Macro", 1023, true},
};

struct NamedPinType
{
    const char* name;
    NodePinType type;
};

constexpr NamedPinType pinTypeNames[] = {
    {"bool", PT_BOOL},
    {"float", PT_FLOAT},
    {"int", PT_INT},
    {"transform", PT_TRANSFORM},
    {"texture", PT_TEXTURE},
    {"emission", PT_EMISSION},
    {"material", PT_MATERIAL},
    {"camera", PT_CAMERA},
    {"environment", PT_ENVIRONMENT},
    {"imager", PT_IMAGER},
    {"kernel", PT_KERNEL},
    {"geometry", PT_GEOMETRY},
    {"medium", PT_MEDIUM},
    {"phasefunction", PT_PHASEFUNCTION},
    {"postprocessing", PT_POSTPROCESSING},
    {"rendertarget", PT_RENDERTARGET},
};

struct LinkerCodes
{
    NodePinType type;
    uint32_t inputCode;
    uint32_t outputCode;
};

constexpr LinkerCodes linkerCodes[] = {
    {PT_TEXTURE, 20000, 30001},        {PT_FLOAT, 20001, 30002},       {PT_INT, 20002, 30004},
    {PT_BOOL, 20003, 30005},           {PT_TRANSFORM, 20004, 30014},   {PT_MATERIAL, 20005, 30010},
    {PT_EMISSION, 20006, 30015},       {PT_CAMERA, 20007, 30006},      {PT_ENVIRONMENT, 20008, 30008},
    {PT_IMAGER, 20009, 30009},         {PT_KERNEL, 20010, 30007},      {PT_GEOMETRY, 20011, 30003},
    {PT_MEDIUM, 20012, 30016},         {PT_PHASEFUNCTION, 20013, 30017}, {PT_POSTPROCESSING, 20014, 30018},
};

struct NamedNodeType
{
    const char* name;
    NodeType type;
};

constexpr NamedNodeType nodeTypeNames[] = {
    {"mesh", NT_GEO_MESH},
    {"material map", NT_MAT_MAP},
    {"geometrygroup", NT_GEO_GROUP},
    {"placement", NT_GEO_PLACEMENT},
    {"scatter", NT_GEO_SCATTER},
    {"float", NT_FLOAT},
    {"float2", NT_FLOAT},
    {"float3", NT_FLOAT},
    {"int", NT_INT},
    {"int2", NT_INT},
    {"bool", NT_BOOL},
    {"int2resolution", NT_IMAGE_RESOLUTION},
    {"thinlens", NT_CAM_THINLENS},
    {"daylight", NT_ENV_DAYLIGHT},
    {"camera", NT_IMAGER_CAMERA},
    {"glossy", NT_MAT_GLOSSY},
    {"diffuse", NT_MAT_DIFFUSE},
    {"specular", NT_MAT_SPECULAR},
    {"material mix", NT_MAT_MIX},
    {"portal", NT_MAT_PORTAL},
    {"turbulence", NT_TEX_TURBULENCE},
    {"pmc", NT_KERN_PMC},
    {"directlighting", NT_KERN_DIRECTLIGHTING},
    {"pathtracing", NT_KERN_PATHTRACING},
    {"deep_channel_kernel", NT_KERN_INFO},
    {"transform", NT_TRANSFORM_3D},
    {"transform2d", NT_TRANSFORM_3D},
    {"scale", NT_TRANSFORM_SCALE},
    {"rotation", NT_TRANSFORM_ROTATION},
    {"float3daylightsystem", NT_SUN_DIRECTION},
    {"floattexture", NT_TEX_FLOAT},
    {"gaussianspectrum", NT_TEX_GAUSSIANSPECTRUM},
    {"RGBspectrum", NT_TEX_RGB},
    {"image", NT_TEX_IMAGE},
    {"alphaimage", NT_TEX_ALPHAIMAGE},
    {"floatimage", NT_TEX_FLOATIMAGE},
    {"texture environment", NT_ENV_TEXTURE},
    {"mix", NT_TEX_MIX},
    {"multiply", NT_TEX_MULTIPLY},
    {"cosinemix", NT_TEX_COSINEMIX},
    {"clamptexture", NT_TEX_CLAMP},
    {"sawwave", NT_TEX_SAWWAVE},
    {"trianglewave", NT_TEX_TRIANGLEWAVE},
    {"sinewave", NT_TEX_SINEWAVE},
    {"checks", NT_TEX_CHECKS},
    {"invert", NT_TEX_INVERT},
    {"marble", NT_TEX_MARBLE},
    {"ridgedfractal", NT_TEX_RGFRACTAL},
    {"gradient", NT_TEX_GRADIENT},
    {"falloff map", NT_TEX_FALLOFF},
    {"color correction", NT_TEX_COLORCORRECTION},
    {"blackbody", NT_EMIS_BLACKBODY},
    {"texture emission", NT_EMIS_TEXTURE},
    {"rendertarget", NT_RENDERTARGET},
    {"camera response", NT_ENUM},
    {"list int", NT_ENUM},
    {"absorption", NT_MED_ABSORPTION},
    {"scattering", NT_MED_SCATTERING},
    {"schlick", NT_PHASE_SCHLICK},
    {"post-processing", NT_POSTPROCESSING},
    {"panoramic", NT_CAM_PANORAMIC},
    {"dirt map", NT_TEX_DIRT},
    {"object map", NT_OBJECTLAYER_MAP},
    {"note", NT_ANNOTATION},
};

struct PinRow
{
    NodeType type;
    std::initializer_list<PinId> pins;
};

// P_UNKNOWN marks a legacy index without a mapping.
const PinRow pinRows[] = {
    {NT_MAT_MAP, {P_GEOMETRY}},
    {NT_GEO_PLACEMENT, {P_TRANSFORM, P_GEOMETRY}},
    {NT_GEO_SCATTER, {P_GEOMETRY}},
    {NT_CAM_THINLENS,
     {P_FOV, P_APERTURE, P_POSITION, P_TARGET, P_UP, P_STEREO, P_STEREO_DIST, P_LEFT_FILTER, P_RIGHT_FILTER,
      P_LENS_SHIFT, P_FOCAL_DEPTH, P_AUTOFOCUS, P_NEAR_CLIP_DEPTH, P_ORTHOGRAPHIC, P_SCALE, P_APERTURE_EDGE,
      P_DISTORTION}},
    {NT_ENV_DAYLIGHT,
     {P_SUN_DIR, P_TURBIDITY, P_POWER, P_NORTHOFFSET, P_MODEL, P_SKY_COLOR, P_SUNSET_COLOR, P_SUN_SIZE}},
    {NT_IMAGER_CAMERA,
     {P_EXPOSURE, P_FSTOP, P_ISO, P_GAMMA, P_RESPONSE, P_VIGNETTING, P_SATURATION, P_HOTPIXEL_REMOVAL,
      P_PREMULTIPLIED_ALPHA, P_MIN_DISPLAY_SAMPLES, P_DITHERING, P_SATURATE_TO_WHITE, P_WHITE_BALANCE}},
    {NT_MAT_GLOSSY,
     {P_DIFFUSE, P_SPECULAR, P_ROUGHNESS, P_FILM_WIDTH, P_FILM_INDEX, P_BUMP, P_NORMAL, P_OPACITY, P_SMOOTH,
      P_INDEX}},
    {NT_MAT_DIFFUSE,
     {P_DIFFUSE, P_TRANSMISSION, P_BUMP, P_NORMAL, P_OPACITY, P_SMOOTH, P_EMISSION, P_MEDIUM, P_MATTE}},
    {NT_MAT_SPECULAR,
     {P_REFLECTION, P_TRANSMISSION, P_INDEX, P_FILM_WIDTH, P_FILM_INDEX, P_BUMP, P_NORMAL, P_OPACITY, P_SMOOTH,
      P_ROUGHNESS, P_DISPERSION_COEFFICIENT_B, P_MEDIUM, P_FAKE_SHADOWS}},
    {NT_MAT_MIX, {P_AMOUNT, P_MATERIAL1, P_MATERIAL2}},
    {NT_MAT_PORTAL, {P_ENABLED}},
    {NT_TEX_TURBULENCE, {P_POWER, P_OFFSET, P_OCTAVES, P_OMEGA, P_TRANSFORM}},
    {NT_KERN_PMC,
     {P_MAX_DEPTH, P_RR_PROB, P_RAY_EPSILON, P_EXPLORATION_STRENGTH, P_DIRECT_LIGHT_IMPORTANCE, P_MAX_REJECTS,
      P_MAX_SAMPLES, P_FILTERSIZE, P_ALPHA_SHADOWS, P_ALPHA_CHANNEL, P_KEEP_ENVIRONMENT, P_CAUSTIC_BLUR,
      P_PARALLELISM}},
    {NT_KERN_DIRECTLIGHTING,
     {P_SPECULAR_DEPTH, P_GLOSSY_DEPTH, P_AO_DISTANCE, P_RAY_EPSILON, P_MAX_SAMPLES, P_FILTERSIZE, P_ALPHA_CHANNEL,
      P_KEEP_ENVIRONMENT, P_ALPHA_SHADOWS, P_GI_MODE, P_DIFFUSE_DEPTH, P_RR_PROB}},
    {NT_KERN_PATHTRACING,
     {P_MAX_DEPTH, P_RR_PROB, P_RAY_EPSILON, P_MAX_SAMPLES, P_FILTERSIZE, P_ALPHA_SHADOWS, P_ALPHA_CHANNEL,
      P_KEEP_ENVIRONMENT, P_CAUSTIC_BLUR}},
    {NT_KERN_INFO,
     {P_INFOCHANNELS_TYPE, P_MAX_SAMPLES, P_FILTERSIZE, P_Z_DEPTH_MAX, P_ALPHA_CHANNEL, P_RAY_EPSILON, P_UV_MAX}},
    {NT_TRANSFORM_3D, {P_ROTATION, P_SCALE, P_TRANSLATION}},
    {NT_TRANSFORM_SCALE, {P_SCALE}},
    {NT_TRANSFORM_ROTATION, {P_ROTATION}},
    {NT_SUN_DIRECTION, {P_LONGITUDE, P_LATITUDE, P_DAY, P_MONTH, P_GMT_OFFSET, P_HOUR}},
    {NT_TEX_GAUSSIANSPECTRUM, {P_WAVELENGTH, P_WIDTH, P_POWER}},
    {NT_TEX_IMAGE, {P_POWER, P_GAMMA, P_SCALE, P_INVERT}},
    {NT_TEX_ALPHAIMAGE, {P_POWER, P_GAMMA, P_SCALE, P_INVERT}},
    {NT_TEX_FLOATIMAGE, {P_POWER, P_GAMMA, P_SCALE, P_INVERT}},
    {NT_ENV_TEXTURE, {P_TEXTURE, P_POWER, P_ROTATION, P_IMPORTANCE_SAMPLING}},
    {NT_TEX_MIX, {P_AMOUNT, P_TEXTURE1, P_TEXTURE2}},
    {NT_TEX_MULTIPLY, {P_TEXTURE1, P_TEXTURE2}},
    {NT_TEX_COSINEMIX, {P_AMOUNT, P_TEXTURE1, P_TEXTURE2}},
    {NT_TEX_CLAMP, {P_INPUT, P_MIN, P_MAX}},
    {NT_TEX_SAWWAVE, {P_OFFSET, P_CIRCULAR, P_TRANSFORM}},
    {NT_TEX_TRIANGLEWAVE, {P_OFFSET, P_CIRCULAR, P_TRANSFORM}},
    {NT_TEX_SINEWAVE, {P_OFFSET, P_CIRCULAR, P_TRANSFORM}},
    {NT_TEX_CHECKS, {P_TRANSFORM}},
    {NT_TEX_INVERT, {P_TEXTURE}},
    {NT_TEX_MARBLE, {P_POWER, P_OFFSET, P_OCTAVES, P_OMEGA, P_VARIANCE, P_TRANSFORM}},
    {NT_TEX_RGFRACTAL, {P_POWER, P_OFFSET, P_OCTAVES, P_LACUNARITY, P_TRANSFORM}},
    {NT_TEX_GRADIENT, {P_INPUT, P_SMOOTH, P_MIN, P_MAX}},
    {NT_TEX_FALLOFF, {P_NORMAL, P_GRAZING, P_FALLOFF}},
    {NT_TEX_COLORCORRECTION, {P_TEXTURE, P_INVERT, P_BRIGHTNESS, P_BRIGHTNESS_SCALE, P_BLACK_LEVEL, P_GAMMA}},
    {NT_EMIS_BLACKBODY,
     {P_TEMPERATURE, P_POWER, P_NORMALIZE, P_DISTRIBUTION, P_TEX_OR_EFF, P_ORIENTATION, P_SAMPLING_RATE}},
    {NT_EMIS_TEXTURE, {P_TEX_OR_EFF, P_POWER, P_DISTRIBUTION, P_ORIENTATION, P_SAMPLING_RATE}},
    {NT_RENDERTARGET, {P_CAMERA, P_RESOLUTION, P_ENVIRONMENT, P_IMAGER, P_KERNEL, P_MESH, P_POST_PROCESSING}},
    {NT_MED_ABSORPTION, {P_UNKNOWN, P_ABSORPTION, P_SCALE}},
    {NT_MED_SCATTERING, {P_ABSORPTION, P_SCATTERING, P_PHASE, P_EMISSION, P_SCALE}},
    {NT_PHASE_SCHLICK, {P_SCATTERING_DIRECTION}},
    {NT_POSTPROCESSING,
     {P_ON_OFF, P_BLOOM_POWER, P_GLARE_POWER, P_GLARE_RAY_AMOUNT, P_GLARE_ANGLE, P_GLARE_BLUR, P_SPECTRAL_INTENSITY,
      P_SPECTRAL_SHIFT}},
    {NT_CAM_PANORAMIC, {P_CAMERA_MODE, P_FOVX, P_FOVY, P_POSITION, P_TARGET, P_UP, P_NEAR_CLIP_DEPTH}},
    {NT_TEX_DIRT, {P_STRENGTH, P_DETAILS, P_RADIUS, P_INVERT_NORMAL}},
};

struct ValueParameter
{
    std::initializer_list<NodeType> types;
    const char* parameter;
    AttributeType type;
};

const ValueParameter valueParameters[] = {
    {{NT_FLOAT, NT_SUN_DIRECTION}, "value", AT_FLOAT},
    {{NT_FLOAT, NT_SUN_DIRECTION}, "valuexy", AT_FLOAT2},
    {{NT_FLOAT, NT_SUN_DIRECTION}, "valuexyz", AT_FLOAT3},
    {{NT_INT, NT_IMAGE_RESOLUTION}, "value", AT_INT},
    {{NT_INT, NT_IMAGE_RESOLUTION}, "valuexy", AT_INT2},
    {{NT_INT, NT_IMAGE_RESOLUTION}, "valuexyz", AT_INT3},
    {{NT_TEX_RGB}, "rgbvalue", AT_FLOAT3},
    {{NT_ENUM}, "currentcurveid", AT_INT},
};

const char* textOf(const XMLElement* element)
{
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? text : "";
}

uint32_t unsignedOf(const XMLElement* element, uint32_t fallback)
{
    unsigned value = fallback;
    if (element == nullptr || element->QueryUnsignedText(&value) != tinyxml2::XML_SUCCESS)
        return fallback;
    return value;
}

// The first child, whatever its name, then its following siblings of the list's name.
template <typename Visit>
void forEachListed(const XMLElement* list, const char* name, Visit visit)
{
    if (list == nullptr)
        return;
    for (const XMLElement* child = list->FirstChildElement(); child != nullptr; child = child->NextSiblingElement(name))
        visit(*child);
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The pins of a node in legacy order: static pins, then dynamic ones.
NodePin* pinAtPosition(Node& node, uint32_t position)
{
    return position < node.pinCount() ? node.pinByIndex(position) : nullptr;
}

// The attribute and the type a legacy value parameter sets.
bool legacyValueAttribute(NodeItem& item, const char* parameter, uint32_t& index, AttributeType& type)
{
    if (item.isNode())
    {
        const NodeType nodeType = static_cast<Node&>(item).type();
        for (const ValueParameter& entry : valueParameters)
            for (NodeType candidate : entry.types)
                if (candidate == nodeType && std::strcmp(entry.parameter, parameter) == 0)
                {
                    index = item.attributes().layout()->findIndex(A_VALUE);
                    type = entry.type;
                    return index != AttributeLayout::notFound;
                }
    }
    index = item.attributes().layout()->findIndexByName(parameter);
    type = AT_UNKNOWN;
    return index != AttributeLayout::notFound;
}

double roughnessScale(double x)
{
    return x < 0.11111111 ? 2.0 * std::sqrt(x) : (std::sqrt(x) + 1.0) / 2.0;
}

// The graph a linker stands for, or the item itself.
NodeItem* itemForCopy(NodeItem* item)
{
    if (item != nullptr && item->isNode() && item->isLinker())
    {
        NodeItemOwner* owner = item->owner();
        return owner != nullptr && !owner->isPin ? static_cast<NodeGraph*>(owner) : nullptr;
    }
    return item;
}

// The item a pin takes its value from: what it owns, else what it is connected to.
NodeItem* pinSource(NodePin& pin)
{
    return pin.ownedItem() != nullptr ? pin.ownedItem() : pin.connectedItem();
}

// The inputs of an item, paired by position with those of its copy.
std::vector<NodePin*> inputsOf(NodeItem& item)
{
    std::vector<NodePin*> inputs;
    if (item.isNode())
    {
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            inputs.push_back(node.pinByIndex(i));
    }
    else
        for (Node* linker : static_cast<NodeGraph&>(item).inputLinkers())
            if (NodePin* input = linker->findPin(P_INPUT))
                inputs.push_back(input);
    return inputs;
}
} // namespace legacySceneImporterDetail

NodePinType LegacySceneImporter::legacyPinType(const std::string& name)
{
    for (const auto& entry : legacySceneImporterDetail::pinTypeNames)
        if (name == entry.name)
            return entry.type;
    return NodePinType(0);
}

NodeType LegacySceneImporter::legacyNodeType(const std::string& name)
{
    for (const auto& entry : legacySceneImporterDetail::nodeTypeNames)
        if (name == entry.name)
            return entry.type;
    return NodeType(0);
}

NodePinType LegacySceneImporter::legacyLinkerPinType(uint32_t code)
{
    if (code <= 19999)
        return NodePinType(code);
    for (const auto& entry : legacySceneImporterDetail::linkerCodes)
        if (code == entry.inputCode || code == entry.outputCode)
            return entry.type;
    return NodePinType(0);
}

PinId LegacySceneImporter::legacyPinId(NodeType type, uint32_t legacyIndex)
{
    for (const auto& row : legacySceneImporterDetail::pinRows)
        if (row.type == type)
            return legacyIndex < row.pins.size() ? row.pins.begin()[legacyIndex] : P_UNKNOWN;
    return P_UNKNOWN;
}

NodePinType LegacySceneImporter::legacyDynamicPinType(NodeType type, uint32_t legacyIndex)
{
    switch (type)
    {
        case NT_GEO_MESH:
        case NT_MAT_MAP: return PT_MATERIAL;
        case NT_GEO_GROUP: return PT_GEOMETRY;
        case NT_TEX_GRADIENT: return legacyIndex % 2 == 1 ? PT_TEXTURE : PT_FLOAT;
        default: return NodePinType(0);
    }
}

bool LegacySceneImporter::import(const tinyxml2::XMLDocument& document, RootNodeGraph& graph, std::string& errorText)
{
    namespace detail = legacySceneImporterDetail;
    errorText.clear();
    lastErrorText.clear();
    warningBits = 0;
    repeatedPinCopies = 0;
    roughnessNodes.clear();
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    const detail::RootKind* kind = nullptr;
    for (const detail::RootKind& candidate : detail::rootKinds)
        if (root != nullptr && std::strcmp(root->Name(), candidate.name) == 0)
            kind = &candidate;
    if (kind == nullptr)
    {
        errorText = "RVS version not supported.";
        return false;
    }
    version = kind->version;
    graph.init(Rvs::legacyVersion, false);
    if (isLegacyPreferences(document))
    {
        readLegacyPreferences(document, &graph);
        return true;
    }
    const tinyxml2::XMLElement* topNode = root->FirstChildElement("Node");
    if (!kind->macro)
    {
        const tinyxml2::XMLElement* childGraph = topNode ? topNode->FirstChildElement("childgraph") : nullptr;
        const tinyxml2::XMLElement* content = childGraph ? childGraph->FirstChildElement("NodeGraph") : nullptr;
        if (content == nullptr)
        {
            errorText = "XML error: no Node or NodeGraph present.";
            return false;
        }
        loadGraph(*content, graph, nullptr, 0, nullptr);
    }
    else if (topNode != nullptr)
    {
        NodeItem* item = nullptr;
        uint32_t id = 0;
        if (!loadNode(*topNode, graph, item, id))
            return false;
    }
    else if (const tinyxml2::XMLElement* content = root->FirstChildElement("NodeGraph"))
        loadGraph(*content, graph, nullptr, 0, nullptr);
    else
    {
        errorText = "XML error: no Node or NodeGraph present.";
        return false;
    }
    if (version <= detail::lastVersionBeforeRoughnessScale)
        convertRoughness();
    return true;
}

bool LegacySceneImporter::importWithSettings(const tinyxml2::XMLDocument& document, RootNodeGraph& sceneGraph,
                                             RootNodeGraph& settingsGraph, std::string& errorText)
{
    if (!import(document, sceneGraph, errorText))
        return false;
    settingsGraph.init(Rvs::legacyVersion, false);
    NodeGraph* preview = nullptr;
    for (const auto& entry : sceneGraph.ownedItems())
        if (entry.first->isGraph() && entry.first->name() == "Preview Configuration")
        {
            preview = static_cast<NodeGraph*>(entry.first);
            break;
        }
    if (preview == nullptr)
        return true;
    preview->setName("Old Preview Configuration");
    Node* oldTarget = nullptr;
    for (const auto& entry : preview->ownedItems())
        if (entry.first->isNode() && static_cast<Node*>(entry.first)->type() == NT_RENDERTARGET &&
            entry.first->name() == "Mesh Preview RenderTarget")
        {
            oldTarget = static_cast<Node*>(entry.first);
            break;
        }
    if (oldTarget == nullptr)
        return true;
    oldTarget->setName("Old Mesh Preview RenderTarget");
    Node* newTarget = settingsGraph.createNode(NT_RENDERTARGET, 0, "Mesh Preview RenderTarget", false, false, {0, 0});
    if (newTarget == nullptr)
        return true;
    for (uint32_t i = 0; i < oldTarget->pinCount() && i < newTarget->pinCount(); ++i)
    {
        NodePin* oldPin = oldTarget->pinByIndex(i);
        if (oldPin->id() == P_GEOMETRY)
            continue;
        if (NodeItem* source = legacySceneImporterDetail::itemForCopy(legacySceneImporterDetail::pinSource(*oldPin)))
        {
            PinCopy copy;
            copyIntoPin(*source, *newTarget->pinByIndex(i), copy);
        }
    }
    return true;
}

bool LegacySceneImporter::loadGraph(const tinyxml2::XMLElement& graphElement, NodeGraph& graph,
                                    std::vector<Node*>* inputLinkers, uint32_t rootId, NodeItem** rootItem)
{
    namespace detail = legacySceneImporterDetail;
    std::map<uint32_t, NodeItem*> items;
    detail::forEachListed(graphElement.FirstChildElement("nodes"), "Node", [&](const tinyxml2::XMLElement& element) {
        NodeItem* item = nullptr;
        uint32_t id = 0;
        if (!loadNode(element, graph, item, id))
        {
            if ((warningBits & warnedFailedNodes) == 0)
                reportWarning("Failed to load one or more nodes");
            warningBits |= warnedFailedNodes;
            return;
        }
        if (item == nullptr)
            return;
        items[id] = item;
        if (inputLinkers != nullptr && item->isInputLinker())
            inputLinkers->push_back(static_cast<Node*>(item));
    });
    if (rootId != 0)
    {
        const auto found = items.find(rootId);
        if (found == items.end())
            return false;
        if (rootItem != nullptr)
            *rootItem = found->second;
    }
    detail::forEachListed(graphElement.FirstChildElement("nodepinconnections"), "nodepinconnection",
                          [&](const tinyxml2::XMLElement& element) {
                              const auto source = items.find(detail::unsignedOf(element.FirstChildElement("sourceid"), 0));
                              const auto target = items.find(detail::unsignedOf(element.FirstChildElement("destid"), 0));
                              const uint32_t pinIndex = detail::unsignedOf(element.FirstChildElement("destpinid"), 0);
                              if (source == items.end() || target == items.end())
                                  return;
                              NodeItem* from = source->second;
                              if (from->isGraph())
                              {
                                  const auto& outputs = static_cast<NodeGraph*>(from)->outputLinkers();
                                  if (outputs.size() != 1)
                                      return;
                                  from = outputs.front();
                              }
                              NodePin* pin = nullptr;
                              NodeItem* to = target->second;
                              if (to->isNode())
                              {
                                  Node& node = static_cast<Node&>(*to);
                                  const PinId mapped = legacyPinId(node.type(), pinIndex);
                                  pin = mapped != P_UNKNOWN ? node.findPin(mapped) : detail::pinAtPosition(node, pinIndex);
                              }
                              else
                              {
                                  const auto& inputs = static_cast<NodeGraph*>(to)->inputLinkers();
                                  pin = pinIndex < inputs.size() ? inputs[pinIndex]->findPin(P_INPUT) : nullptr;
                              }
                              Node* fromNode = static_cast<Node*>(from);
                              if (pin != nullptr && pin->canConnectTo(fromNode, false))
                                  pin->connectTo(fromNode, 0);
                          });
    return true;
}

bool LegacySceneImporter::failNode(const std::string& text)
{
    lastErrorText = text;
    Log::errorString(text);
    return false;
}

bool LegacySceneImporter::loadNode(const tinyxml2::XMLElement& nodeElement, NodeItemOwner& owner, NodeItem*& item,
                                   uint32_t& id)
{
    namespace detail = legacySceneImporterDetail;
    item = nullptr;
    id = 0;
    std::string name;
    std::string typeName;
    Vec2f position{0, 0};
    const tinyxml2::XMLElement* child = nodeElement.FirstChildElement();
    for (; child != nullptr; child = child->NextSiblingElement())
    {
        const std::string element = child->Name();
        if (element == "name")
        {
            name = detail::textOf(child);
            if (name == "%%SYSTEM%%")
                return true;
        }
        else if (element == "typename")
            typeName = detail::textOf(child);
        else if (element == "id")
            id = detail::unsignedOf(child, 0);
        else if (element == "position")
        {
            const char* text = detail::textOf(child);
            const char* end = text + std::strlen(text);
            float x = 0;
            float y = 0;
            if (NumberText::readFloat(text, end, x))
                NumberText::readFloat(text, end, y);
            position = {x * 1000.0f, y * 400.0f};
        }
        else
            break;
    }
    if (typeName.empty())
        return failNode("Error loading RVS file: missing node type.");
    if (id == 0)
        return failNode("Error loading RVS file: missing node ID.");
    if (typeName == "null emission")
        return true;
    bool mismatch = false;
    item = createItem(child, owner, typeName, name, position, mismatch);
    if (mismatch)
        return false;
    if (item == nullptr)
        return failNode("Error loading RVS file: unknown node type: " + typeName + ".");
    std::vector<Node*> graphInputs;
    if (item->isGraph())
        if (const tinyxml2::XMLElement* childGraph = nodeElement.FirstChildElement("childgraph"))
            if (const tinyxml2::XMLElement* content = childGraph->FirstChildElement("NodeGraph"))
                loadGraph(*content, static_cast<NodeGraph&>(*item), &graphInputs, 0, nullptr);
    for (; child != nullptr; child = child->NextSiblingElement())
    {
        const std::string element = child->Name();
        if (element == "parameters" || element == "objmeshimportparams")
        {
            for (const tinyxml2::XMLElement* value = child->FirstChildElement(); value != nullptr;
                 value = value->NextSiblingElement())
            {
                uint32_t index = 0;
                AttributeType type = AT_UNKNOWN;
                if (detail::legacyValueAttribute(*item, value->Name(), index, type))
                    setAttributeFromString(item, index, type, detail::textOf(value));
            }
        }
        else if (element == "linkedfilename")
        {
            if (AttributeValue* file = item->attributes().find(A_FILENAME))
            {
                file->setString(detail::textOf(child));
                item->attributes().noteWrite(*file);
            }
        }
        else if (element == "inputnodepins")
        {
            size_t position = 0;
            detail::forEachListed(child, "NodePin", [&](const tinyxml2::XMLElement& pinElement) {
                if (item->isNode())
                    loadPin(pinElement, static_cast<Node&>(*item));
                else if (position < graphInputs.size())
                    loadPin(pinElement, *graphInputs[position]);
                ++position;
            });
        }
    }
    if (item->isNode())
    {
        Node& node = static_cast<Node&>(*item);
        reader.finishItem(&node);
        if (version <= detail::lastVersionBeforeRoughnessScale &&
            (node.type() == NT_MAT_GLOSSY || node.type() == NT_MAT_SPECULAR))
            roughnessNodes.insert(&node);
        if (version <= detail::lastVersionBeforeRoughnessScale && node.type() == NT_MAT_GLOSSY)
            if (NodePin* index = node.findPin(P_INDEX); index != nullptr && index->connectedItem() == nullptr)
                if (Node* value = index->createNode(NT_FLOAT, 0, "", false, false, {0, 0}))
                    value->attributes().valueById(A_VALUE).setFloat(1.0f);
        node.configureEmptyPins(0);
    }
    return true;
}

NodeItem* LegacySceneImporter::createItem(const tinyxml2::XMLElement* firstOther, NodeItemOwner& owner,
                                          const std::string& typeName, const std::string& name, Vec2f position,
                                          bool& mismatch)
{
    namespace detail = legacySceneImporterDetail;
    static const char* const graphNames[] = {"node group", "macro", "texture macro", "material macro",
                                             "emission macro"};
    for (const char* graphName : graphNames)
        if (typeName == graphName)
            return owner.createGraph(GT_STANDARD, 0, name, false, position);
    if (typeName.size() > 6 && detail::endsWith(typeName, " output"))
    {
        const NodePinType type = legacyPinType(typeName.substr(0, typeName.size() - 7));
        return type != 0 ? owner.createNode(linkerType(true, type), 0, name, false, false, position) : nullptr;
    }
    if (typeName.size() >= 6 && detail::endsWith(typeName, " input"))
    {
        const NodePinType type = legacyPinType(typeName.substr(0, typeName.size() - 6));
        return type != 0 ? owner.createNode(linkerType(false, type), 0, name, false, false, position) : nullptr;
    }
    if (typeName == "macroinput" || typeName == "terminator")
    {
        const NodePinType type =
            legacyLinkerPinType(detail::unsignedOf(firstOther ? firstOther->FirstChildElement("pintype") : nullptr, 0));
        if (type == 0)
            return nullptr;
        if (typeName == "terminator")
        {
            Node* linker = owner.createNode(linkerType(true, type), 0, name, false, false, position);
            // A macro inside a pin feeds that pin through its terminator.
            if (linker != nullptr && !owner.isPin)
            {
                NodeItemOwner* graphOwner = static_cast<NodeGraph&>(owner).owner();
                if (graphOwner != nullptr && graphOwner->isPin)
                {
                    NodePin* pin = static_cast<NodePin*>(graphOwner);
                    if (pin->canConnectTo(linker, false))
                        pin->connectTo(linker, 0);
                }
            }
            return linker;
        }
        std::string linkerName = name;
        for (const auto& entry : detail::pinTypeNames)
            if (entry.type == type && name == std::string(entry.name) + " (in)")
                linkerName.clear();
        return owner.createNode(linkerType(false, type), 0, linkerName, false, false, position);
    }
    const NodeType type = legacyNodeType(typeName);
    if (type == 0 || NodeTypeRegistry::instance().nodeInfo(type) == nullptr)
        return nullptr;
    if (owner.isPin)
    {
        const NodePin& pin = static_cast<NodePin&>(owner);
        if (pin.type() != NodeTypeRegistry::instance().nodeInfo(type)->outType)
        {
            mismatch = true;
            failNode("Error loading RVS file: node type (" + typeName + ") doesn't match pin type (" +
                     IdNameRegistry::instance().pinTypeName(pin.type()) + ").");
            return nullptr;
        }
    }
    return owner.createNode(type, 0, name, false, false, position);
}

void LegacySceneImporter::loadPin(const tinyxml2::XMLElement& pinElement, Node& node)
{
    namespace detail = legacySceneImporterDetail;
    const std::string pinName = detail::textOf(pinElement.FirstChildElement("typename"));
    const uint32_t baseNodeId = detail::unsignedOf(pinElement.FirstChildElement("basenodeid"), 1);
    const uint32_t index = detail::unsignedOf(pinElement.FirstChildElement("id"), 0);
    NodePin* pin = nullptr;
    if (node.isLinker())
        pin = node.findPin(P_INPUT);
    else if (const PinId mapped = legacyPinId(node.type(), index); mapped != P_UNKNOWN)
        pin = node.findPin(mapped);
    else if (const NodePinType dynamicType = legacyDynamicPinType(node.type(), index); dynamicType != 0)
        pin = node.createDynamicPin(dynamicType, pinName);
    if (pin == nullptr)
        return;
    if (const tinyxml2::XMLElement* child = pinElement.FirstChildElement("Node"))
    {
        NodeItem* item = nullptr;
        uint32_t id = 0;
        loadNode(*child, *pin, item, id);
        return;
    }
    const tinyxml2::XMLElement* internal = pinElement.FirstChildElement("internalnodegraph");
    const tinyxml2::XMLElement* content = internal ? internal->FirstChildElement("NodeGraph") : nullptr;
    if (content == nullptr)
        return;
    RootNodeGraph temporary;
    temporary.init(Rvs::legacyVersion, false);
    NodeItem* rootItem = nullptr;
    loadGraph(*content, temporary, nullptr, baseNodeId, &rootItem);
    if (rootItem != nullptr && !temporary.ownedItems().empty())
    {
        PinCopy copy;
        copyIntoPin(*rootItem, *pin, copy);
    }
    // The temporary graph's nodes leave the roughness set with it.
    for (auto entry = roughnessNodes.begin(); entry != roughnessNodes.end();)
        entry = (*entry)->rootGraph() == &temporary ? roughnessNodes.erase(entry) : std::next(entry);
}

void LegacySceneImporter::copyIntoPin(NodeItem& item, NodePin& pin, PinCopy& progress)
{
    namespace detail = legacySceneImporterDetail;
    // A connection back to an item on the way here would copy without end; a source that two
    // inputs share is no such loop and is copied into both.
    if (progress.onTheWay.count(&item) != 0)
        return;
    const bool accepted =
        item.isNode() ? static_cast<Node&>(item).outType() == pin.type()
                      : static_cast<NodeGraph&>(item).findFirstOutputNode(pin.type()) != nullptr;
    if (!accepted)
        return;
    const bool repeated = progress.copied.count(&item) != 0;
    if (repeated && repeatedPinCopies >= maxRepeatedPinCopies)
    {
        if ((warningBits & warnedPinCopies) == 0)
            Log::error("Error loading RVS file: shared sources of pin graphs are copied more than %u times; the "
                       "rest is left out.",
                       unsigned(maxRepeatedPinCopies));
        warningBits |= warnedPinCopies;
        return;
    }
    NodeItem* copy = pin.copyItem(&item, 0, nullptr, false);
    if (copy == nullptr)
        return;
    repeatedPinCopies += repeated ? 1 : 0;
    progress.copied.insert(&item);
    progress.onTheWay.insert(&item);
    if (item.isNode() && roughnessNodes.erase(static_cast<Node*>(&item)) != 0 && copy->isNode())
        roughnessNodes.insert(static_cast<Node*>(copy));
    const std::vector<NodePin*> sources = detail::inputsOf(item);
    const std::vector<NodePin*> targets = detail::inputsOf(*copy);
    for (size_t i = 0; i < sources.size() && i < targets.size(); ++i)
    {
        Node* connected = sources[i]->connectedItem();
        if (connected == nullptr || connected == sources[i]->ownedItem())
            continue;
        if (NodeItem* source = detail::itemForCopy(connected))
            copyIntoPin(*source, *targets[i], progress);
    }
    progress.onTheWay.erase(&item);
}

void LegacySceneImporter::convertRoughness()
{
    std::set<Node*> converted;
    for (Node* material : roughnessNodes)
    {
        NodePin* roughness = material->findPin(P_ROUGHNESS);
        if (roughness == nullptr || roughness->connectedItem() == nullptr)
            continue;
        const bool owned = roughness->ownedItem() != nullptr;
        Node* value = roughness->connectedItem();
        // Linkers lead on to what feeds them; a loop of linkers ends the search.
        std::set<Node*> passed;
        while (value != nullptr && value->isLinker() && passed.insert(value).second)
        {
            NodePin* input = value->findPin(P_INPUT);
            value = input != nullptr ? input->connectedItem() : nullptr;
        }
        if (value == nullptr || value->isLinker())
            continue;
        if (!owned)
        {
            bool onlyRoughness = true;
            for (NodePin* destination : value->destinations())
            {
                Node* user = destination->node();
                if (user != nullptr && !user->isLinker() &&
                    (destination->id() != P_ROUGHNESS || roughnessNodes.count(user) == 0))
                    onlyRoughness = false;
            }
            if (!onlyRoughness)
                continue;
        }
        if (!converted.insert(value).second)
            continue;
        AttributeValue* stored = value->attributes().find(A_VALUE);
        if (stored == nullptr)
            continue;
        if (value->type() == NT_TEX_FLOAT)
            stored->setFloat(float(legacySceneImporterDetail::roughnessScale(double(stored->getFloat()))));
        else if (value->type() == NT_TEX_RGB)
        {
            const Zizuza::Vec3<float> rgb = stored->getFloat3();
            const double luminance = 0.3 * rgb.x + 0.59 * rgb.y + 0.11 * rgb.z;
            if (luminance > 0)
            {
                const double factor = legacySceneImporterDetail::roughnessScale(luminance) / luminance;
                stored->setFloat3({float(rgb.x * factor), float(rgb.y * factor), float(rgb.z * factor)});
            }
        }
    }
}
