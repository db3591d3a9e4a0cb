// Engine material nodes of host materials: the engine type a host material needs, the node and
// its link record, the conversion of the plug-in's main, mix and portal materials input by
// input, and the replacement of a node whose kind changed.
#include "MaterialNodes.h"

#include <algorithm>

#include "MatManager.h"
#include "ConversionHelpers.h"
#include "HostMaterialIds.h"
#include "MaterialIds.h"
#include "MaterialParameters.h"
#include "PluginParameterIds.h"
#include "core/ApiChecker.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/LiveState.h"

namespace materialNodes {

using namespace mainKinds;

enum : Int32 {
    // Compared with the host type twice, when neededZizuzaType picks the glossy node and when
    // convertC4dMaterialToZizuza picks the hair converter. The two branches have to stay in step.
    HOST_HAIR_MATERIAL = 1017730,
};

// Any one of these switches is enough to make a V-Ray material glossy.
constexpr Int32 kVrayGlossyFlags[] = {VRAY_REFLECTION_ON, VRAY_SPECULAR_ON, VRAY_LAYER_2006_ON,
                                      VRAY_LAYER_2007_ON, VRAY_LAYER_2010_ON, VRAY_LAYER_2011_ON};

// The tests run in order of precedence. Type 1024192 is diffuse whatever its switches say, then
// any glossy switch wins, and what is left is specular if opacity and diffuse are both on. Opacity
// alone therefore still gives diffuse.
Zizuza::NodeType vrayType(BaseMaterial& material)
{
    if (material.GetType() == 1024192)
        return NT_MAT_DIFFUSE;
    for (Int32 id : kVrayGlossyFlags)
        if (containerBool(material, id))
            return NT_MAT_GLOSSY;
    return containerBool(material, VRAY_OPACITY_ON) && containerBool(material, VRAY_DIFFUSE_ON) ? NT_MAT_SPECULAR : NT_MAT_DIFFUSE;
}

// The first matching channel decides, so the order matters: refracting transparency beats
// luminance, and luminance beats specular and reflection. A material with both luminance and
// specular on becomes diffuse.
Zizuza::NodeType standardType(BaseMaterial& material)
{
    auto* m = static_cast<Material*>(&material);
    // Transparency counts only with a refraction other than exactly 1.0. At 1.0001 the material is
    // specular; at 1.0 it falls through to the channels below. The preset of 1.0 treats a missing
    // refraction as not refracting.
    if (m->GetChannelState(CHANNEL_TRANSPARENCY) && getParameterReal(material, MATERIAL_TRANSPARENCY_REFRACTION, 1.0) != 1.0)
        return NT_MAT_SPECULAR;
    if (m->GetChannelState(CHANNEL_LUMINANCE))
        return NT_MAT_DIFFUSE;
    if (m->GetChannelState(CHANNEL_SPECULAR) || m->GetChannelState(CHANNEL_REFLECTION))
        return NT_MAT_GLOSSY;
    return NT_MAT_DIFFUSE;
}

// One input of the main material whose rule is "shader, else colour, else value", with the
// colour or float mix of a linked shader.
struct MixedInput
{
    Zizuza::PinId pin;
    // Mask of kind bits. convertMixedInput skips the input when the node's kind bit is not in it.
    unsigned kinds;
    // Host parameter ids, in the order in which convertMixedInput tries them.
    Int32 link, colour, value;
    // Used when the material holds no value of its own, while offValue below is written when the
    // switch is off.
    Float valuePreset;
    // Id of the mix parameter, not the amount itself. It matters only when a shader is linked.
    Int32 mix;
    Int32 onOff;
    // Passed on to the mix, colour and float textures built for this input.
    const char* label;
    Float offValue;
};

// Rows are filled by position, so a new row must follow the field order of MixedInput. Diffuse
// leaves out the specular kind, and the specular input belongs to the glossy kind alone.
constexpr MixedInput kColourInputs[] = {
    {P_DIFFUSE, GLOSSY | DIFFUSE, ZMAT_DIFFUSE_LINK, ZMAT_DIFFUSE_COLOR, ZMAT_DIFFUSE_FLOAT, 0.0, ZMAT_DIFFUSE_MIX, ZMAT_DIFFUSE_ON, "dif", 0.0},
    {P_SPECULAR, GLOSSY, ZMAT_SPECULAR_LINK, ZMAT_SPECULAR_COLOR, ZMAT_SPECULAR_FLOAT, 0.0, ZMAT_SPECULAR_MIX, ZMAT_SPECULAR_ON, "spec", 0.0},
};
// Kept out of kColourInputs because convertMainMaterial handles it later, after transmission,
// medium and emission.
constexpr MixedInput kReflection = {P_REFLECTION, SPECULAR, ZMAT_REFLECTION_LINK, ZMAT_REFLECTION_COLOR, ZMAT_REFLECTION_FLOAT, 0.0,
                                    ZMAT_REFLECTION_MIX, ZMAT_REFLECTION_ON, "ref", 0.0};
// Both the preset and the off value are 1.0, unlike the 0.0 of the other inputs, so a missing
// value or a switched-off opacity leaves the material opaque.
constexpr MixedInput kOpacity = {P_OPACITY, ALL, ZMAT_OPACITY_LINK, ZMAT_OPACITY_COLOR, ZMAT_OPACITY_FLOAT, 1.0, ZMAT_OPACITY_MIX, ZMAT_OPACITY_ON,
                                 "opac", 1.0};

// Inputs that take a shader, else a colour that is not black, else a value that is not 0.
struct OptionalInput
{
    Zizuza::PinId pin;
    Int32 link, colour, value, onOff;
};
constexpr OptionalInput kFilmWidth = {P_FILM_WIDTH, ZMAT_FILM_WIDTH_LINK, ZMAT_FILM_WIDTH_COLOR, ZMAT_FILM_WIDTH_FLOAT, ZMAT_FILM_WIDTH_ON};
constexpr OptionalInput kNormal = {P_NORMAL, ZMAT_NORMAL_LINK, ZMAT_NORMAL_COLOR, ZMAT_NORMAL_FLOAT, ZMAT_NORMAL_ON};

} // namespace materialNodes

