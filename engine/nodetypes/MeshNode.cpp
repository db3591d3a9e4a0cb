/*
 * Registers the mesh node type and keeps its attributes, dynamic pins, held file mesh and geometry
 * key in step. Each evaluation branches on A_FILENAME: with a name the attributes follow a
 * FileMesh, without one they are the node's own. A newly loaded mesh goes through setMesh, which
 * stores it, copies its attributes, rebuilds the pins and then renews the key; an unchanged file
 * or a failed load goes through restore instead. Pins and key are derived from the attributes, so
 * these must be written first.
 */
#include "nodetypes/MeshNode.h"
#include "nodetypes/GeometryFileChooser.h"

#include <set>
#include <vector>

#include "import/FileMesh.h"
#include "import/GeometryImportPreferences.h"
#include "import/MaterialList.h"
#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/TextAttribute.h"
#include "project/FileReference.h"

namespace meshNodeDetail
{
const AttributeInfo fileAttributes[] = {
    AttributeInfo::makeFilename(A_PACKAGE,
                                "Stores the file path of the package from which the file defined in A_FILENAME "
                                "should be loaded. If left empty the data is not loaded from a package, but "
                                "directly from a file.",
                                AttributeId(0)),
    AttributeInfo::makeFilename(
        A_FILENAME,
        "Stores the geometry file to load the mesh from. Currently only OBJ and Alembic files are supported. To load "
        "a new file, just change this attribute and set A_MESH_ID and evaluate the node. After the evaluation the "
        "geometry attributes have been replaced. If the loading fails, A_FILENAME, A_MESH_ID and all geometry "
        "attributes will be reset to their value of the last successful evaluation",
        A_PACKAGE),
    AttributeInfo::makeString(A_MESH_ID,
                              "The ID which identifies the mesh geometry to be loaded from the geometry file defined "
                              "in A_FILENAME. Ignored for OBJ files. In Alembic files it defines the path of the "
                              "AbcGeometry node containing the mesh.",
                              ""),
    AttributeInfo::makeBool(A_RELOAD,
                            "Set it to TRUE if the file needs a reload. After the node was evaluated the attribute "
                            "will be false again.",
                            false),
};

// The joined list is built on the first call, which the initializer of info makes. It has to live
// as long as the program, since info is given a bare pointer into it, and fileAttributes must stay
// defined above info to be constructed first.
const std::vector<AttributeInfo>& attributes()
{
    static const AttributeInfoSet files(fileAttributes, uint32_t(std::size(fileAttributes)));
    static const std::vector<AttributeInfo> joined = joinAttributeInfos(
        {&files, &geometryImportAttributeInfos(), &objImportAttributeInfos(), &meshAttributeInfos()});
    return joined;
}

const NodeInfo info(NT_GEO_MESH, PT_GEOMETRY, "|Geometry|Mesh", "Mesh", 32, 0, &MeshNode::createInteractively,
                    nullptr, 0, attributes().data(), uint32_t(attributes().size()));

const NodePinInfo& materialTemplate()
{
    static const NodePinInfo pin(P_UNKNOWN, PT_MATERIAL, "", "Material ", NT_UNKNOWN);
    return pin;
}

const NodePinInfo& objectLayerTemplate()
{
    static const NodePinInfo pin(P_UNKNOWN, PT_OBJECTLAYER, "", "Object layer", NT_OBJECTLAYER);
    return pin;
}

std::string textOf(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value ? value->getString() : "";
}

bool isDirty(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value && value->dirty;
}

// Adds one description per name in array order, a null name becoming an empty one. An empty or
// missing array still yields one unnamed pin, so the materials {"a"} without objects give "a" and
// "" when object layers are imported.
void appendNames(std::vector<Node::DynamicPinDescription>& out, const AttributeContainer& attributes, AttributeId id,
                 const NodePinInfo& pinTemplate, bool createInitial)
{
    const AttributeValue* names = attributes.find(id);
    const auto array = names ? names->getStringArray() : ConstRefArray<const char*>::sharedEmpty();
    for (const char* name : *array)
        out.push_back({&pinTemplate, name ? name : "", createInitial});
    if (array->empty())
        out.push_back({&pinTemplate, "", createInitial});
}
} // namespace meshNodeDetail

