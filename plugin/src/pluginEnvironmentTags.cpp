/*
 * Builds shader trees below two scene tags at the press of a button: grey or HDR textures and
 * scattering media. A press arrives in Message as a description command, which calls a free
 * function that removes old shaders before it links new ones. The description methods add the
 * image buttons and hide one group on each tag, and the parameter methods treat a button's value
 * as handled instead of stored. The classes hold no fields: their state is in the tag's container,
 * which Init fills from the default tables, and in its shader tree.
 */
#include "pluginEnvironmentTags.h"

#include <cstdint>

#include "ParameterDefaults.h"
#include "PluginParameterIds.h"
#include "PluginTagIds.h"
#include "TagSupport.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

// The address of these literals travels in a queued core message, so they need static storage; a
// name built on the stack would be gone when the message is handled.
constexpr const char* kEnvironmentHelpPage = "light-env.html";
constexpr const char* kDaylightHelpPage = "daylight.html";
constexpr Int32 kEnvironmentLabel = 10040;
constexpr Int32 kDaylightLabel = 10043;
constexpr Int32 kEnvironmentTagInfo = TAG_VISIBLE | TAG_EXPRESSION;
constexpr Int32 kEnvironmentButtonSize = 32;

enum : Int32 {
    TRANSFORM_ROTATION = 1272,
};

// A single number fills all three components, so this is (0.9, 0.9, 0.9).
const Vector64 kGreyEnvironment(0.9);
const Vector64 kDaylightMediumGrey(0.2);
constexpr Float kEnvironmentMediumDensity = 1.0;
constexpr Float kDaylightMediumDensity = 0.05;

// Init writes these into a new tag. The ids are plain numbers but must agree with the ENVTAG
// constants used below: 1150 is the texture link and 1154 the rotation in degrees.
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
    // The cast is unchecked: the caller must pass a non-null node that is a BaseList2D.
    return static_cast<BaseList2D*>(node)->GetDataInstance();
}

// A new scattering medium at the link in place of every medium below the tag; null when it
// cannot be made.
BaseList2D* replaceMedium(GeListNode* tag, Int32 link)
{
    // Removal comes first, as it goes by type and would otherwise take the new medium as well. If
    // the new one cannot be made, the old one is gone all the same.
    removeShaders(tag, ID_SCATTERING_MEDIUM);
    return static_cast<BaseList2D*>(addZizuzaShaderToNode(tag, link, ID_SCATTERING_MEDIUM));
}

// An existing image texture stays with its file.
void setUpHdrEnvironment(GeListNode* tag)
{
    BaseList2D* linked = getParameterLink(*tag, ENVTAG_TEXTURE, Xbase);
    // Any other shader at the link, such as the grey spectrum, does not count and is replaced
    // below.
    if (linked != nullptr && linked->GetType() == ID_IMAGE_TEXTURE)
        return;
    // Without a type this clears the whole tree below the tag, so a medium set up earlier goes
    // too.
    removeShaders(tag);
    GeListNode* texture = addImageTextureToNode(tag, ENVTAG_TEXTURE, String("env.hdri"));
    if (texture == nullptr)
        return;
    // Gamma 1 leaves the file's values linear, as HDR images store them.
    dataOf(texture)->SetFloat(IMAGETEXTURE_GAMMA, 1.0);
    if (BaseList2D* projection = addProjectionToNode(texture, IMAGETEXTURE_PROJECTION))
        projection->GetDataInstance()->SetInt32(PROJECTION_POSITION_TYPE, 0);
}

void setUpEnvironmentMedium(GeListNode* tag)
{
    BaseList2D* medium = replaceMedium(tag, ENVTAG_MEDIUM);
    if (medium == nullptr)
        return;
    // Just the scattering input gets a spectrum here, with no colour passed; the daylight medium
    // fills absorption too.
    addZizuzaShaderToNode(medium, SCATTERING_SCATTERING_LINK, ID_RGB_SPECTRUM);
    medium->GetDataInstance()->SetFloat(SCATTERING_SCALE, kEnvironmentMediumDensity);
}

// The rotation command takes 1154 as degrees (the linker reads it as turns).
void rotateTexture(GeListNode* tag)
{
    BaseList2D* texture = getParameterLink(*tag, ENVTAG_TEXTURE, Xbase);
    BaseList2D* transform = texture != nullptr ? getParameterLink(*texture, IMAGETEXTURE_TRANSFORM_LINK, Xbase) : nullptr;
    if (transform == nullptr)
        return;
    // Degrees become turns without wrapping: 90 gives 0.25 and 450 gives 1.25. A missing value
    // counts as 0.
    transform->GetDataInstance()->SetFloat(TRANSFORM_ROTATION, getParameterReal(*tag, ENVTAG_OFFSET_U, 0.0) / 360.0);
    // The value went straight into another node's container, so the tag is messaged and the host
    // is asked to refresh.
    tag->Message(MSG_UPDATE);
    EventAdd();
}

