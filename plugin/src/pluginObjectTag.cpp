/*
 * Implements the object tag's defaults, its attribute groups, its help button and its notice to
 * the live render. GetDDescription does most of the work: it compares the object under the tag
 * with object_, may fill in a volume medium, and then shows or hides groups by object type and
 * particle mode. Showing the tag can therefore change the scene, by adding shaders and writing
 * parameters. object_ carries state from one showing to the next, which keeps the set-up from
 * being repeated. Message passes geometry changes on and opens the help page, and the base class
 * still receives each message.
 */
#include "pluginObjectTag.h"

#include <cstdint>

#include "ParameterDefaults.h"
#include "PluginParameterIds.h"
#include "PluginTagIds.h"
#include "TagSupport.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/HostRelease.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "live/LiveUpdates.h"
#include "live/zizuzaLive.h"

namespace {

// Message sends the address of this text in a core message. A string literal lives as long as the
// program, so the pointer still holds when the message is handled later.
constexpr const char* kObjectTagHelpPage = "objtag.html";
constexpr Int32 kObjectTagLabel = 10046;
constexpr Int32 kObjectTagButtonSize = 32;

// The particle sources: the host's emitter, the two emitters and the fluid container of other
// plug-ins, and the fog volume.
constexpr Int32 kParticleSources[] = {Oparticle, 1028114, Otfdcontainer, Oxpemitter, ID_FOG_VOLUME};

constexpr Float kVolumeDensity = 10.0;
// Used when the container gives no size of its own.
constexpr Float kDefaultContainerSize = 5.0;
const Vector64 kAbsorptionGrey(0.1);
const Vector64 kScatteringGrey(0.3);
const Vector64 kFireColour(0.164063, 0.023438, 0.001362);
constexpr Float kFirePower = 10.0;

// The particle mode (1295) has no entry, so GetDDescription reads it with a fallback of 0. The
// density of 20 (1299) and the size of 4 (1300) are replaced when setUpVolume runs.
const std::vector<ParameterDefault> kObjectTagDefaults = {
    defaultBool(1280, true), defaultBool(1283, true),  defaultBool(1284, true), defaultBool(1287, false),  defaultBool(1303, false),
    defaultBool(1304, false), defaultFloat(1305, 1.0), defaultFloat(1306, 1.0), defaultInt(1307, 0),      defaultInt(1285, 1),
    defaultInt(1281, 1),     defaultFloat(1282, 1.0),  defaultFloat(1301, 1.0), defaultInt(1288, 1),      defaultInt(1310, 1),
    defaultInt(1289, 0),     defaultFloat(1300, 4.0),  defaultFloat(1299, 20.0), defaultBool(1308, false), defaultFloat(1309, 0.0),
    defaultInt(1311, 0),     defaultInt(1312, 1),
};

bool isParticleSource(Int32 type)
{
    for (Int32 t : kParticleSources)
        if (t == type)
            return true;
    return false;
}

// Accepts the result of addZizuzaShaderToNode directly: a null shader is skipped and the rest of
// the set-up goes on.
void setColour(C4DAtom* shader, const Vector64& colour)
{
    if (shader != nullptr)
        static_cast<BaseList2D*>(shader)->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, colour);
}

// A fluid container's first medium: grey absorption and scattering, a fiery emission, density
// 10 and the container's own size as the sampling step.
void setUpVolume(GeListNode* node, BaseObject* container)
{
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    bc->SetInt32(OBJECTTAG_PARTICLE_MODE, 2);
    // A container of size 7 gives a sampling step of 7, written at the end in place of the default
    // 4.
    const Float size = getParameterReal(*container, FLUID_CONTAINER_SIZE, kDefaultContainerSize);
    setColour(addZizuzaShaderToNode(node, OBJECTTAG_ABSORPTION, ID_RGB_SPECTRUM), kAbsorptionGrey);
    setColour(addZizuzaShaderToNode(node, OBJECTTAG_SCATTERING, ID_RGB_SPECTRUM), kScatteringGrey);
    // The colour shader goes under the emission shader, not under the tag, so the tag itself gains
    // three shaders. If the emission cannot be added, its colour is left out as well.
    if (C4DAtom* emission = addZizuzaShaderToNode(node, OBJECTTAG_EMISSION, ID_TEXTURE_EMISSION))
    {
        static_cast<BaseList2D*>(emission)->GetDataInstance()->SetFloat(TEXTUREEMISSION_POWER_VALUE, kFirePower);
        setColour(addZizuzaShaderToNode(static_cast<GeListNode*>(emission), TEXTUREEMISSION_TEXTURE_LINK, ID_RGB_SPECTRUM), kFireColour);
    }
    bc->SetFloat(OBJECTTAG_PARTICLE_SIZE, size);
    bc->SetFloat(OBJECTTAG_DENSITY, kVolumeDensity);
}