Node* MeshNode::createInteractively(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                   bool interactive, bool configurePins, Vec2f position)
{
    auto* node = new MeshNode(info, owner, name, configurePins, position);
    if (!interactive)
        return node;
    const FileName chosen = node->chooseFile("");
    // The file is tried before its name is stored, so a cancelled dialog or a failed load only
    // costs the new node. The mesh stays referenced here while evaluate makes the node ask for the
    // same file itself.
    RefPtr<FileMesh> loaded =
        chosen.isEmpty() ? nullptr : FileMesh::load(FileReference(chosen, FileName()), "", nullptr, true);
    if (!loaded)
    {
        delete node;
        return nullptr;
    }
    setTextAttribute(node->attributes(), A_FILENAME, chosen.toString());
    node->evaluate(false);
    if (FileMesh* mesh = node->mesh())
        node->setName(mesh->reference().file.fileName());
    return node;
}

MeshNode::MeshNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                   Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
}

MeshNode::~MeshNode()
{
    key.release();
    setFileData(nullptr);
}

// Null without file data, but also when the data is of another kind, so null alone does not prove
// that fileData() is empty.
FileMesh* MeshNode::mesh() const
{
    return dynamic_cast<FileMesh*>(fileData().get());
}

bool MeshNode::isAttributeVisible(AttributeId id) const
{
    if (id == A_MESH_ID || id == A_RELOAD)
        return false;
    return !meshAttributeInfos().findInfo(id) || meshNodeDetail::textOf(attributes(), A_FILENAME).empty();
}

bool MeshNode::needsFileData() const
{
    const AttributeValue* polygons = attributes().find(A_VERTICES_PER_POLY);
    return polygons && !polygons->getIntArray()->empty() && !meshNodeDetail::textOf(attributes(), A_FILENAME).empty();
}

RefPtr<ItemFileData> MeshNode::createFileData(std::string& name)
{
    return FileMesh::createObjForExport(this, name);
}

NodePin* MeshNode::createDynamicPin(NodePinType type, const std::string& name)
{
    if (type == PT_MATERIAL)
        return addDynamicPin(meshNodeDetail::materialTemplate(), name, false, false);
    if (type == PT_OBJECTLAYER)
        return addDynamicPin(meshNodeDetail::objectLayerTemplate(), name, true, false);
    return nullptr;
}

bool MeshNode::onEvaluate()
{
    if (meshNodeDetail::textOf(attributes(), A_FILENAME).empty())
        evaluateAttributeBacked();
    else
        evaluateFileBacked();
    return true;
}

bool MeshNode::importSettingsEdited() const
{
    for (const AttributeInfoSet* set : {&geometryImportAttributeInfos(), &objImportAttributeInfos()})
        for (uint32_t i = 0; i < set->count(); ++i)
            if (meshNodeDetail::isDirty(attributes(), set->data()[i].id))
                return true;
    return false;
}

bool MeshNode::evaluateFileBacked()
{
    using namespace meshNodeDetail;
    AttributeContainer& values = attributes();
    const FileReference requested(FileName(textOf(values, A_FILENAME)), FileName(textOf(values, A_PACKAGE)));
    const std::string meshId = textOf(values, A_MESH_ID);
    AttributeValue& reloadValue = values.valueById(A_RELOAD);
    const bool reload = reloadValue.getBool();
    // The request is cleared before the load, so it is used up whether the load succeeds or fails
    // and does not repeat on the next evaluation.
    reloadValue.setBool(false);
    values.noteWrite(reloadValue);

    FileMesh* current = mesh();
    const bool sameFile = current && fileNamesEqualExactly(current->reference().file, requested.file)
                          && fileNamesEqualExactly(current->reference().package, requested.package)
                          && current->variant() == meshId;
    // Import settings a client edited are read with, not overwritten by the file's: the file is
    // read again with them. Alembic meshes come from their archive, never from a new read.
    const bool alembic = requested.file.suffix(true) == ".abc";
    const bool edited = !alembic && importSettingsEdited();
    if (sameFile && !reload && !edited)
    {
        // No load is needed, yet the attributes are written back from the mesh, so arrays changed
        // on the node return to the file's values.
        restore(current);
        return true;
    }
    // The last argument is true for a plain change of file and false when the file must be read
    // anew. Reloading the held file has sameFile true but still gets here and passes false.
    RefPtr<FileMesh> loaded = FileMesh::load(requested, meshId, this, !(reload || edited));
    if (!loaded)
    {
        restore(current);
        return false;
    }
    setMesh(loaded);
    return true;
}

