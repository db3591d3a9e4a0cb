// Engine material nodes of host materials: the engine type a host material needs, the node and
// its link record, the conversion of the plug-in's main, mix and portal materials input by
// input, and the replacement of a node whose kind changed.
#include <algorithm>

#include "MatManager.h"
#include "ConversionHelpers.h"
#include "MaterialIds.h"
#include "MaterialParameters.h"
#include "src/pluginMixMaterial.h"
#include "core/ApiChecker.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "live/zizuzaLive.h"

namespace materialNodes {

using namespace mainKinds;

enum : Int32 {
    MIX_DISPLACEMENT_LINK = 1276,
    MIX_DISPLACEMENT_ON = 1285,
    HOST_REFRACTION = 1005,
    HOST_HAIR_MATERIAL = 1017730,
    MATTE = 2558,
    EDGES_ROUNDING = 2581,
};

constexpr Int32 kVrayGlossyFlags[] = {2003, 2005, 2006, 2007, 2010, 2011};

Zizuza::NodeType vrayType(BaseMaterial& material)
{
    if (material.GetType() == 1024192)
        return NT_MAT_DIFFUSE;
    for (Int32 id : kVrayGlossyFlags)
        if (containerBool(material, id))
            return NT_MAT_GLOSSY;
    return containerBool(material, 2002) && containerBool(material, 2000) ? NT_MAT_SPECULAR : NT_MAT_DIFFUSE;
}

Zizuza::NodeType standardType(BaseMaterial& material)
{
    auto* m = static_cast<Material*>(&material);
    if (m->GetChannelState(CHANNEL_TRANSPARENCY) && getParameterReal(material, HOST_REFRACTION, 1.0) != 1.0)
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
    unsigned kinds;
    Int32 link, colour, value;
    Float valuePreset;
    Int32 mix;
    Int32 onOff;
    const char* label;
    Float offValue;
};

constexpr MixedInput kColourInputs[] = {
    {P_DIFFUSE, GLOSSY | DIFFUSE, 2517, 2515, 2518, 0.0, 2519, 2563, "dif", 0.0},
    {P_SPECULAR, GLOSSY, 2524, 2522, 2523, 0.0, 2525, 2564, "spec", 0.0},
};
constexpr MixedInput kReflection = {P_REFLECTION, SPECULAR, 2528, 2526, 2527, 0.0, 2529, 2566, "ref", 0.0};
constexpr MixedInput kOpacity = {P_OPACITY, ALL, 2545, 2546, 2547, 1.0, 2548, 2571, "opac", 1.0};

// Inputs that take a shader, else a colour that is not black, else a value that is not 0.
struct OptionalInput
{
    Zizuza::PinId pin;
    Int32 link, colour, value, onOff;
};
constexpr OptionalInput kFilmWidth = {P_FILM_WIDTH, 2535, 2536, 2537, 2567};
constexpr OptionalInput kNormal = {P_NORMAL, 2542, 2543, 2544, 2570};

} // namespace materialNodes

using namespace materialNodes;

