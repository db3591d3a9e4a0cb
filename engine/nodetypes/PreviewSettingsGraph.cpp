/*
 * Builds and maintains the small scene used for material previews. Construction and every
 * evaluation go through the same check, which builds a mesh or camera only where none is found and
 * then restores the camera's name. The mesh takes its arrays and images from the global resource
 * slots, so these must be filled before the graph is constructed. Node types that are not
 * registered are skipped, which can leave the graph partly or wholly empty; the finders then
 * return null.
 */
#include "nodetypes/PreviewSettingsGraph.h"

#include <cstring>
#include <vector>

#include "base/Log.h"
#include "base/ResourceData.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ConstRefArray.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "project/FileImage.h"

namespace {

constexpr const char* cameraName = "Material Preview Camera";
// The strings must match the pinNamed() lookups in buildMaterialBall(); "material" is the one that
// gets no node there.
const std::string materialNames[] = {"floor", "light", "material", "inner", "logo"};

bool isRegistered(NodeType type)
{
    return NodeTypeRegistry::instance().nodeInfo(type) != nullptr;
}

// A slot read as an array of plain elements: size / element size elements; a missing slot or one
// smaller than an element gives an empty array.
template <typename T>
RefPtr<ConstRefArray<T>> slotArray(int slot)
{
    const ResourceSlotData& data = resourceSlots[slot];
    // With a 4-byte int, 10 bytes give 2 elements and the last 2 bytes are dropped. The test for a
    // positive size comes before the cast, so a negative one cannot turn into a huge count.
    const size_t count = data.data != nullptr && data.byteCount > 0 ? size_t(data.byteCount) / sizeof(T) : 0;
    // Copied through an aligned buffer: the slot bytes need not be aligned for T.
    std::vector<T> elements(count);
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (count > 0)
        std::memcpy(elements.data(), data.data, count * sizeof(T));
    return ConstRefArray<T>::copyOf(elements.data(), count);
}

// Changes the value in place through the reference, then reports the write, so the setter has to
// run first.
template <typename Setter>
void setAttribute(Node& node, AttributeId id, Setter set)
{
    AttributeValue& value = node.attributes().valueById(id);
    set(value);
    node.attributes().noteWrite(value);
}

// Gives null for an unregistered type, so callers must test the result before using it.
Node* createOnPin(NodePin& pin, NodeType type)
{
    if (!isRegistered(type))
        return nullptr;
    return pin.createNode(type, 3, "", false, true, {0.0f, 0.0f});
}

// Accepts a null material, so a result of createOnPin() can be passed on untested. With an empty
// slot the image node is still created and its power set, only without image data.
void imageOnPin(Node* material, PinId pinId, int slot)
{
    if (material == nullptr)
        return;
    Node* image = createOnPin(material->pin(pinId), NT_TEX_IMAGE);
    if (image == nullptr)
        return;
    const ResourceSlotData& data = resourceSlots[slot];
    if (data.data != nullptr && data.byteCount > 0)
        setImageFromMemory(image, data.data, size_t(data.byteCount));
    image->pin(P_POWER).writeFloat(1.0f, 3);
}

} // namespace

const NodeGraphInfo& PreviewSettingsGraph::previewGraphInfo()
{
    // Built on the first call, so the constructor can pass it to the base class whatever the order
    // of static initialisation.
    static const NodeGraphInfo info(GT_STANDARD, PT_UNKNOWN, "", "Preview settings", 0, NodeGraphInfo::INTERNAL,
                                    nullptr, nullptr, 0);
    return info;
}

PreviewSettingsGraph::PreviewSettingsGraph() : RootNodeGraph(previewGraphInfo())
{
    ensureContents();
}

bool PreviewSettingsGraph::onEvaluate()
{
    ensureContents();
    return true;
}

Node* PreviewSettingsGraph::previewCamera() const
{
    Node* camera = findFirstNode(NT_CAM_THINLENS);
    if (camera == nullptr)
        reportError("Could not find material preview camera!!!");
    return camera;
}

Node* PreviewSettingsGraph::materialBallMesh() const
{
    Node* mesh = findFirstNode(NT_GEO_MESH);
    if (mesh == nullptr)
        reportError("Could not find material ball mesh!!!");
    return mesh;
}

void PreviewSettingsGraph::ensureContents()
{
    // The required types go in as null; an entry still null after keepRequiredItems() means that
    // node has to be built. No sub-graphs are required.
    std::map<NodeType, Node*> nodes{{NT_GEO_MESH, nullptr}, {NT_CAM_THINLENS, nullptr}};
    std::map<NodeGraphType, NodeGraph*> graphs;
    keepRequiredItems(nodes, graphs);
    if (nodes[NT_GEO_MESH] == nullptr)
        buildMaterialBall();
    if (nodes[NT_CAM_THINLENS] == nullptr)
        buildCamera();
    // Runs on every check, so a renamed camera gets its name back. The lookup avoids
    // previewCamera(), which would log an error where the camera type is not registered.
    if (Node* camera = findFirstNode(NT_CAM_THINLENS))
        camera->setName(cameraName);
}