using namespace materialNodes;

// Decides by host type first and looks at parameters only within a type. makeApiMaterial uses the
// answer to create the node, so a changed answer for an existing material calls for
// changeMaterialType.
Zizuza::NodeType MaterialNodes::neededZizuzaType(BaseMaterial* material)
{
    if (material == nullptr)
        return NT_MAT_DIFFUSE;
    const Int32 type = material->GetType();
    if (type == ID_ZIZUZA_MATERIAL)
    {
        // A missing kind is read as diffuse, and a number that is neither glossy nor specular,
        // such as 2512, also ends up as diffuse.
        switch (getParameterLong(*material, MAIN_KIND, MAIN_KIND_DIFFUSE))
        {
        case MAIN_KIND_GLOSSY: return NT_MAT_GLOSSY;
        case MAIN_KIND_SPECULAR: return NT_MAT_SPECULAR;
        default: return NT_MAT_DIFFUSE;
        }
    }
    if (type == ID_ZIZUZA_MIX_MATERIAL)
        return NT_MAT_MIX;
    if (type == ID_ZIZUZA_PORTAL_MATERIAL)
        return NT_MAT_PORTAL;
    if (isVrayMaterial(type))
        return vrayType(*material);
    if (type == HOST_HAIR_MATERIAL)
        return NT_MAT_GLOSSY;
    return standardType(*material);
}

// Adding the two counts lets a change in either one move the result. The number has no meaning by
// itself; it is stored in link->dirtyCount on creation and on each conversion as a mark of the
// state seen then.
Int32 MaterialNodes::GetHDirtyBits(BaseMaterial* material)
{
    if (material == nullptr)
        return 0;
    return Int32(material->GetDirty(DIRTYFLAGS_ALL) + material->GetHDirty(HDIRTYFLAGS_ALL));
}

