/*
 * Gives two emission shaders one shared handling of their three icon buttons, while each supplies
 * its own standard values. The ids handed to the base constructor decide which buttons the shared
 * methods draw and answer. A press arrives in Message, which opens the help page, sets up an IES
 * distribution or calls the subclass's setDefault. That method links float textures first and then
 * writes the plain values into the node's container.
 */
#include "EmissionShaders.h"

#include <cstdint>

#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/ObjectCreation.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

constexpr const char* kEmissionHelpPage = "tex-emis.html";
constexpr Int32 kEmissionButtonSize = 32;
constexpr Float kStandardEfficiency = 0.025;

// Positional, in the field order of EmissionIds: in the black body's row 2024 is the efficiency
// link and 2023 the distribution link, in the texture's row 2170 and 2172.
constexpr EmissionIds kBlackBodyIds = {2039, 2037, 2038, 2024, 2023};
constexpr EmissionIds kTextureIds = {2181, 2179, 2180, 2170, 2172};

// Values the default buttons write besides the textures.
struct EmissionValue
{
    Int32 id;
    Float value;
    bool isBool;
};
constexpr EmissionValue kBlackBodyValues[] = {{2027, 0, true}, {2028, 1, true}, {2021, 100, false}, {2020, 6500, false}, {2026, 100, false}, {2022, 1, true}};
constexpr EmissionValue kTextureValues[] = {{2175, 0, true}, {2176, 1, true}, {2171, 100, false}, {2174, 100, false}};

// The isBool flag picks the stored type, which must match how the parameter is read back: {2028,
// 1, true} is stored as the bool true, {2020, 6500, false} as the float 6500.
template <size_t N>
void writeEmissionValues(BaseContainer* bc, const EmissionValue (&values)[N])
{
    for (const EmissionValue& v : values)
        if (v.isBool)
            bc->SetBool(v.id, v.value != 0.0);
        else
            bc->SetFloat(v.id, v.value);
}

} // namespace

Bool EmissionShader::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    // The description has to be loaded before the buttons can be added to it.
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    for (Int32 button : {ids_.help, ids_.standard, ids_.ies})
        addBitmapButton(button, description, kEmissionButtonSize);
    callHelpFor(kEmissionHelpPage);
    flags |= DESCFLAGS_DESC_LOADED;
    return ShaderData::GetDDescription(node, description, flags);
}

Bool EmissionShader::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    getBitmapButtonParameter(node, id, t_data, flags, {ids_.help, ids_.standard, ids_.ies});
    return ShaderData::GetDParameter(node, id, t_data, flags);
}

Bool EmissionShader::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    // Tells the host that the help button's value is already dealt with, as a button has nothing
    // to store.
    if (id[0].id == ids_.help)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return ShaderData::SetDParameter(node, id, t_data, flags);
}

Bool EmissionShader::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    if (type == MSG_DESCRIPTION_GETBITMAP)
    {
        setBitmapButton(ids_.help, String("helpWCmd.png"), type, data);
        setBitmapButton(ids_.standard, String("ALghtCmd.png"), type, data);
        setBitmapButton(ids_.ies, String("ALghtICmd.png"), type, data);
    }
    else if (type == MSG_DESCRIPTION_COMMAND)
    {
        const Int32 button = static_cast<DescriptionCommand*>(data)->id[0].id;
        // The event carries only the address of the page name. That works after this call has
        // returned because the name is a string literal and outlives the event.
        if (button == ids_.help)
            SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>(kEmissionHelpPage)), 0);
        else if (button == ids_.ies)
            setIes(node, ids_.distribution);
        else if (button == ids_.standard)
            setDefault(node);
    }
    return true;
}

BlackBodyEmission::BlackBodyEmission() : EmissionShader(ID_BLACK_BODY_EMISSION, kBlackBodyIds)
{
}

void BlackBodyEmission::setDefault(GeListNode* node)
{
    // Checked before any texture is made, so a node without a container is left untouched.
    BaseContainer* bc = node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
    if (bc == nullptr)
        return;
    addFloatTextureToNode(node, ids().efficiency, kStandardEfficiency);
    addFloatTextureToNode(node, ids().distribution, 1.0);
    writeEmissionValues(bc, kBlackBodyValues);
}

TextureEmission::TextureEmission() : EmissionShader(ID_TEXTURE_EMISSION, kTextureIds)
{
}

void TextureEmission::setDefault(GeListNode* node)
{
    BaseContainer* bc = node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
    if (bc == nullptr)
        return;
    addFloatTextureToNode(node, ids().efficiency, kStandardEfficiency);
    // The shader that was linked stays in the tree, unlinked.
    bc->SetLink(ids().distribution, nullptr);
    writeEmissionValues(bc, kTextureValues);
}