Zizuza::NodeType MatManager::neededZizuzaType(BaseMaterial* material)
{
    if (material == nullptr)
        return NT_MAT_DIFFUSE;
    const Int32 type = material->GetType();
    if (type == ID_ZIZUZA_MATERIAL)
    {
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

Int32 MatManager::GetHDirtyBits(BaseMaterial* material)
{
    if (material == nullptr)
        return 0;
    return Int32(material->GetDirty(DIRTYFLAGS_ALL) + material->GetHDirty(HDIRTYFLAGS_ALL));
}

Zizuza::ApiNode* MatManager::makeApiMaterial(Zizuza::ApiNodeGraph* graph, BaseMaterial* material, Zizuza::NodeType& type)
{
    if (material == nullptr)
        return nullptr;
    type = neededZizuzaType(material);
    Zizuza::ApiNodeGraph* owner = graph != nullptr ? graph : Zizuza::ApiProjectManager::rootNodeGraph();
    if (owner == nullptr)
        return nullptr;
    Zizuza::ApiNode* node = Zizuza::ApiNode::create(type, *owner, true);
    const std::string name = material->GetName().GetStdString();
    if (graph != nullptr)
        graph->setName(name.c_str());
    if (node != nullptr)
        node->setName(name.c_str());
    return node;
}

MatLink* MatManager::createApiMaterialWithLink(BaseMaterial* material)
{
    if (material == nullptr)
        return nullptr;
    Zizuza::ApiNodeGraph* graph = nullptr;
    Zizuza::ApiNode* output = nullptr;
    if (material->GetType() != ID_ZIZUZA_MIX_MATERIAL)
    {
        if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
            graph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
        if (graph != nullptr)
            output = Zizuza::ApiNode::create(NT_OUT_MATERIAL, *graph, true);
    }
    Zizuza::NodeType type = NT_MAT_DIFFUSE;
    Zizuza::ApiNode* node = makeApiMaterial(graph, material, type);
    if (output != nullptr)
        output->connectTo(P_INPUT, node, true, false);
    MatLink record(material, node, type);
    record.dirtyCount = GetHDirtyBits(material);
    record.graph = graph;
    record.outputNode = output;
    if (graph != nullptr)
        graph->unfold(false);
    MatLink* link = addLink(record);
    if (LOGOUT.load() & 2)
        info(String("Create MatLink ") + material->GetName() + String(" -> ") + handleText(node) + String(" bit:") +
             String::IntToString(link->dirtyCount));
    return link;
}

MatLink* MatManager::createApiMaterialInRootGraphWithLink(Zizuza::ApiRootNodeGraph* root, BaseMaterial* material)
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
    return addLink(record);
}

void MatManager::convertC4dMaterialToZizuza(BaseMaterial* material, MatLink* link)
{
    if (material == nullptr || link == nullptr)
        return;
    writeMaterialToken(material);
    takeMaterialBakeSize(material);
    link->ready = 0;
    link->dirtyCount = GetHDirtyBits(material);
    Zizuza::ApiNode* node = link->materialNode;
    if (node == nullptr)
        return;
    userMsg(String("generate material:") + material->GetName());
    const Zizuza::NodeType type = node->type();
    colourTransform = 0;
    const Int32 hostType = material->GetType();
    if (hostType == ID_ZIZUZA_MIX_MATERIAL)
        convertMixMaterial(material, link);
    else if (hostType == ID_ZIZUZA_PORTAL_MATERIAL)
        node->setPinValue(P_ENABLED, true, true);
    else if (hostType == ID_ZIZUZA_MATERIAL)
        convertMainMaterial(material, link, type);
    else if (hostType == Mmaterial)
        convertStandardMaterial(static_cast<Material*>(material), link, type);
    else if (isVrayMaterial(hostType))
        convertVrayMaterial(material, link, type);
    else if (hostType == HOST_HAIR_MATERIAL)
        convertHairMaterial(material, link);
    link->ready = 1;
}

void MatManager::connectMaterialInput(Zizuza::ApiNode* pin, Zizuza::PinId id, BaseMaterial* component)
{
    if (component == nullptr)
    {
        pin->connectTo(id, nullptr, true, false);
        return;
    }
    // A component without a link yet keeps what the pin had: it is converted later.
    MatLink* l = getLink(component);
    if (l == nullptr)
        l = findMatLink(component);
    if (l != nullptr)
        pin->connectTo(id, l->outputNode != nullptr ? l->outputNode : l->materialNode, true, false);
}

void MatManager::convertMixMaterial(BaseMaterial* material, MatLink* link)
{
    Zizuza::ApiNode* node = link->materialNode;
    setTexOrFloatPIN(node, P_AMOUNT, MIX_AMOUNT, MIX_AMOUNT_TEXTURE, material, link);
    connectMaterialInput(node, P_MATERIAL1, static_cast<BaseMaterial*>(getParameterLink(*material, MIX_FIRST_MATERIAL, Mbase)));
    connectMaterialInput(node, P_MATERIAL2, static_cast<BaseMaterial*>(getParameterLink(*material, MIX_SECOND_MATERIAL, Mbase)));
    displacementInput = 1;
    Zizuza::ApiNode* displacement = nullptr;
    if (getParameterBool(*material, MIX_DISPLACEMENT_ON, 0))
        if (BaseList2D* shader = getParameterLink(*material, MIX_DISPLACEMENT_LINK, Xbase))
            displacement = convertZizuzaNodes(nullptr, P_UNKNOWN, shader, link);
    node->connectTo(P_DISPLACEMENT, displacement, true, false);
    displacementInput = 0;
}

Zizuza::ApiNode* MatManager::mixTextureAndColor2(BaseList2D* material, MatLink* link, String label, Int32 colourId, Int32 mixId, Zizuza::ApiNode* texture)
{
    const Vector64 colour = getParameterVector(*material, colourId, Vector64());
    const Float mix = getParameterReal(*material, mixId, 1.0);
    if (mix == 1.0)
        return texture;
    Zizuza::ApiNode* node = createApiNode(link, nullptr, label, 0, NT_TEX_MIX);
    if (node == nullptr)
        return texture;
    node->connectTo(P_TEXTURE1, makeRGBSpectrumTexture(link, label, colourId, colour), true, false);
    node->connectTo(P_TEXTURE2, texture, true, false);
    node->connectTo(P_AMOUNT, makeFloatTexture(link, label, mixId, mix), true, false);
    return node;
}

Zizuza::ApiNode* MatManager::mixTextureAndFloat(MatLink* link, String label, Int32 valueId, Zizuza::ApiNode* texture, Float mix, Float value)
{
    if (mix == 1.0)
        return texture;
    Zizuza::ApiNode* node = createApiNode(link, nullptr, label, 0, NT_TEX_MIX);
    if (node == nullptr)
        return texture;
    node->connectTo(P_TEXTURE1, makeFloatTexture(link, label, valueId, value), true, false);
    node->connectTo(P_TEXTURE2, texture, true, false);
    node->connectTo(P_AMOUNT, makeFloatTexture(link, label, 0, mix), true, false);
    return node;
}

namespace materialNodes {

bool isBlack(const Vector64& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z == 0.0;
}

void emptyPin(Zizuza::ApiNode* node, Zizuza::PinId pin)
{
    if (node->connectedNode(pin) != nullptr)
        node->connectTo(pin, nullptr, true, false);
}

} // namespace materialNodes

void MatManager::convertMainMaterial(BaseMaterial* material, MatLink* link, Zizuza::NodeType type)
{
    Zizuza::ApiNode* node = link->materialNode;
    const unsigned kind = kindBit(type);
    auto shaderAt = [&](Int32 id) { return getParameterLink(*material, id, Xbase); };
    auto on = [&](Int32 id, Int32 preset = 1) { return getParameterBool(*material, id, preset) != 0; };
    auto converted = [&](BaseList2D* shader, Zizuza::PinId pin = P_UNKNOWN) { return convertZizuzaNodes(nullptr, pin, shader, link); };
    auto connect = [&](Zizuza::PinId pin, Zizuza::ApiNode* source) { node->connectTo(pin, source, true, false); };

    // Shader mixed with the colour, else the colour when not black, else the value; a switch
    // that is off gives the off value.
    auto mixed = [&](const MixedInput& in) {
        if (!(kind & in.kinds))
            return;
        if (!on(in.onOff))
        {
            makeFloatTexInternal(node, in.pin, in.offValue);
            return;
        }
        if (BaseList2D* shader = shaderAt(in.link))
        {
            Zizuza::ApiNode* result = mixTextureAndColor2(material, link, String(in.label), in.colour, in.mix, converted(shader));
            if (in.pin == P_REFLECTION && node->connectedNode(in.pin) == result)
                return;
            connect(in.pin, result);
            return;
        }
        const Vector64 colour = getParameterVector(*material, in.colour, Vector64());
        if (!isBlack(colour))
            makeRGBInternal(link, in.pin, in.colour, colour);
        else
            makeFloatTexInternal(node, in.pin, getParameterReal(*material, in.value, in.valuePreset));
    };
    auto optional = [&](const OptionalInput& in) {
        if (!on(in.onOff) || !node->hasPin(in.pin))
            return;
        if (BaseList2D* shader = shaderAt(in.link))
        {
            connect(in.pin, converted(shader));
            return;
        }
        const Vector64 colour = getParameterVector(*material, in.colour, Vector64());
        const Float value = getParameterReal(*material, in.value, 0.0);
        if (!isBlack(colour))
            makeRGBInternal(link, in.pin, in.colour, colour);
        else if (value != 0.0)
            makeFloatTexInternal(node, in.pin, value);
    };
    auto shaderOnly = [&](Zizuza::PinId pin, Int32 linkId, Int32 onOff, bool alwaysEmpty) {
        BaseList2D* shader = on(onOff) ? shaderAt(linkId) : nullptr;
        if (shader != nullptr)
            connect(pin, converted(shader));
        else if (alwaysEmpty)
            connect(pin, nullptr);
        else
            emptyPin(node, pin);
    };

    for (const MixedInput& in : kColourInputs)
        mixed(in);

    // Roughness: a shader mixed with the float (mix default 0), else colour, else value.
    if (!on(2565))
        makeFloatTexInternal(node, P_ROUGHNESS, 0.0);
    else if (BaseList2D* shader = shaderAt(2533))
        connect(P_ROUGHNESS, mixTextureAndFloat(link, String("roug"), 2532, converted(shader), getParameterReal(*material, 2534, 0.0),
                                                getParameterReal(*material, 2532, 0.0)));
    else if (!isBlack(getParameterVector(*material, 2531, Vector64())))
        makeRGBInternal(link, P_ROUGHNESS, 2531, getParameterVector(*material, 2531, Vector64()));
    else
        makeFloatTexInternal(node, P_ROUGHNESS, getParameterReal(*material, 2532, 0.0));

    optional(materialNodes::kFilmWidth);

    if (kind & (DIFFUSE | SPECULAR))
    {
        // Transmission: nothing while off or matte.
        if (!on(2574) || getParameterBool(*material, MATTE, 0))
            emptyPin(node, P_TRANSMISSION);
        else if (BaseList2D* shader = shaderAt(2555))
            connect(P_TRANSMISSION, converted(shader, P_TRANSMISSION));
        else
        {
            const Vector64 colour = getParameterVector(*material, 2554, Vector64());
            const Float value = getParameterReal(*material, 2556, 0.0);
            if (!isBlack(colour))
                makeRGBInternal(link, P_TRANSMISSION, 2554, colour);
            else if (value != 0.0)
                makeRGBInternal(link, P_TRANSMISSION, Vector64(value));
            else
                emptyPin(node, P_TRANSMISSION);
        }
        shaderOnly(P_MEDIUM, 2560, 2576, false);
    }
    if (kind & DIFFUSE)
        shaderOnly(P_EMISSION, 2557, 2575, false);
    if (kind & SPECULAR)
        mixed(materialNodes::kReflection);
    mixed(materialNodes::kOpacity);
    shaderOnly(P_BUMP, 2539, 2569, true);

    if (on(2578, 0))
    {
        displacementInput = 1;
        BaseList2D* shader = shaderAt(2580);
        connect(P_DISPLACEMENT, shader != nullptr ? converted(shader) : nullptr);
        displacementInput = 0;
    }
    optional(materialNodes::kNormal);

    makeFloatInternal(node, P_EDGES_ROUNDING, sceneScale * getParameterReal(*material, EDGES_ROUNDING, 0.0));
    const bool smooth = getParameterBool(*material, 2559, 0) != 0;
    switch (type)
    {
    case NT_MAT_GLOSSY:
        makeFloatInternal(node, P_FILM_INDEX, getParameterReal(*material, 2538, 1.0));
        makeFloatInternal(node, P_INDEX, getParameterReal(*material, 2551, 1.0));
        node->setPinValue(P_SMOOTH, smooth, true);
        break;
    case NT_MAT_DIFFUSE:
        node->setPinValue(P_SMOOTH, smooth, true);
        node->setPinValue(P_MATTE, getParameterBool(*material, MATTE, 0) != 0, true);
        break;
    case NT_MAT_SPECULAR:
        makeFloatInternal(node, P_FILM_INDEX, getParameterReal(*material, 2538, 1.0));
        makeFloatInternal(node, P_INDEX, getParameterReal(*material, 2551, 1.0));
        makeFloatInternal(node, P_DISPERSION_COEFFICIENT_B, (on(2572) ? 1.0 : 0.0) * getParameterReal(*material, 2552, 0.0));
        node->setPinValue(P_SMOOTH, smooth, true);
        node->setPinValue(P_FAKE_SHADOWS, getParameterBool(*material, 2562, 0) != 0, true);
        node->setPinValue(P_REFRACTION_ALPHA, getParameterBool(*material, 2583, 0) != 0, true);
        break;
    default: break;
    }
    node->evaluate();
}

bool MatManager::changeMaterialType(BaseMaterial* material, MatLink* link)
{
    if (material == nullptr || link == nullptr)
        return false;
    KeptNode old = link->materialNode;
    Zizuza::NodeType type = link->nodeType;
    Zizuza::ApiNode* node = makeApiMaterial(link->graph, material, type);
    if (link->outputNode != nullptr)
        link->outputNode->connectTo(P_INPUT, node, true, false);
    link->nodeType = type;
    link->materialNode = node;
    convertC4dMaterialToZizuza(material, link);
    if (LOGOUT.load() & 2)
        info(String("CHANGE MAT TIP"));
    bool repointed = false;
    zizuzaLive* live = RVLLIVE;
    if (live != nullptr && live->renderTarget != nullptr && old != nullptr)
    {
        std::vector<Zizuza::ApiNode*> meshes;
        collectZizuzaMeshes(live->renderTarget->connectedNode(P_MESH), meshes);
        for (Zizuza::ApiNode* mesh : meshes)
            for (unsigned i = 0; mesh->hasPinIx(i) && mesh->connectedNodeIx(i) != nullptr; ++i)
                if (old.names(mesh->connectedNodeIx(i)))
                {
                    mesh->connectToIx(i, node, true, false);
                    repointed = true;
                }
    }
    if (old != nullptr && itemIsValid(link->graph, old))
        old->destroy();
    return repointed;
}