// Creates an empty node: inputs are filled later by convertC4dMaterialToZizuza. The result can be
// null, and callers still record it in the link.
Zizuza::ApiNode* MaterialNodes::makeApiMaterial(Zizuza::ApiNodeGraph* graph, BaseMaterial* material, Zizuza::NodeType& type)
{
    if (material == nullptr)
        return nullptr;
    // Written before the graph is looked up, so the caller gets the needed type even when no node
    // can be made. With a null material it keeps the caller's value.
    type = neededZizuzaType(material);
    Zizuza::ApiNodeGraph* owner = graph != nullptr ? graph : Zizuza::ApiProjectManager::rootNodeGraph();
    if (owner == nullptr)
        return nullptr;
    Zizuza::ApiNode* node = Zizuza::ApiNode::create(type, *owner, true);
    const std::string name = material->GetName().GetStdString();
    // Without a given graph the fallback root graph keeps its name and the node alone is named.
    if (graph != nullptr)
        graph->setName(name.c_str());
    if (node != nullptr)
        node->setName(name.c_str());
    return node;
}

// Builds from the outside in: graph, output node, material node, then the connection between the
// last two. If there is no root graph, a link is still added, with null nodes, and a later
// conversion returns early on it.
MatLink* MaterialNodes::createApiMaterialWithLink(BaseMaterial* material)
{
    if (material == nullptr)
        return nullptr;
    Zizuza::ApiNodeGraph* graph = nullptr;
    Zizuza::ApiNode* output = nullptr;
    // A mix material gets neither graph nor output node. Both stay null in its link, and
    // connectMaterialInput relies on that to fall back to the material node.
    if (material->GetType() != ID_ZIZUZA_MIX_MATERIAL)
    {
        if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
            graph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
        if (graph != nullptr)
            output = Zizuza::ApiNode::create(NT_OUT_MATERIAL, *graph, true);
    }
    Zizuza::NodeType type = NT_MAT_DIFFUSE;
    Zizuza::ApiNode* node = makeApiMaterial(graph, material, type);
    // Users of the material connect to this output node, so the material node behind it can later
    // be exchanged without touching them.
    if (output != nullptr)
        output->connectTo(P_INPUT, node, true, false);
    MatLink record(material, node, type);
    record.dirtyCount = GetHDirtyBits(material);
    record.graph = graph;
    record.outputNode = output;
    if (graph != nullptr)
        graph->unfold(false);
    // The manager stores the record in its list and hands back a pointer into it. Records move
    // when the list grows, so a pointer kept from before another addLink has to be looked up
    // again.
    MatLink* link = manager_.addLink(record);
    if (LOGOUT.load() & 2)
        info(String("Create MatLink ") + material->GetName() + String(" -> ") + handleText(node) + String(" bit:") +
             String::IntToString(link->dirtyCount));
    return link;
}

// Here the link has no output node, so meshes hold the material node directly. That is the case in
// which changeMaterialType has to re-point mesh pins one by one.
MatLink* MaterialNodes::createApiMaterialInRootGraphWithLink(Zizuza::ApiRootNodeGraph* root, BaseMaterial* material)
{
    if (material == nullptr)
        return nullptr;
    Zizuza::NodeType type = NT_MAT_DIFFUSE;
    Zizuza::ApiNode* node = makeApiMaterial(root, material, type);
    if (LOGOUT.load() & 2)
        info(String("Create MatLink ") + material->GetName() + String(" -> ") + handleText(node));
    MatLink record(material, node, type);
    record.dirtyCount = GetHDirtyBits(material);
    record.graph = root;
    return manager_.addLink(record);
}

