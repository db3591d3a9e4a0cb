/*
 * Fills a camera tag's container with defaults and then reacts to the host's callbacks on it. An
 * edit arrives through Message after the value is stored, and the partner of an edited lens value
 * is written straight into the same container. Building the description reads the camera kind from
 * there to choose the visible groups. Execute reads the focus settings and may write one value
 * into the camera that carries the tag. The help button spans four callbacks: its description
 * entry, its image, its parameter state and its command.
 */
#include "pluginCameraTag.h"

#include <cstdint>

#include "ParameterDefaults.h"
#include "PluginTagIds.h"
#include "TagSupport.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/HostRelease.h"
#include "core/PluginIds.h"

namespace {

// The address of this literal is sent as an event argument, so it must point to storage that
// outlives the call, as a string literal does.
constexpr const char* kCameraHelpPage = "cam.html";
constexpr Int32 kCameraLabel = 10002;
constexpr Int32 kCameraButtonSize = 32;

// Tags of other plug-ins that keep the host camera's target distance their own.
enum : Int32 {
    FOREIGN_FOCUS_TAG_A = 1027742,
    FOREIGN_FOCUS_TAG_B = 1027743,
};

// f-stop x aperture: the lens' coupling of the two.
constexpr Float kApertureTimesFStop = 2.5;
// Equals the default of 1457 in the table below; change both together.
constexpr Float kDefaultFStop = 2.8;
// Index of the priority data's camera-dependent value.
constexpr Int32 kPriorityCameraDependent = 2;

// The coupled pair starts as f-stop 2.8 (1457) and aperture 0.0 (1412), so their product is not
// 2.5 until one of them is edited. With 1419 true and 1418 at 0.0, a new tag leaves the camera's
// target distance alone.
const std::vector<ParameterDefault> kCameraDefaults = {
    defaultInt(1439, 0), defaultFloat(1412, 0.0), defaultFloat(1457, 2.8), defaultFloat(1459, 1.0), defaultFloat(1458, 1.0),
    defaultFloat(1444, 1.0), defaultFloat(1443, 0.0), defaultBool(1445, false), defaultVector(1450, 0, 0, 0), defaultBool(1419, true),
    defaultFloat(1418, 0.0), defaultFloat(1420, 0.0), defaultInt(1440, 0), defaultFloat(1441, 360.0), defaultFloat(1442, 180.0),
    defaultInt(1530, 0), defaultFloat(1414, 0.065), defaultInt(1529, 0), defaultVector(1415, 1, 0, 0.812), defaultVector(1416, 0, 1, 0.188),
    defaultFloat(1455, 0.3), defaultFloat(1456, 90.0), defaultBool(1448, false), defaultFloat(1449, 0.0), defaultInt(1451, 1),
    defaultFloat(1452, 0.0), defaultInt(1453, 25), defaultBool(1423, false), defaultFloat(1424, 1.0), defaultFloat(1427, 1.0),
    defaultFloat(1454, 0.0), defaultFloat(1429, 0.3), defaultInt(1428, 5099), defaultFloat(1430, 1.0), defaultFloat(1431, 1.0),
    defaultBool(1432, false), defaultInt(1433, 1), defaultBool(1434, true), defaultFloat(1435, 0.0), defaultVector(1436, 1, 1, 1),
    defaultBool(1520, false), defaultFloat(1521, 1.0), defaultFloat(1522, 0.1), defaultInt(1523, 3), defaultFloat(1524, 15.0),
    defaultFloat(1525, 0.001), defaultFloat(1526, 0.0), defaultFloat(1527, 2.0), defaultBool(1413, false), defaultBool(1468, false),
    defaultBool(1410, true), defaultFloat(1411, 45.0), defaultBool(1422, false), defaultInt(1460, 1), defaultInt(1461, 1),
    defaultBool(1462, false), defaultInt(1463, 4), defaultFloat(1464, 0.5), defaultBool(1465, false), defaultVector(1466, 0, 0, 0),
    defaultBool(1467, true),
};

// The expression runs after the camera has moved.
void makeCameraDependent(BaseList2D* tag)
{
    // The type is checked before the cast below, since the cast itself verifies nothing. On an
    // early return the priority stays as it was and Init still succeeds.
    GeData priority;
    if (!tag->GetParameter(DescID(EXPRESSION_PRIORITY), priority, DESCFLAGS_GET_0) || priority.GetType() != CUSTOMDATATYPE_PRIORITY)
        return;
    auto* data = static_cast<PriorityData*>(priority.GetCustomDataType(CUSTOMDATATYPE_PRIORITY));
    if (data == nullptr)
        return;
    // This changes only the data held by the local GeData; the tag gets it through the
    // SetParameter that follows.
    data->SetPriorityValue(kPriorityCameraDependent, GeData(Int32(1)));
    tag->SetParameter(DescID(EXPRESSION_PRIORITY), priority, DESCFLAGS_SET_0);
}

// The partner of an edited f-stop or aperture. A divisor of 0 or below leaves the partner as
// it was: an infinite or negative value would reach the engine's lens.
void couple(BaseList2D* tag, Int32 edited)
{
    // Other ids pass through here too, because Message forwards each edited parameter.
    if (edited != CAMTAG_APERTURE_FSTOP && edited != CAMTAG_APERTURE)
        return;
    const Float divisor = getParameterReal(*tag, edited, kDefaultFStop);
    // Written as a negated comparison so that NaN is turned away as well; divisor <= 0.0 would let
    // it through.
    if (!(divisor > 0.0))
        return;
    // An f-stop of 2.5 gives aperture 1.0, and an aperture of 0.5 gives f-stop 5.0. Writing to the
    // container instead of calling SetParameter keeps this from counting as another edit that
    // would couple back.
    tag->GetDataInstance()->SetFloat(edited == CAMTAG_APERTURE_FSTOP ? CAMTAG_APERTURE : CAMTAG_APERTURE_FSTOP, kApertureTimesFStop / divisor);
}

} // namespace