// One linked shader of whatever type is enough: a tag with only an absorption counts as prepared
// and keeps its settings.
bool holdsVolumeShader(GeListNode& tag)
{
    for (Int32 id : {OBJECTTAG_ABSORPTION, OBJECTTAG_SCATTERING, OBJECTTAG_EMISSION})
        if (getParameterLink(tag, id, Xbase) != nullptr)
            return true;
    return false;
}

} // namespace

Bool ZizuzaObjectTag::Init(GeListNode* node)
{
    if (node == nullptr)
        return false;
    // If the tag already sits on an object here, object_ is not null and GetDDescription will not
    // set up a volume for that object.
    object_ = static_cast<BaseTag*>(node)->GetObject();
    return writeDefaults(static_cast<BaseList2D*>(node)->GetDataInstance(), kObjectTagDefaults);
}

// The leading :: selects the free function; without it the method would call itself without end.
void ZizuzaObjectTag::hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide)
{
    ::hideTab(description, singleId, id, hide);
}

Bool ZizuzaObjectTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    BaseObject* op = static_cast<BaseTag*>(node)->GetObject();
    // Needs object_ to be null, so a tag seen on another object and then moved straight to a
    // container gets no volume. It runs before the groups are chosen, so the mode 2 it writes
    // already counts in this showing.
    if (op != nullptr && object_ == nullptr && op->GetType() == Otfdcontainer && !holdsVolumeShader(*node))
        setUpVolume(node, op);
    // Stored even when null: after a showing without an object, the next one on a container counts
    // as the first again.
    object_ = op;
    const DescID* asked = description->GetSingleDescID();
    const Int32 type = op != nullptr ? op->GetType() : 0;
    // The last argument is 1 to hide and 0 to show. Type 0 stands for no object and ends in the
    // branch for other objects; a spline shows its own group along with that one.
    hideTab(description, asked, OBJECTTAG_GROUP_SPLINE, type == Ospline || type == Oline ? 0 : 1);
    if (isParticleSource(type))
    {
        hideTab(description, asked, OBJECTTAG_GROUP_PARTICLES, 0);
        hideTab(description, asked, OBJECTTAG_GROUP_OTHER_OBJECTS, 1);
        // Mode 0 hides both inner groups, 1 shows the instances and 2 shows the volume.
        const Int32 mode = getParameterLong(*node, OBJECTTAG_PARTICLE_MODE, 0);
        hideTab(description, asked, OBJECTTAG_GROUP_INSTANCES, mode == 1 ? 0 : 1);
        hideTab(description, asked, OBJECTTAG_GROUP_VOLUME, mode == 2 ? 0 : 1);
    }
    else
    {
        hideTab(description, asked, OBJECTTAG_GROUP_OTHER_OBJECTS, 0);
        hideTab(description, asked, OBJECTTAG_GROUP_PARTICLES, 1);
    }
    addBitmapButton(OBJECTTAG_HELP, description, kObjectTagButtonSize);
    callHelpFor(kObjectTagHelpPage);
    flags |= DESCFLAGS_DESC_LOADED;
    return TagData::GetDDescription(node, description, flags);
}

Bool ZizuzaObjectTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    // The helper's result is not used: the base class is asked in either case.
    getBitmapButtonParameter(node, id, t_data, flags, {OBJECTTAG_HELP});
    return TagData::GetDParameter(node, id, t_data, flags);
}

// For the help button the flag tells the host that the write has been dealt with, since a button
// has no value to keep.
Bool ZizuzaObjectTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    if (id[0].id == OBJECTTAG_HELP)
        flags |= DESCFLAGS_SET_PARAM_SET;
    return TagData::SetDParameter(node, id, t_data, flags);
}

Bool ZizuzaObjectTag::Message(GeListNode* node, Int32 type, void* data)
{
    // A changed object reaches the live render at once, not through the send thread.
    if (type == MSG_NODE_CHANGED)
        ProcessUpdate(UPDATEFLAG_GEOMETRY, 0);
    // Supplies the button's picture on request; a press only posts a message, and the page is
    // opened by whoever receives it.
    if (type == MSG_DESCRIPTION_GETBITMAP)
        setBitmapButton(OBJECTTAG_HELP, String("helpWCmd.png"), type, data);
    else if (type == MSG_DESCRIPTION_COMMAND && data != nullptr && static_cast<DescriptionCommand*>(data)->id[0].id == OBJECTTAG_HELP)
        SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>(kObjectTagHelpPage)), 0);
    return TagData::Message(node, type, data);
}

Bool RegisterZizuzaObjectTag()
{
    return registerTagWithIcon(ID_ZIZUZA_OBJECT_TAG, kObjectTagLabel, generationTagFlags(ID_ZIZUZA_OBJECT_TAG), ZizuzaObjectTag::Alloc,
                               "ZizuzaObjectTag", "rvlObjectTag.png");
}
