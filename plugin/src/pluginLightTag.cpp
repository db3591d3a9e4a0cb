/*
 * Turns the light tag's buttons into shaders below the tag and keeps the light's summed rotation
 * in the tag's container. A press can arrive through Message as a command or through SetDParameter
 * as a value, and both paths call the same functions. Execute runs as an expression, compares the
 * new rotation with the stored one and signals an update when they differ. The stored emission
 * type decides which group the description uncovers.
 */
#include "pluginLightTag.h"

#include <cstdint>

#include "ParameterDefaults.h"
#include "PluginTagIds.h"
#include "TagSupport.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/ObjectCreation.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

constexpr const char* kLightHelpPage = "light.html";
constexpr Int32 kLightLabel = 10045;
constexpr Int32 kLightInfo = TAG_VISIBLE | TAG_HIERARCHICAL | TAG_EXPRESSION;
constexpr Int32 kLightButtonSize = 32;
constexpr Int32 kHelpIconSize = 32;
constexpr Float kLightStandardEfficiency = 0.025;


// Emission type 1159 starts at 0, the black body. Neither 1159 nor 1160 is in the reset table
// below, which is how a reset leaves them alone.
const std::vector<ParameterDefault> kLightDefaults = {
    defaultLink(1150),        defaultFloat(1151, 100.0), defaultFloat(1152, 6500.0), defaultFloat(1157, 100.0), defaultFloat(1158, 1.0),
    defaultBool(1153, true),  defaultBool(1161, true),   defaultBool(1160, false),   defaultInt(1159, 0),       defaultBool(1166, true),
    defaultInt(1165, 1),      defaultFloat(1162, 1.0),   defaultBool(1163, true),    defaultBool(1164, true),
};

// What the reset button restores besides the textures.
const std::vector<ParameterDefault> kResetValues = {
    defaultFloat(1162, 1.0),   defaultBool(1163, true),    defaultBool(1164, true),  defaultInt(1165, 1),     defaultFloat(1151, 100.0),
    defaultFloat(1152, 6500.0), defaultFloat(1157, 100.0), defaultFloat(1158, 1.0),  defaultBool(1153, true), defaultBool(1161, true),
    defaultBool(1166, true),
};

void openLightHelp()
{
    // The message carries the address of the page name, not its text, so the name must outlive the
    // queue.
    SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>(kLightHelpPage)), 0);
}

// The relative rotations of the object and of every parent above it, summed.
Vector64 accumulatedRotation(BaseObject* op)
{
    // Angles are added component by component, not combined as matrices: two headings of 90
    // degrees give 180. A null object gives zero.
    Vector64 sum;
    for (BaseObject* o = op; o != nullptr; o = o->GetUp())
        sum += o->GetRelRot();
    return sum;
}

} // namespace

Bool ZizuzaLightTag::Init(GeListNode* node)
{
    BaseContainer* bc = node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
    return bc != nullptr && writeDefaults(bc, kLightDefaults);
}

void ZizuzaLightTag::setDefault(GeListNode* node)
{
    if (node == nullptr)
        return;
    // This has to come before the two textures are added, or it would remove them too.
    removeShaders(node);
    addFloatTextureToNode(node, LIGHTTAG_TEXTURE, kLightStandardEfficiency);
    addFloatTextureToNode(node, LIGHTTAG_DISTRIBUTION, 1.0);
    // Stored values are overwritten, so a power of 7 at 1151 goes back to 100.
    writeDefaults(static_cast<BaseList2D*>(node)->GetDataInstance(), kResetValues);
}

void ZizuzaLightTag::hideTab(Description* description, const DescID* singleId, Int32 id, Int32 hide)
{
    if (description == nullptr)
        return;
    const DescID group(DescLevel(id, DTYPE_GROUP, 0));
    // When the host asks for a single element, a group outside that request is left as it is.
    if (singleId != nullptr && !group.IsPartOf(*singleId, nullptr))
        return;
    if (BaseContainer* element = description->GetParameterI(group, nullptr))
        element->SetBool(DESC_HIDE, hide != 0);
}