// Fills the existing node and never creates one. It can run repeatedly on the same link, each run
// writing the inputs from the material's current parameters.
void MaterialNodes::convertC4dMaterialToZizuza(BaseMaterial* material, MatLink* link)
{
    if (material == nullptr || link == nullptr)
        return;
    writeMaterialToken(material);
    takeMaterialBakeSize(material);
    // Stays 0 until the end, so a link whose node is null is left marked as not ready.
    link->ready = 0;
    // Read after the two calls above, so any change they make to the material is already part of
    // the stored count.
    link->dirtyCount = GetHDirtyBits(material);
    Zizuza::ApiNode* node = link->materialNode;
    if (node == nullptr)
        return;
    userMsg(String("generate material:") + material->GetName());
    // Taken from the node itself and not from neededZizuzaType. If the host kind has changed since
    // the node was made, the inputs written still fit the pins this node has.
    const Zizuza::NodeType type = node->type();
    // Manager-wide state, reset so that a value left by the previous material does not carry into
    // this one.
    manager_.colourTransform = 0;
    const Int32 hostType = material->GetType();
    // The converter is chosen by host type, while the node type is passed along to those that
    // treat kinds differently. A portal needs just its enabled pin.
    if (hostType == ID_ZIZUZA_MIX_MATERIAL)
        convertMixMaterial(material, link);
    else if (hostType == ID_ZIZUZA_PORTAL_MATERIAL)
        node->setPinValue(P_ENABLED, true, true);
    else if (hostType == ID_ZIZUZA_MATERIAL)
        convertMainMaterial(material, link, type);
    else if (hostType == Mmaterial)
        manager_.hostMaterials.convertStandardMaterial(static_cast<Material*>(material), link, type);
    else if (isVrayMaterial(hostType))
        manager_.hostMaterials.convertVrayMaterial(material, link, type);
    else if (hostType == HOST_HAIR_MATERIAL)
        manager_.hostMaterials.convertHairMaterial(material, link);
    link->ready = 1;
}

// Three outcomes: no component empties the pin, a component with a link is connected, and one
// without a link leaves the pin alone.
void MaterialNodes::connectMaterialInput(Zizuza::ApiNode* pin, Zizuza::PinId id, BaseMaterial* component)
{
    if (component == nullptr)
    {
        pin->connectTo(id, nullptr, true, false);
        return;
    }
    // A component without a link yet keeps what the pin had: it is converted later.
    MatLink* l = manager_.getLink(component);
    if (l == nullptr)
        l = manager_.findMatLink(component);
    // A component with a graph of its own is reached through its output node. One without, such as
    // a nested mix, is connected by its material node.
    if (l != nullptr)
        pin->connectTo(id, l->outputNode != nullptr ? l->outputNode : l->materialNode, true, false);
}

void MaterialNodes::convertMixMaterial(BaseMaterial* material, MatLink* link)
{
    Zizuza::ApiNode* node = link->materialNode;
    manager_.transforms.setTexOrFloatPIN(node, P_AMOUNT, ZMIX_AMOUNT, ZMIX_AMOUNT_LINK, material, link);
    connectMaterialInput(node, P_MATERIAL1, static_cast<BaseMaterial*>(getParameterLink(*material, ZMIX_FIRST_MATERIAL, Mbase)));
    connectMaterialInput(node, P_MATERIAL2, static_cast<BaseMaterial*>(getParameterLink(*material, ZMIX_SECOND_MATERIAL, Mbase)));
    // A manager-wide flag that must be 1 only while the displacement shader is converted. Leaving
    // between here and the reset below would make the next shader conversion count as displacement
    // too.
    manager_.displacementInput = 1;
    // Stays null when the switch is off or no shader is linked, and the connection below then
    // empties the pin, removing an earlier displacement.
    Zizuza::ApiNode* displacement = nullptr;
    if (getParameterBool(*material, ZMIX_DISPLACEMENT_ON, 0))
        if (BaseList2D* shader = getParameterLink(*material, ZMIX_DISPLACEMENT_LINK, Xbase))
            displacement = manager_.shaderTrees.convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link);
    node->connectTo(P_DISPLACEMENT, displacement, true, false);
    manager_.displacementInput = 0;
}