void MeshNode::evaluateAttributeBacked()
{
    // Drops the held mesh only: the attributes last copied from it stay and become the node's own.
    // With no file data it returns at once.
    setMesh(nullptr);
    AttributeContainer& values = attributes();
    // The object arrays are emptied before the pins are rebuilt, so names such as "x" and "y" lead
    // to one object layer pin instead of two.
    if (loadsAsOneObjectLayer(values))
        for (AttributeId id : {A_OBJECT_NAMES, A_POLY_OBJECT_INDICES})
            if (AttributeValue* value = values.find(id))
            {
                value->reset();
                values.noteWrite(*value);
            }
    if (meshNodeDetail::isDirty(values, A_MATERIAL_NAMES) || meshNodeDetail::isDirty(values, A_OBJECT_NAMES)
        || dynamicPinList().empty())
        rebuildPins();
    updateGeometryKey();
}

void MeshNode::restore(FileMesh* current)
{
    using namespace meshNodeDetail;
    AttributeContainer& values = attributes();
    // The reset also wipes the file name, package and mesh id, so they are written again from the
    // held mesh: a failed missing.obj turns back into three.obj. Without a held mesh the defaults
    // remain.
    values.resetAll();
    if (current)
    {
        setTextAttribute(values, A_PACKAGE, current->reference().package.toString());
        setTextAttribute(values, A_FILENAME, current->reference().file.toString());
        setTextAttribute(values, A_MESH_ID, current->variant());
        copyAttrsFrom(current->attributes(), 0);
    }
    updateGeometryKey();
}

void MeshNode::setMesh(const RefPtr<FileMesh>& newMesh)
{
    // mesh() is also null for file data of another kind, so a null newMesh may return early only
    // when there is no file data left to drop.
    if (newMesh.get() == mesh() && (newMesh || !fileData()))
        return;
    setFileData(newMesh);
    if (!newMesh)
    {
        key.release();
        return;
    }
    copyAttrsFrom(newMesh->attributes(), 0);
    std::set<std::string> before;
    // The old names must be collected before rebuildPins replaces the pins, since they decide
    // below which pins are new.
    dynamicPinNames(before);
    rebuildPins();
    MaterialList& materials = newMesh->materialList();
    const std::vector<NodePin*>& pins = dynamicPinList();
    // Material pins come first, in the order of A_MATERIAL_NAMES, so one index serves both lists.
    // Pins known by name keep what they hold: with an old pin m2 and a file of m1, m2 and m3, only
    // indices 0 and 2 get a material.
    for (uint32_t i = 0; i < materials.size() && i < pins.size(); ++i)
        if (pins[i]->type() == PT_MATERIAL && before.count(pins[i]->name()) == 0)
            materials.createMaterial(i, *pins[i], false);
    updateGeometryKey();
}

void MeshNode::rebuildPins()
{
    using namespace meshNodeDetail;
    std::vector<DynamicPinDescription> wanted;
    const AttributeContainer& values = attributes();
    appendNames(wanted, values, A_MATERIAL_NAMES, materialTemplate(), false);
    const AttributeValue* mode = values.find(A_GEOIMP_OBJECT_LAYER_IMPORT);
    const int32_t objectLayers = mode ? mode->getInt() : 1;
    if (objectLayers == 2 || objectLayers == 3)
        appendNames(wanted, values, A_OBJECT_NAMES, objectLayerTemplate(), true);
    setDynamicPins(wanted, false);
}

void MeshNode::updateGeometryKey()
{
    MeshGeometryKey probe;
    probe.init(attributes(), nullptr, nullptr, time(), time());
    key.assign(probe);
}

void MeshNode::fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem)
{
    // Data held by other nodes is ignored. A null old item is refused as well, as it would equal
    // the empty file data of a node without a file.
    if (!oldItem || oldItem != fileData())
        return;
    setMesh(RefPtr<FileMesh>(dynamic_cast<FileMesh*>(newItem.get())));
    AttributeContainer& values = attributes();
    // The new mesh is already held, so for the same file this evaluation only restores from it,
    // unless a reload or edited settings are pending.
    values.anyDirty = true;
    evaluate(false);
}

FileName MeshNode::chooseFile(const std::string& titleSuffix)
{
    return chooseGeometryFile(*this, "Select mesh file", "*.obj", titleSuffix);
}