// Fails on a null node or when the defaults cannot be written; the priority is touched only after
// that.
Bool ZizuzaCamera::Init(GeListNode* node)
{
    auto* tag = static_cast<BaseList2D*>(node);
    if (tag == nullptr || !writeDefaults(tag->GetDataInstance(), kCameraDefaults))
        return false;
    makeCameraDependent(tag);
    return true;
}

// The leading :: selects the free helper; without it the member would call itself without end.
void ZizuzaCamera::hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide)
{
    ::hideTab(description, singleId, id, hide);
}

Bool ZizuzaCamera::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    // The description has to be loaded before the button is added or a group hidden, as both work
    // on its entries.
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    addBitmapButton(CAMTAG_HELP, description, kCameraButtonSize);
    callHelpFor(kCameraHelpPage);
    const DescID* asked = description->GetSingleDescID();
    // A last argument of 1 hides and 0 shows. Kind 0 shows CAMTAG_STEREO_MODE and hides
    // CAMTAG_STEREO_FALLOFF, and kind 1 does the reverse. Another kind changes nothing here.
    switch (getParameterLong(*node, CAMTAG_KIND, 0))
    {
    case 0:
        hideTab(description, asked, CAMTAG_GROUP_THIN_LENS, 0);
        hideTab(description, asked, CAMTAG_GROUP_PANORAMIC, 1);
        hideTab(description, asked, CAMTAG_GROUP_1532, 1);
        hideTab(description, asked, CAMTAG_STEREO_MODE, 0);
        hideTab(description, asked, CAMTAG_STEREO_FALLOFF, 1);
        hideTab(description, asked, CAMTAG_GROUP_1534, 0);
        break;
    case 1:
        hideTab(description, asked, CAMTAG_GROUP_THIN_LENS, 1);
        hideTab(description, asked, CAMTAG_GROUP_1532, 1);
        hideTab(description, asked, CAMTAG_STEREO_MODE, 1);
        hideTab(description, asked, CAMTAG_STEREO_FALLOFF, 0);
        hideTab(description, asked, CAMTAG_GROUP_1534, 0);
        break;
    default: break;
    }
    // These two stay hidden whatever the kind, including kinds the switch does not handle, so they
    // come after it.
    hideTab(description, asked, CAMTAG_HIDDEN_1468, 1);
    hideTab(description, asked, CAMTAG_GROUP_1532, 1);
    flags |= DESCFLAGS_DESC_LOADED;
    return TagData::GetDDescription(node, description, flags);
}