// The colour goes to the first texture pin, the shader's texture to the second and the mix to the
// amount. A material without a stored colour contributes black.
Zizuza::ApiNode* MaterialNodes::mixTextureAndColor2(BaseList2D* material, MatLink* link, String label, Int32 colourId, Int32 mixId,
                                                    Zizuza::ApiNode* texture)
{
    const Vector64 colour = getParameterVector(*material, colourId, Vector64());
    const Float mix = getParameterReal(*material, mixId, 1.0);
    // An exact comparison: 1.0 returns the texture itself, while 0.999 already builds a mix node.
    // The preset makes a missing mix behave like 1.0.
    if (mix == 1.0)
        return texture;
    Zizuza::ApiNode* node = manager_.createApiNode(link, nullptr, label, 0, NT_TEX_MIX);
    // If no mix node can be made, the unmixed texture is still connected, so the input does not
    // lose its shader.
    if (node == nullptr)
        return texture;
    node->connectTo(P_TEXTURE1, manager_.makers.makeRGBSpectrumTexture(link, label, colourId, colour), true, false);
    node->connectTo(P_TEXTURE2, texture, true, false);
    node->connectTo(P_AMOUNT, manager_.makers.makeFloatTexture(link, label, mixId, mix), true, false);
    return node;
}

// The float counterpart of mixTextureAndColor2. The caller reads mix and value itself, because the
// presets differ; no parameter id for the mix reaches this point, hence the 0 given for the amount
// texture.
Zizuza::ApiNode* MaterialNodes::mixTextureAndFloat(MatLink* link, String label, Int32 valueId, Zizuza::ApiNode* texture, Float mix, Float value)
{
    if (mix == 1.0)
        return texture;
    Zizuza::ApiNode* node = manager_.createApiNode(link, nullptr, label, 0, NT_TEX_MIX);
    if (node == nullptr)
        return texture;
    node->connectTo(P_TEXTURE1, manager_.makers.makeFloatTexture(link, label, valueId, value), true, false);
    node->connectTo(P_TEXTURE2, texture, true, false);
    node->connectTo(P_AMOUNT, manager_.makers.makeFloatTexture(link, label, 0, mix), true, false);
    return node;
}

namespace materialNodes {

// Squares keep components of opposite sign from cancelling: (1, -1, 0) gives 2, not 0. Components
// so small that their squares underflow, such as 1e-200, count as black.
bool isBlack(const Vector64& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z == 0.0;
}

// Writes to the engine only when there is something to disconnect.
void emptyPin(Zizuza::ApiNode* node, Zizuza::PinId pin)
{
    if (node->connectedNode(pin) != nullptr)
        node->connectTo(pin, nullptr, true, false);
}

// With the preset of 1, a switch the material does not store counts as on. Displacement passes 0,
// so it has to be switched on explicitly.
bool isOn(BaseMaterial* material, Int32 id, Int32 preset = 1)
{
    return getParameterBool(*material, id, preset) != 0;
}

} // namespace materialNodes

// Returns the converted texture and leaves connecting it to the caller, which may first wrap it in
// a mix. Transmission is the one input that names its pin here; the others pass P_UNKNOWN.
Zizuza::ApiNode* MaterialNodes::convertedShader(BaseList2D* shader, MatLink* link, Zizuza::PinId pin)
{
    return manager_.shaderTrees.convertZizuzaNodes(nullptr, pin, shader, link);
}

// Shader mixed with the colour, else the colour when not black, else the value; a switch that is
// off gives the off value.
void MaterialNodes::convertMixedInput(BaseMaterial* material, MatLink* link, unsigned kind, const MixedInput& in)
{
    Zizuza::ApiNode* node = link->materialNode;
    // Tested before the switch, so that not even the off value is written to a node of a kind
    // without this input.
    if (!(kind & in.kinds))
        return;
    if (!isOn(material, in.onOff))
    {
        manager_.makers.makeFloatTexInternal(node, in.pin, in.offValue);
        return;
    }
    if (BaseList2D* shader = getParameterLink(*material, in.link, Xbase))
    {
        Zizuza::ApiNode* result = mixTextureAndColor2(material, link, String(in.label), in.colour, in.mix, convertedShader(shader, link));
        // The reflection pin is not connected again when it already holds this very node.
        if (in.pin == P_REFLECTION && node->connectedNode(in.pin) == result)
            return;
        node->connectTo(in.pin, result, true, false);
        return;
    }
    // A colour that is not black hides the value. With opacity colour black and value 0.6 the pin
    // gets 0.6; with colour (0.5, 0.5, 0.25) the value is ignored.
    const Vector64 colour = getParameterVector(*material, in.colour, Vector64());
    if (!isBlack(colour))
        manager_.makers.makeRGBInternal(link, in.pin, in.colour, colour);
    else
        manager_.makers.makeFloatTexInternal(node, in.pin, getParameterReal(*material, in.value, in.valuePreset));
}