bool setUpDaylightMedium(GeListNode* tag)
{
    BaseList2D* medium = replaceMedium(tag, DAYTAG_MEDIUM);
    if (medium == nullptr)
        return false;
    addRgbSpectrumToNode(medium, SCATTERING_ABSORPTION_LINK, kDaylightMediumGrey);
    addRgbSpectrumToNode(medium, SCATTERING_SCATTERING_LINK, kDaylightMediumGrey);
    medium->GetDataInstance()->SetFloat(SCATTERING_SCALE, kDaylightMediumDensity);
    return true;
}

} // namespace

Bool ZizuzaEnvironmentTag::Init(GeListNode* node)
{
    return node != nullptr && writeDefaults(dataOf(node), kEnvironmentDefaults);
}

Bool ZizuzaEnvironmentTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    // The checks run left to right, so the description loads after both pointers are known to be
    // set. The buttons and the hidden group below need its elements.
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    for (Int32 button : {ENVTAG_GREY_BUTTON, ENVTAG_HDR_BUTTON, ENVTAG_HELP})
        addBitmapButton(button, description, kEnvironmentButtonSize);
    hideTab(description, description->GetSingleDescID(), ENVTAG_HIDDEN, 1);
    callHelpFor(kEnvironmentHelpPage);
    flags |= DESCFLAGS_DESC_LOADED;
    return TagData::GetDDescription(node, description, flags);
}

Bool ZizuzaEnvironmentTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    getBitmapButtonParameter(node, id, t_data, flags, {ENVTAG_GREY_BUTTON, ENVTAG_HDR_BUTTON, ENVTAG_HELP});
    return TagData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaEnvironmentTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    const Int32 asked = id[0].id;
    // Marks the image buttons as handled, so that a press leaves no value in the container. The
    // action itself runs in Message.
    if (asked == ENVTAG_GREY_BUTTON || asked == ENVTAG_HDR_BUTTON || asked == ENVTAG_HELP)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return TagData::SetDParameter(node, id, t_data, flags);
}

Bool ZizuzaEnvironmentTag::Message(GeListNode* node, Int32 type, void* data)
{
    // The command branch casts data and dereferences it, so null is turned away first.
    if (node == nullptr || data == nullptr)
        return false;
    if (type == MSG_DESCRIPTION_GETBITMAP)
    {
        setBitmapButton(ENVTAG_GREY_BUTTON, String("envGryCmd.png"), type, data);
        setBitmapButton(ENVTAG_HDR_BUTTON, String("envHdrCmd.png"), type, data);
        setBitmapButton(ENVTAG_HELP, String("helpWCmd.png"), type, data);
    }
    else if (type == MSG_DESCRIPTION_COMMAND)
        switch (static_cast<DescriptionCommand*>(data)->id[0].id)
        {
        case ENVTAG_GREY_BUTTON:
            removeShaders(node);
            addRgbSpectrumToNode(node, ENVTAG_TEXTURE, kGreyEnvironment);
            break;
        case ENVTAG_HDR_BUTTON: setUpHdrEnvironment(node); break;
        case ENVTAG_HELP: openEnvironmentHelp(kEnvironmentHelpPage); break;
        case ENVTAG_MEDIUM_BUTTON: setUpEnvironmentMedium(node); break;
        // The rotation's id doubles as a command: the same parameter holds the degrees that
        // rotateTexture reads.
        case ENVTAG_OFFSET_U: rotateTexture(node); break;
        default: break;
        }
    return TagData::Message(node, type, data);
}

Bool ZizuzaDayLightTag::Init(GeListNode* node)
{
    return node != nullptr && writeDefaults(dataOf(node), kDaylightDefaults);
}

// Inside this class the member hides the free function of the same name, so the body needs the ::
// prefix; without it the call would recurse without end.
void ZizuzaDayLightTag::hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide)
{
    ::hideTab(description, singleId, id, hide);
}

Bool ZizuzaDayLightTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    addBitmapButton(DAYTAG_HELP, description, kEnvironmentButtonSize);
    callHelpFor(kDaylightHelpPage);
    hideTab(description, description->GetSingleDescID(), DAYTAG_HIDDEN, 1);
    flags |= DESCFLAGS_DESC_LOADED;
    return TagData::GetDDescription(node, description, flags);
}

Bool ZizuzaDayLightTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    getBitmapButtonParameter(node, id, t_data, flags, {DAYTAG_HELP});
    return TagData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaDayLightTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    if (id[0].id == DAYTAG_HELP)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return TagData::SetDParameter(node, id, t_data, flags);
}

Bool ZizuzaDayLightTag::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    if (type == MSG_DESCRIPTION_GETBITMAP)
        setBitmapButton(DAYTAG_HELP, String("helpWCmd.png"), type, data);
    else if (type == MSG_DESCRIPTION_COMMAND)
        switch (static_cast<DescriptionCommand*>(data)->id[0].id)
        {
        case DAYTAG_HELP: openEnvironmentHelp(kDaylightHelpPage); break;
        // A medium that cannot be made is reported to the sender here, in place of the true at the
        // end.
        case DAYTAG_MEDIUM_BUTTON: return setUpDaylightMedium(node);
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