Bool ZizuzaLightTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    for (Int32 button : {LIGHTTAG_RESET, LIGHTTAG_IES, LIGHTTAG_HELP})
        addBitmapButton(button, description, kLightButtonSize);
    callHelpFor(kLightHelpPage);
    const DescID* asked = description->GetSingleDescID();
    // Both groups start hidden in the loaded description, and the one for the stored type is
    // uncovered: type 1 shows the texture group and leaves the black body group hidden. A value
    // other than 0 or 1 shows neither.
    switch (getParameterLong(*node, LIGHTTAG_EMISSION_KIND, 0))
    {
    case 0: hideTab(description, asked, LIGHTTAG_GROUP_BLACK_BODY, 0); break;
    case 1: hideTab(description, asked, LIGHTTAG_GROUP_TEXTURE, 0); break;
    default: break;
    }
    flags |= DESCFLAGS_DESC_LOADED;
    return TagData::GetDDescription(node, description, flags);
}

Bool ZizuzaLightTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    getBitmapButtonParameter(node, id, t_data, flags, {LIGHTTAG_RESET, LIGHTTAG_IES, LIGHTTAG_HELP});
    return TagData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaLightTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    switch (id[0].id)
    {
    case LIGHTTAG_RESET: setDefault(node); break;
    case LIGHTTAG_IES: setIes(node, LIGHTTAG_DISTRIBUTION); break;
    case LIGHTTAG_HELP: openLightHelp(); break;
    default: return TagData::SetDParameter(node, id, t_data, flags);
    }
    // Reached by the three buttons alone: their value counts as handled and is not stored. Other
    // parameters have already gone to the base class.
    flags |= DESCFLAGS_SET_PARAM_SET;
    return TagData::SetDParameter(node, id, t_data, flags);
}

Bool ZizuzaLightTag::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    if (type == MSG_DESCRIPTION_GETBITMAP)
    {
        setBitmapButton(LIGHTTAG_RESET, String("ALghtCmd.png"), type, data);
        setBitmapButton(LIGHTTAG_IES, String("ALghtICmd.png"), type, data);
        setBitmapButton(LIGHTTAG_HELP, String("helpWCmd.png"), type, data);
    }
    else if (type == MSG_DESCRIPTION_COMMAND)
        switch (static_cast<DescriptionCommand*>(data)->id[0].id)
        {
        case LIGHTTAG_HELP: openLightHelp(); break;
        case LIGHTTAG_IES: setIes(node, LIGHTTAG_DISTRIBUTION); break;
        case LIGHTTAG_RESET: setDefault(node); break;
        default: break;
        }
    return TagData::Message(node, type, data);
}

EXECUTIONRESULT ZizuzaLightTag::Execute(BaseTag* tag, BaseDocument* doc, BaseObject*, BaseThread*, Int32, EXECUTIONFLAGS)
{
    if (tag == nullptr || doc == nullptr || doc->GetRenderBaseDraw() == nullptr || tag->GetDataInstance() == nullptr)
        return EXECUTIONRESULT_OK;
    object_ = tag->GetObject();
    if (object_ == nullptr)
        return EXECUTIONRESULT_OK;
    const Vector64 hpb = accumulatedRotation(object_);
    // The stored order is pitch, heading, bank, negated and in degrees, with pitch shifted by -90.
    // Headings of 90 degrees on the light and its parent sum to 180 and give (-90, -180, 0); an
    // unrotated light gives (-90, 0, 0).
    const Vector64 rotation(Deg(-hpb.y) - 90.0, Deg(-hpb.x), Deg(-hpb.z));
    BaseContainer* bc = tag->GetDataInstance();
    // On the first run nothing is stored, so the rotation is written. Later the exact comparison
    // keeps a pass in which nothing turned from marking the light and sending another update.
    const GeData* stored = bc->GetDataPointer(LIGHTTAG_ROTATION);
    if (stored != nullptr && stored->GetType() == DA_VECTOR && stored->GetVector() == rotation)
        return EXECUTIONRESULT_OK;
    bc->SetVector(LIGHTTAG_ROTATION, rotation);
    object_->SetHDirty(HDIRTYFLAGS_OBJECT_MATRIX);
    SpecialEventAdd(MSG_UPDATE, 0, 0);
    return EXECUTIONRESULT_OK;
}

Bool RegisterZizuzaLightTag()
{
    BaseBitmap* help = loadResourceImage("helpWCmd.png");
    if (help == nullptr)
        return false;
    RegisterIcon(ID_HELP_ICON, help, 0, 0, kHelpIconSize, kHelpIconSize);
    // The bitmap is released before the tag is registered, so it is freed whether or not that
    // succeeds.
    BaseBitmap::Free(help);
    return registerTagWithIcon(ID_ZIZUZA_LIGHT_TAG, kLightLabel, kLightInfo, ZizuzaLightTag::Alloc, "ZizuzaLightTag", "rvlLightTag.png");
}