void MaterialNodes::convertOptionalInput(BaseMaterial* material, MatLink* link, const OptionalInput& in)
{
    Zizuza::ApiNode* node = link->materialNode;
    // The pin test lets convertMainMaterial call this for every kind without a mask of kinds.
    if (!isOn(material, in.onOff) || !node->hasPin(in.pin))
        return;
    if (BaseList2D* shader = getParameterLink(*material, in.link, Xbase))
    {
        node->connectTo(in.pin, convertedShader(shader, link), true, false);
        return;
    }
    const Vector64 colour = getParameterVector(*material, in.colour, Vector64());
    // Colour comes before value here too: a film width of 0.1 is written only while the film width
    // colour is black.
    const Float value = getParameterReal(*material, in.value, 0.0);
    if (!isBlack(colour))
        manager_.makers.makeRGBInternal(link, in.pin, in.colour, colour);
    else if (value != 0.0)
        manager_.makers.makeFloatTexInternal(node, in.pin, value);
}

// An input that takes a shader or nothing; alwaysEmpty writes the empty link even where the pin
// had none.
void MaterialNodes::convertShaderInput(BaseMaterial* material, MatLink* link, Zizuza::PinId pin, Int32 linkId, Int32 onOff, bool alwaysEmpty)
{
    Zizuza::ApiNode* node = link->materialNode;
    // A switched-off input is treated just like one without a shader, so both lead to the same
    // emptying below.
    BaseList2D* shader = isOn(material, onOff) ? getParameterLink(*material, linkId, Xbase) : nullptr;
    if (shader != nullptr)
        node->connectTo(pin, convertedShader(shader, link), true, false);
    else if (alwaysEmpty)
        node->connectTo(pin, nullptr, true, false);
    else
        emptyPin(node, pin);
}

// Roughness: a shader mixed with the float (mix default 0), else colour, else value.
void MaterialNodes::convertMainRoughness(BaseMaterial* material, MatLink* link)
{
    Zizuza::ApiNode* node = link->materialNode;
    // Unlike mixTextureAndColor2, a missing mix counts as 0.0 here. A linked shader then still
    // goes through a mix node, with an amount of 0, and reaches the pin unmixed only at exactly
    // 1.0.
    if (!isOn(material, ZMAT_ROUGHNESS_ON))
        manager_.makers.makeFloatTexInternal(node, P_ROUGHNESS, 0.0);
    else if (BaseList2D* shader = getParameterLink(*material, ZMAT_ROUGHNESS_LINK, Xbase))
        node->connectTo(P_ROUGHNESS,
                        mixTextureAndFloat(link, String("roug"), ZMAT_ROUGHNESS_FLOAT, convertedShader(shader, link),
                                           getParameterReal(*material, ZMAT_ROUGHNESS_MIX, 0.0), getParameterReal(*material, ZMAT_ROUGHNESS_FLOAT, 0.0)),
                        true, false);
    else if (!isBlack(getParameterVector(*material, ZMAT_ROUGHNESS_COLOR, Vector64())))
        manager_.makers.makeRGBInternal(link, P_ROUGHNESS, ZMAT_ROUGHNESS_COLOR, getParameterVector(*material, ZMAT_ROUGHNESS_COLOR, Vector64()));
    else
        manager_.makers.makeFloatTexInternal(node, P_ROUGHNESS, getParameterReal(*material, ZMAT_ROUGHNESS_FLOAT, 0.0));
}