void PreviewSettingsGraph::buildMaterialBall()
{
    if (!isRegistered(NT_GEO_MESH))
        return;
    Node* mesh = createNode(NT_GEO_MESH, 0, "", false, true, {0.0f, 0.0f});
    if (mesh == nullptr)
        return;
    using Vec3 = Zizuza::Vec3<float>;
    setAttribute(*mesh, A_GEOIMP_SCALE_UNIT, [](AttributeValue& v) { v.setInt(4); });
    setAttribute(*mesh, A_GEOIMP_LOAD_VERTEX_NORMALS, [](AttributeValue& v) { v.setBool(true); });
    setAttribute(*mesh, A_WINDING_ORDER, [](AttributeValue& v) { v.setInt(1); });
    // A missing slot only leaves its array empty and the mesh still counts as present, so resource
    // data loaded later does not refill it.
    setAttribute(*mesh, A_VERTICES_PER_POLY,
                 [](AttributeValue& v) { v.setIntArray(slotArray<int>(ResourceSlot::previewVerticesPerPoly)); });
    setAttribute(*mesh, A_POLY_VERTEX_INDICES,
                 [](AttributeValue& v) { v.setIntArray(slotArray<int>(ResourceSlot::previewVertexIndices)); });
    setAttribute(*mesh, A_VERTICES,
                 [](AttributeValue& v) { v.setFloat3Array(slotArray<Vec3>(ResourceSlot::previewVertices)); });
    setAttribute(*mesh, A_POLY_NORMAL_INDICES,
                 [](AttributeValue& v) { v.setIntArray(slotArray<int>(ResourceSlot::previewNormalIndices)); });
    setAttribute(*mesh, A_NORMALS,
                 [](AttributeValue& v) { v.setFloat3Array(slotArray<Vec3>(ResourceSlot::previewNormals)); });
    setAttribute(*mesh, A_POLY_UVW_INDICES,
                 [](AttributeValue& v) { v.setIntArray(slotArray<int>(ResourceSlot::previewUvwIndices)); });
    setAttribute(*mesh, A_UVWS, [](AttributeValue& v) { v.setFloat3Array(slotArray<Vec3>(ResourceSlot::previewUvws)); });
    setAttribute(*mesh, A_POLY_MATERIAL_INDICES,
                 [](AttributeValue& v) { v.setIntArray(slotArray<int>(ResourceSlot::previewMaterialIndices)); });
    setAttribute(*mesh, A_MATERIAL_NAMES, [](AttributeValue& v) {
        v.setStringArray(copyStringArray(materialNames, std::size(materialNames)));
    });
    // Stands after the last attribute and before the first pinNamed(), which looks pins up by the
    // material names set above.
    mesh->evaluate(false);

    Node* floor = createOnPin(mesh->pinNamed("floor"), NT_MAT_DIFFUSE);
    imageOnPin(floor, P_DIFFUSE, ResourceSlot::previewFloorImage);

    if (Node* light = createOnPin(mesh->pinNamed("light"), NT_MAT_DIFFUSE))
    {
        if (Node* emission = createOnPin(light->pin(P_EMISSION), NT_EMIS_BLACKBODY))
        {
            emission->pin(P_TEMPERATURE).writeFloat(6500.0f, 3);
            emission->pin(P_POWER).writeFloat(12.0f, 3);
        }
        // Outside the emission branch: the light's surface turns black, reflecting nothing, even
        // if the emission node could not be created.
        light->pin(P_DIFFUSE).writeFloat3({0.0f, 0.0f, 0.0f}, 3);
    }
    if (Node* inner = createOnPin(mesh->pinNamed("inner"), NT_MAT_DIFFUSE))
        inner->pin(P_DIFFUSE).writeFloat3({0.793f, 0.793f, 0.793f}, 3);
    Node* logo = createOnPin(mesh->pinNamed("logo"), NT_MAT_DIFFUSE);
    imageOnPin(logo, P_DIFFUSE, ResourceSlot::previewLogoImage);
}

void PreviewSettingsGraph::buildCamera()
{
    if (!isRegistered(NT_CAM_THINLENS))
        return;
    Node* camera = createNode(NT_CAM_THINLENS, 0, "", false, true, {0.0f, 0.0f});
    if (camera == nullptr)
        return;
    camera->pin(P_APERTURE).writeFloat(0.1f, 0);
    camera->pin(P_POSITION).writeFloat3({0.0f, 0.14f, 0.41f}, 0);
    camera->pin(P_TARGET).writeFloat3({0.0f, 0.05f, 0.0f}, 0);
    camera->pin(P_UP).writeFloat3({0.0f, 1.0f, 0.0f}, 0);
    // Set after the pins and just before the evaluation, so that the state saved is this view and
    // not the node's defaults.
    setAttribute(*camera, A_SAVE_INITIAL_STATE, [](AttributeValue& v) { v.setBool(true); });
    camera->evaluate(false);
}
