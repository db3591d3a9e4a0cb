/*
 * Decides which parameter rows two texture placement shaders show and carries out their reset
 * buttons. On each request GetDDescription loads the node type's description and then hides or
 * shows rows from the node's current values, so visibility is derived anew and stored nowhere.
 * Message recognises the reset button, writes the neutral placement into the container and still
 * hands the message to ShaderData.
 */
#include "ProjectionShaders.h"

#include "core/DescriptionHelpers.h"
#include "core/HostParameters.h"
#include "core/PluginIds.h"

namespace {

// The nine placement values of each class: rotation, scale, translation.
struct PlacementIds
{
    // Each is the id of the X component, with Y and Z at the next two ids: a rotation of 1266
    // covers 1266 to 1268, and scale starts right after it at 1269.
    Int32 rotation, scale, translation;
};
constexpr PlacementIds kProjectionValues = {PROJECTION_ROTATION_X, PROJECTION_SCALE_X, PROJECTION_TRANSLATION_X};
constexpr PlacementIds kTransformValues = {1266, 1269, 1272};

enum : Int32 {
    PROJECTION_COORDINATE_ELEMENT = 1364,
    PROJECTION_UI_MODE = 1368,
    PROJECTION_SETTINGS = 1390,
    PROJECTION_SETTINGS_GROUP = 1391,
    PROJECTION_LINK_1366 = 1366,
    PROJECTION_TRANSFORM_ELEMENT = 1393,
    PROJECTION_ELEMENT_1394 = 1394,
    PROJECTION_RESET = 1398,
    PROJECTION_KIND_UVW = 2,
    TRANSFORM_RESET = 1280,
};

// The rows of the placement values (rotation, scale, translation) in each description.
constexpr Int32 kProjectionRows[] = {1395, 1396, 1397};
constexpr Int32 kTransformRows[] = {1277, 1278, 1279};

// The title of the projection's settings group by kind; null for the mesh-UV kind.
const char* projectionTitle(Int32 kind)
{
    switch (kind)
    {
    case 0: return "Box";
    case 1: return "Cylindrical";
    case 3: return "Perspective";
    case 4: return "Sphere";
    case 5: return "XYZ to UVW";
    default: return "";
    }
}

// Which of the rotation, scale and translation rows a transform kind shows.
void showPlacementRows(Description* description, const DescID* asked, const Int32 (&rows)[3], Int32 kind)
{
    // The flags stand in the order of the rows array: rotation, scale, translation. Kind 1 shows
    // rotation alone, kind 2 scale alone, and 0, 3 and 4 show all three; any other number hides
    // them all. Both callers fall back to 4, so a node without a stored mode shows every row.
    bool shown[3] = {false, false, false};
    switch (kind)
    {
    case 1: shown[0] = true; break;
    case 2: shown[1] = true; break;
    case 0:
    case 3:
    case 4: shown[0] = shown[1] = shown[2] = true; break;
    default: break;
    }
    for (int i = 0; i < 3; ++i)
        hideTab(description, asked, rows[i], shown[i] ? 0 : 1);
}

// Writes the placement that changes nothing. Scale has to be 1 and not 0, which would collapse the
// texture coordinates.
void writePlacement(BaseContainer* bc, const PlacementIds& p)
{
    for (Int32 i = 0; i < 3; ++i)
    {
        bc->SetFloat(p.rotation + i, 0.0);
        bc->SetFloat(p.scale + i, 1.0);
        bc->SetFloat(p.translation + i, 0.0);
    }
}

// The link is resolved in the node's own document, so one whose target cannot be found there
// counts as empty and its row stays visible.
bool linksAnyNode(GeListNode* node, Int32 id)
{
    const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    return bc != nullptr && bc->GetLink(id, node->GetDocument()) != nullptr;
}

// The type is compared first because data points to a DescriptionCommand only for this message;
// for other types the cast must not be read. Callers make sure that data is not null.
bool isCommandOf(Int32 type, void* data, Int32 button)
{
    return type == MSG_DESCRIPTION_COMMAND && static_cast<DescriptionCommand*>(data)->id[0].id == button;
}

} // namespace

TextureProjection::TextureProjection() : FamilyShader(ID_TEXTURE_PROJECTION)
{
}