// Transmission: nothing while off or matte.
void MaterialNodes::convertMainTransmission(BaseMaterial* material, MatLink* link)
{
    Zizuza::ApiNode* node = link->materialNode;
    // Matte wins even over a linked shader, and the pin is emptied so that a transmission from an
    // earlier conversion does not remain.
    if (!isOn(material, ZMAT_TRANSMISSION_ON) || getParameterBool(*material, ZMAT_MATTE, 0))
    {
        emptyPin(node, P_TRANSMISSION);
        return;
    }
    if (BaseList2D* shader = getParameterLink(*material, ZMAT_TRANSMISSION_LINK, Xbase))
    {
        node->connectTo(P_TRANSMISSION, convertedShader(shader, link, P_TRANSMISSION), true, false);
        return;
    }
    const Vector64 colour = getParameterVector(*material, ZMAT_TRANSMISSION_COLOR, Vector64());
    const Float value = getParameterReal(*material, ZMAT_TRANSMISSION_FLOAT, 0.0);
    // A plain value is written as a grey colour, not as a float: 0.3 becomes (0.3, 0.3, 0.3). With
    // a black colour and the value 0 the pin is emptied.
    if (!isBlack(colour))
        manager_.makers.makeRGBInternal(link, P_TRANSMISSION, ZMAT_TRANSMISSION_COLOR, colour);
    else if (value != 0.0)
        manager_.makers.makeRGBInternal(link, P_TRANSMISSION, Vector64(value));
    else
        emptyPin(node, P_TRANSMISSION);
}

// The values only some kinds have: indices, dispersion and the shadow and alpha switches.
void MaterialNodes::convertMainKindValues(BaseMaterial* material, MatLink* link, Zizuza::NodeType type)
{
    Zizuza::ApiNode* node = link->materialNode;
    const bool smooth = getParameterBool(*material, ZMAT_SMOOTH, 0) != 0;
    // Each case writes just the pins that node type is given here, so a parameter such as matte is
    // ignored on glossy and specular nodes.
    switch (type)
    {
    case NT_MAT_GLOSSY:
        manager_.makers.makeFloatInternal(node, P_FILM_INDEX, getParameterReal(*material, ZMAT_FILM_INDEX, 1.0));
        manager_.makers.makeFloatInternal(node, P_INDEX, getParameterReal(*material, ZMAT_INDEX, 1.0));
        node->setPinValue(P_SMOOTH, smooth, true);
        break;
    case NT_MAT_DIFFUSE:
        node->setPinValue(P_SMOOTH, smooth, true);
        node->setPinValue(P_MATTE, getParameterBool(*material, ZMAT_MATTE, 0) != 0, true);
        break;
    case NT_MAT_SPECULAR:
        manager_.makers.makeFloatInternal(node, P_FILM_INDEX, getParameterReal(*material, ZMAT_FILM_INDEX, 1.0));
        manager_.makers.makeFloatInternal(node, P_INDEX, getParameterReal(*material, ZMAT_INDEX, 1.0));
        // The switch acts as a factor, so the pin is written in both states: a coefficient of 0.02
        // gives 0.02 when on and 0 when off, replacing the earlier number.
        manager_.makers.makeFloatInternal(node, P_DISPERSION_COEFFICIENT_B,
                                          (isOn(material, ZMAT_DISPERSION_ON) ? 1.0 : 0.0) * getParameterReal(*material, ZMAT_DISPERSION_B, 0.0));
        node->setPinValue(P_SMOOTH, smooth, true);
        node->setPinValue(P_FAKE_SHADOWS, getParameterBool(*material, ZMAT_FAKE_SHADOWS, 0) != 0, true);
        node->setPinValue(P_REFRACTION_ALPHA, getParameterBool(*material, ZMAT_REFRACTION_ALPHA, 0) != 0, true);
        break;
    default: break;
    }
}

