#include "pluginEnvironmentTags.h"

#include <cstdint>

#include "ParameterDefaults.h"
#include "TagSupport.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

constexpr const char* kEnvironmentHelpPage = "light-env.html";
constexpr const char* kDaylightHelpPage = "daylight.html";
constexpr Int32 kEnvironmentLabel = 10040;
constexpr Int32 kDaylightLabel = 10043;
constexpr Int32 kEnvironmentTagInfo = TAG_VISIBLE | TAG_EXPRESSION;
constexpr Int32 kEnvironmentButtonSize = 32;

enum : Int32 {
    ENV_TEXTURE = 1150,
    ENV_ROTATION_U = 1154,
    ENV_MEDIUM = 1157,
    ENV_GREY = 1160,
    ENV_HDR = 1161,
    ENV_HELP = 1162,
    ENV_MEDIUM_BUTTON = 1163,
    ENV_HIDDEN = 1164,
    DAYLIGHT_MEDIUM = 1240,
    DAYLIGHT_HIDDEN = 1243,
    DAYLIGHT_HELP = 1244,
    DAYLIGHT_MEDIUM_BUTTON = 1245,
    // Parameters of the shaders the buttons make.
    SHADER_TRANSFORM = 1110,
    TRANSFORM_ROTATION = 1272,
    PROJECTION_1361 = 1361,
    MEDIUM_ABSORPTION = 2020,
    MEDIUM_SCATTERING = 2021,
    MEDIUM_DENSITY = 2024,
};

const Vector64 kGreyEnvironment(0.9);
const Vector64 kDaylightMediumGrey(0.2);
constexpr Float kEnvironmentMediumDensity = 1.0;
constexpr Float kDaylightMediumDensity = 0.05;

const std::vector<ParameterDefault> kEnvironmentDefaults = {
    defaultLink(1150), defaultFloat(1151, 1.0), defaultFloat(1154, 0.0), defaultFloat(1155, 0.0), defaultVector(1152, 0, 0, 0), defaultBool(1153, true),
};
const std::vector<ParameterDefault> kDaylightDefaults = {
    defaultFloat(1230, 2.2), defaultFloat(1231, 1.0), defaultFloat(1232, 0.0), defaultBool(1233, true),
    defaultFloat(1236, 1.0), defaultFloat(1241, 1.0), defaultVector(1234, 0.05, 0.3, 1.0), defaultVector(1235, 0.6, 0.12, 0.02),
};

void openEnvironmentHelp(const char* page)
{
    SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>(page)), 0);
}

BaseContainer* dataOf(C4DAtom* node)
{
    return static_cast<BaseList2D*>(node)->GetDataInstance();
}

// A new scattering medium at the link in place of every medium below the tag; null when it
// cannot be made.
BaseList2D* replaceMedium(GeListNode* tag, Int32 link)
{
    removeShaders(tag, ID_SCATTERING_MEDIUM);
    return static_cast<BaseList2D*>(addZizuzaShaderToNode(tag, link, ID_SCATTERING_MEDIUM));
}

// An existing image texture stays with its file.
void setUpHdrEnvironment(GeListNode* tag)
{
    BaseList2D* linked = getParameterLink(*tag, ENV_TEXTURE, Xbase);
    if (linked != nullptr && linked->GetType() == ID_IMAGE_TEXTURE)
        return;
    removeShaders(tag);
    GeListNode* texture = addImageTextureToNode(tag, ENV_TEXTURE, String("env.hdri"));
    if (texture == nullptr)
        return;
    dataOf(texture)->SetFloat(IMAGETEXTURE_GAMMA, 1.0);
    if (BaseList2D* projection = addProjectionToNode(texture, IMAGETEXTURE_PROJECTION))
        projection->GetDataInstance()->SetInt32(PROJECTION_1361, 0);
}

void setUpEnvironmentMedium(GeListNode* tag)
{
    BaseList2D* medium = replaceMedium(tag, ENV_MEDIUM);
    if (medium == nullptr)
        return;
    addZizuzaShaderToNode(medium, MEDIUM_SCATTERING, ID_RGB_SPECTRUM);
    medium->GetDataInstance()->SetFloat(MEDIUM_DENSITY, kEnvironmentMediumDensity);
}

// The rotation command takes 1154 as degrees (the linker reads it as turns).
void rotateTexture(GeListNode* tag)
{
    BaseList2D* texture = getParameterLink(*tag, ENV_TEXTURE, Xbase);
    BaseList2D* transform = texture != nullptr ? getParameterLink(*texture, SHADER_TRANSFORM, Xbase) : nullptr;
    if (transform == nullptr)
        return;
    transform->GetDataInstance()->SetFloat(TRANSFORM_ROTATION, getParameterReal(*tag, ENV_ROTATION_U, 0.0) / 360.0);
    tag->Message(MSG_UPDATE);
    EventAdd();
}