Bool ZizuzaCamera::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    // The button has no value in the container, so its state is supplied here when its id is
    // requested.
    getBitmapButtonParameter(node, id, t_data, flags, {CAMTAG_HELP});
    return TagData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaCamera::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    // Marks the button's value as already handled, so nothing is stored under its id.
    if (id[0].id == CAMTAG_HELP)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return TagData::SetDParameter(node, id, t_data, flags);
}

Bool ZizuzaCamera::Message(GeListNode* node, Int32 type, void* data)
{
    // Messages without data end here, before the casts below dereference it.
    if (node == nullptr || data == nullptr)
        return false;
    switch (type)
    {
    case MSG_DESCRIPTION_GETBITMAP: setBitmapButton(CAMTAG_HELP, String("helpWCmd.png"), type, data); break;
    case MSG_DESCRIPTION_COMMAND:
        // A command message names the pressed button by its id, so other buttons are ignored.
        if (static_cast<DescriptionCommand*>(data)->id[0].id == CAMTAG_HELP)
            SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>(kCameraHelpPage)), 0);
        break;
    // By this point the new value is in the container, which is where couple reads it from.
    case MSG_DESCRIPTION_POSTSETPARAMETER:
        if (const DescID* edited = static_cast<DescriptionPostSetValue*>(data)->descid)
            couple(static_cast<BaseList2D*>(node), (*edited)[0].id);
        break;
    default: break;
    }
    return true;
}

// Each path returns EXECUTIONRESULT_OK; having nothing to copy is not an error. The copy goes one
// way: turning auto focus back on leaves the last copied distance in the camera, because the
// earlier one is not kept.
EXECUTIONRESULT ZizuzaCamera::Execute(BaseTag* tag, BaseDocument*, BaseObject*, BaseThread*, Int32, EXECUTIONFLAGS)
{
    BaseObject* camera = tag != nullptr ? tag->GetObject() : nullptr;
    if (camera == nullptr)
        return EXECUTIONRESULT_OK;
    const Float target = getParameterReal(*camera, CAMERAOBJECT_TARGETDISTANCE, 1000.0);
    const Bool autofocus = getParameterBool(*tag, CAMTAG_AUTOFOCUS, true);
    const Float distance = getParameterReal(*tag, CAMTAG_FOCUS_DISTANCE, 0.0);
    // A distance of 0 or below is no manual focus: a camera keeps a positive target distance.
    if (autofocus || !(distance > 0.0) || distance == target)
        return EXECUTIONRESULT_OK;
    // Looked up only once a write is due. Either tag on the camera is enough to leave its distance
    // untouched.
    if (camera->GetTag(FOREIGN_FOCUS_TAG_B) != nullptr || camera->GetTag(FOREIGN_FOCUS_TAG_A) != nullptr)
        return EXECUTIONRESULT_OK;
    // With auto focus off, a target of 1000 and a distance of 300, the camera gets 300; the next
    // run finds both equal and returns before this line.
    camera->GetDataInstance()->SetFloat(CAMERAOBJECT_TARGETDISTANCE, distance);
    return EXECUTIONRESULT_OK;
}

Bool RegisterZizuzaCamera()
{
    // Alloc uses the nothrow form of new, so when memory runs out the caller gets a null pointer
    // and no exception.
    return registerTagWithIcon(ID_ZIZUZA_CAMERA_TAG, kCameraLabel, generationTagFlags(ID_ZIZUZA_CAMERA_TAG), ZizuzaCamera::Alloc,
                               "zizuzacameraexp", "rvlCameraTag.png");
}