// Runs through the inputs in a fixed order on one node. The helpers test switches and shaders; the
// kind is tested either here or by the mask in MixedInput.
void MaterialNodes::convertMainMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type)
{
    Zizuza::ApiNode* node = link->materialNode;
    // Turns the node type into a bit that can be tested against the kind masks.
    const unsigned kind = kindBit(type);
    for (const MixedInput& in : kColourInputs)
        convertMixedInput(material, link, kind, in);
    convertMainRoughness(material, link);
    convertOptionalInput(material, link, kFilmWidth);
    if (kind & (DIFFUSE | SPECULAR))
    {
        convertMainTransmission(material, link);
        convertShaderInput(material, link, P_MEDIUM, ZMAT_MEDIUM_LINK, ZMAT_MEDIUM_ON, false);
    }
    if (kind & DIFFUSE)
        convertShaderInput(material, link, P_EMISSION, ZMAT_EMISSION_LINK, ZMAT_EMISSION_ON, false);
    if (kind & SPECULAR)
        convertMixedInput(material, link, kind, kReflection);
    convertMixedInput(material, link, kind, kOpacity);
    // Bump takes a shader or nothing; a bump value without a shader has no effect.
    convertShaderInput(material, link, P_BUMP, ZMAT_BUMP_LINK, ZMAT_BUMP_INPUT_ON, true);
    if (isOn(material, ZMAT_DISPLACEMENT_ON, 0))
    {
        // Same bracket as in convertMixMaterial: the flag covers this one shader and is cleared
        // before the normal input is converted.
        manager_.displacementInput = 1;
        BaseList2D* shader = getParameterLink(*material, ZMAT_DISPLACEMENT_LINK, Xbase);
        node->connectTo(P_DISPLACEMENT, shader != nullptr ? convertedShader(shader, link) : nullptr, true, false);
        manager_.displacementInput = 0;
    }
    convertOptionalInput(material, link, kNormal);
    // A length in scene units, brought to engine units. With a sceneScale of 0.01, a rounding of
    // 2.0 becomes 0.02.
    manager_.makers.makeFloatInternal(node, P_EDGES_ROUNDING, sceneScale * getParameterReal(*material, ZMAT_EDGES_ROUNDING, 0.0));
    convertMainKindValues(material, link, type);
    // Comes last, when all the inputs above have been written.
    node->evaluate();
}

// The order is create, hook up, convert, re-point, destroy. The old node stays alive until the new
// one is filled and has taken its place.
bool MaterialNodes::changeMaterialType(BaseMaterial* material, MatLink* link)
{
    if (material == nullptr || link == nullptr)
        return false;
    // Copied before link->materialNode is overwritten, because the mesh search and the final
    // destroy both need the old node.
    KeptNode old = link->materialNode;
    Zizuza::NodeType type = link->nodeType;
    Zizuza::ApiNode* node = makeApiMaterial(link->graph, material, type);
    // A material with an output node is fully switched over here. Its meshes point at the output,
    // so the search below finds nothing and the result is false.
    if (link->outputNode != nullptr)
        link->outputNode->connectTo(P_INPUT, node, true, false);
    // Both fields must be set before the conversion, which reads the node from the link and would
    // otherwise fill the old one.
    link->nodeType = type;
    link->materialNode = node;
    convertC4dMaterialToZizuza(material, link);
    if (LOGOUT.load() & 2)
        info(String("CHANGE MAT TIP"));
    bool repointed = false;
    LiveState* live = liveState();
    // Without a render target there are no meshes to search; the node is still replaced and the
    // old one destroyed.
    if (live != nullptr && live->renderTarget != nullptr && old != nullptr)
    {
        std::vector<Zizuza::ApiNode*> meshes;
        collectZizuzaMeshes(live->renderTarget->connectedNode(P_MESH), meshes);
        // The search goes on after a match, since one mesh can use the material on several pins,
        // for example 0 and 2.
        for (Zizuza::ApiNode* mesh : meshes)
            for (unsigned i = 0; mesh->hasPinIx(i) && mesh->connectedNodeIx(i) != nullptr; ++i)
                if (old.names(mesh->connectedNodeIx(i)))
                {
                    mesh->connectToIx(i, node, true, false);
                    repointed = true;
                }
    }
    // Done last, once the meshes found above no longer refer to the old node, and only if that
    // node is still valid.
    if (old != nullptr && itemIsValid(link->graph, old))
        old->destroy();
    return repointed;
}