void TextureProjection::resetVals(GeListNode* node)
{
    if (BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr)
        writePlacement(bc, kProjectionValues);
}

Bool TextureProjection::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    // Null when the host wants the whole description, otherwise the one element it asks for. It
    // goes along to each helper so that work can be limited to that element.
    const DescID* asked = description->GetSingleDescID();
    const Int32 kind = getParameterLong(*node, PROJECTION_KIND, PROJECTION_KIND_UVW);
    const bool meshUv = kind == PROJECTION_KIND_UVW;
    hideTab(description, asked, PROJECTION_SETTINGS, meshUv ? 1 : 0);
    hideTab(description, asked, PROJECTION_SETTINGS_GROUP, meshUv ? 1 : 0);
    // Hidden only when both hold: the mesh-UV kind and UI mode 4.
    hideTab(description, asked, PROJECTION_COORDINATE_ELEMENT, meshUv && getParameterLong(*node, PROJECTION_UI_MODE, 0) == 4 ? 1 : 0);
    const DescID group(PROJECTION_SETTINGS_GROUP);
    // The title is written only when the whole description or something containing this group is
    // requested, and GetParameterI may still return null.
    if (!meshUv && (asked == nullptr || group.IsPartOf(*asked, nullptr)))
        if (BaseContainer* element = description->GetParameterI(group, nullptr))
            element->SetString(DESC_NAME, String(projectionTitle(kind)));
    hideTab(description, asked, TEXTUREPROJECTION_UV_SET, meshUv ? 0 : 1);
    showPlacementRows(description, asked, kProjectionRows, getParameterLong(*node, PROJECTION_TRANSFORM_MODE, 4));
    // With uniform scale the X row stands for all three axes, so the rows of Y and Z disappear.
    const bool uniform = getParameterBool(*node, TEXTUREPROJECTION_UNIFORM, 0);
    hideTab(description, asked, PROJECTION_SCALE_X + 1, uniform ? 1 : 0);
    hideTab(description, asked, PROJECTION_SCALE_X + 2, uniform ? 1 : 0);
    hideTab(description, asked, PROJECTION_TRANSFORM_ELEMENT, linksAnyNode(node, TEXTUREPROJECTION_TRANSFORM_LINK) ? 1 : 0);
    hideTab(description, asked, PROJECTION_ELEMENT_1394, linksAnyNode(node, PROJECTION_LINK_1366) ? 1 : 0);
    flags |= DESCFLAGS_DESC_LOADED;
    return true;
}

Bool TextureProjection::Message(GeListNode* node, Int32 type, void* data)
{
    // Messages without data end here and do not reach the base class.
    if (node == nullptr || data == nullptr)
        return false;
    if (isCommandOf(type, data, PROJECTION_RESET))
        resetVals(node);
    return ShaderData::Message(node, type, data);
}

Transform::Transform() : FamilyShader(ID_TRANSFORM)
{
}

void Transform::resetVals(GeListNode* node)
{
    if (BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr)
    {
        writePlacement(bc, kTransformValues);
        // Clearing the flag also brings the Y and Z scale rows back the next time the description
        // is built.
        bc->SetBool(TRANSFORM_UNIFORM_VALUE, false);
    }
}

Bool Transform::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    const DescID* asked = description->GetSingleDescID();
    showPlacementRows(description, asked, kTransformRows, getParameterLong(*node, TRANSFORM_MODE, 4));
    const bool uniform = getParameterBool(*node, TRANSFORM_UNIFORM_VALUE, 0);
    hideTab(description, asked, kTransformValues.scale + 1, uniform ? 1 : 0);
    hideTab(description, asked, kTransformValues.scale + 2, uniform ? 1 : 0);
    flags |= DESCFLAGS_DESC_LOADED;
    return true;
}

Bool Transform::Message(GeListNode* node, Int32 type, void* data)
{
    // Unlike the projection, this class also turns messages away when the node has no container.
    if (node == nullptr || data == nullptr || static_cast<BaseList2D*>(node)->GetDataInstance() == nullptr)
        return false;
    if (isCommandOf(type, data, TRANSFORM_RESET))
        resetVals(node);
    return ShaderData::Message(node, type, data);
}