bool setUpDaylightMedium(GeListNode* tag)
{
    BaseList2D* medium = replaceMedium(tag, DAYLIGHT_MEDIUM);
    if (medium == nullptr)
        return false;
    addRgbSpectrumToNode(medium, MEDIUM_ABSORPTION, kDaylightMediumGrey);
    addRgbSpectrumToNode(medium, MEDIUM_SCATTERING, kDaylightMediumGrey);
    medium->GetDataInstance()->SetFloat(MEDIUM_DENSITY, kDaylightMediumDensity);
    return true;
}

} // namespace

Bool ZizuzaEnvironmentTag::Init(GeListNode* node)
{
    return node != nullptr && writeDefaults(dataOf(node), kEnvironmentDefaults);
}

Bool ZizuzaEnvironmentTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    for (Int32 button : {ENV_GREY, ENV_HDR, ENV_HELP})
        addBitmapButton(button, description, kEnvironmentButtonSize);
    hideTab(description, description->GetSingleDescID(), ENV_HIDDEN, 1);
    callHelpFor(kEnvironmentHelpPage);
    flags |= DESCFLAGS_DESC_LOADED;
    return TagData::GetDDescription(node, description, flags);
}

Bool ZizuzaEnvironmentTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    getBitmapButtonParameter(node, id, t_data, flags, {ENV_GREY, ENV_HDR, ENV_HELP});
    return TagData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaEnvironmentTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    const Int32 asked = id[0].id;
    if (asked == ENV_GREY || asked == ENV_HDR || asked == ENV_HELP)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return TagData::SetDParameter(node, id, t_data, flags);
}

Bool ZizuzaEnvironmentTag::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    if (type == MSG_DESCRIPTION_GETBITMAP)
    {
        setBitmapButton(ENV_GREY, String("envGryCmd.png"), type, data);
        setBitmapButton(ENV_HDR, String("envHdrCmd.png"), type, data);
        setBitmapButton(ENV_HELP, String("helpWCmd.png"), type, data);
    }
    else if (type == MSG_DESCRIPTION_COMMAND)
        switch (static_cast<DescriptionCommand*>(data)->id[0].id)
        {
        case ENV_GREY:
            removeShaders(node);
            addRgbSpectrumToNode(node, ENV_TEXTURE, kGreyEnvironment);
            break;
        case ENV_HDR: setUpHdrEnvironment(node); break;
        case ENV_HELP: openEnvironmentHelp(kEnvironmentHelpPage); break;
        case ENV_MEDIUM_BUTTON: setUpEnvironmentMedium(node); break;
        case ENV_ROTATION_U: rotateTexture(node); break;
        default: break;
        }
    return TagData::Message(node, type, data);
}

Bool ZizuzaDayLightTag::Init(GeListNode* node)
{
    return node != nullptr && writeDefaults(dataOf(node), kDaylightDefaults);
}

void ZizuzaDayLightTag::hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide)
{
    ::hideTab(description, singleId, id, hide);
}

Bool ZizuzaDayLightTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    addBitmapButton(DAYLIGHT_HELP, description, kEnvironmentButtonSize);
    callHelpFor(kDaylightHelpPage);
    hideTab(description, description->GetSingleDescID(), DAYLIGHT_HIDDEN, 1);
    flags |= DESCFLAGS_DESC_LOADED;
    return TagData::GetDDescription(node, description, flags);
}

Bool ZizuzaDayLightTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    getBitmapButtonParameter(node, id, t_data, flags, {DAYLIGHT_HELP});
    return TagData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaDayLightTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    if (id[0].id == DAYLIGHT_HELP)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return TagData::SetDParameter(node, id, t_data, flags);
}

Bool ZizuzaDayLightTag::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    if (type == MSG_DESCRIPTION_GETBITMAP)
        setBitmapButton(DAYLIGHT_HELP, String("helpWCmd.png"), type, data);
    else if (type == MSG_DESCRIPTION_COMMAND)
        switch (static_cast<DescriptionCommand*>(data)->id[0].id)
        {
        case DAYLIGHT_HELP: openEnvironmentHelp(kDaylightHelpPage); break;
        case DAYLIGHT_MEDIUM_BUTTON: return setUpDaylightMedium(node);
        default: break;
        }
    return true;
}

Bool RegisterZizuzaEnvironmentTag()
{
    return registerTagWithIcon(ID_ZIZUZA_ENVIRONMENT_TAG, kEnvironmentLabel, kEnvironmentTagInfo, ZizuzaEnvironmentTag::Alloc, "ZizuzaEnvironmentTag",
                               "rvlEnvTag.png");
}

Bool RegisterZizuzaDayLightTag()
{
    return registerTagWithIcon(ID_ZIZUZA_DAYLIGHT_TAG, kDaylightLabel, kEnvironmentTagInfo, ZizuzaDayLightTag::Alloc, "ZizuzaDayLightTag",
                               "rvlDayLightTag.png");
}
