/*
 * Keeps a node's transform list in step with the scatter file its attributes name. onEvaluate
 * compares the requested file and package with those of the file it holds, loads on a difference
 * or a requested reload, and hands the result to setScatterFile, which holds it and copies its
 * attributes into the node. When a shared file is replaced by a newer one, fileDataReplaced swaps
 * it in by the same route. Dropping the file does not clear the transforms, so they stay behind as
 * the node's own.
 */
#include "nodetypes/GeometryScatterNode.h"
#include "nodetypes/GeometryFileChooser.h"

#include "base/FileName.h"
#include "import/ScatterFile.h"
#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/TextAttribute.h"
#include "project/FileReference.h"

namespace geometryScatterNodeDetail
{
const NodePinInfo pins[] = {
    NodePinInfo(P_GEOMETRY, PT_GEOMETRY, "Geometry", "Geometry", NT_UNKNOWN),
};

const AttributeInfo attributes[] = {
    AttributeInfo::makeFilename(A_PACKAGE,
                                "Stores the file path of the package from which the file defined in A_FILENAME "
                                "should be loaded. If left empty the data is not loaded from a package, but "
                                "directly from a file.",
                                AttributeId(0)),
    AttributeInfo::makeFilename(A_FILENAME,
                                "Stores the CSV file to load the transforms from. After loading successfully the "
                                "A_TRANSFORMS attribute has been replaced by the file contents, otherwise the "
                                "A_TRANSFORMS and AT_FILENAME attributes are reverted to their original value.",
                                A_PACKAGE),
    AttributeInfo::makeInt(A_GEOIMP_SCALE_UNIT,
                           "Defines the length unit used to create the transform matrices. This applies to the "
                           "rightmost column of the transform matrix, which defines the translation component. "
                           "(see Zizuza::GeometryImportScale)",
                           4),
    AttributeInfo::makeBool(A_RELOAD,
                            "Set it to TRUE if the file needs a reload. After the node was evaluated the attribute "
                            "will be false again.",
                            false),
    AttributeInfo(A_TRANSFORMS, AT_MATRIX, true,
                  "The transforms stored in this node.\n This array may contain matrices set to 0, those are "
                  "entries which are invisible in the current frame. This can be useful for motion blur and random "
                  "object color textures."),
    AttributeInfo::makeBool(A_INHERIT,
                            "If enabled the transforms are relative to the object space of the destination node, "
                            "otherwise they are absolute transforms from world space to object space.",
                            true),
};

const NodeInfo info(NT_GEO_SCATTER, PT_GEOMETRY, "|Geometry|Scatter", "Scatter", 33, 0,
                    createNodeOfClass<GeometryScatterNode>, pins, uint32_t(std::size(pins)), attributes,
                    uint32_t(std::size(attributes)));

// Both attributes have to be in the container, since the results of find are dereferenced
// directly; the table above declares them for this node type.
FileReference requestedReference(const AttributeContainer& attributes)
{
    return FileReference(FileName(attributes.find(A_FILENAME)->getString()),
                         FileName(attributes.find(A_PACKAGE)->getString()));
}
} // namespace geometryScatterNodeDetail

GeometryScatterNode::GeometryScatterNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                         bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
}

GeometryScatterNode::~GeometryScatterNode()
{
    setFileData(nullptr);
}

// Null when the node holds no file data and also when the data is of another type.
ScatterFile* GeometryScatterNode::scatterFile() const
{
    return dynamic_cast<ScatterFile*>(fileData().get());
}

bool GeometryScatterNode::isAttributeVisible(AttributeId id) const
{
    if (id == A_RELOAD)
        return false;
    return id != A_TRANSFORMS || !fileData();
}

bool GeometryScatterNode::onEvaluate()
{
    using namespace geometryScatterNodeDetail;
    AttributeContainer& values = attributes();
    if (FileName(values.valueById(A_FILENAME).getString()).isEmpty())
    {
        // The transforms stay as last loaded and become the node's own.
        setFileData(nullptr);
        return true;
    }
    const FileReference requested = requestedReference(values);
    AttributeValue& reload = values.valueById(A_RELOAD);
    const bool reloading = reload.getBool();
    ScatterFile* current = scatterFile();
    // The null test comes first because the comparisons read through current. Only the file and
    // package names count as a change, so a new A_GEOIMP_SCALE_UNIT waits for the next load.
    const bool changed = !current || !fileNamesEqualExactly(current->reference().file, requested.file)
                         || !fileNamesEqualExactly(current->reference().package, requested.package);
    if (!reloading && !changed)
        return true;
    // Cleared before loading, so a failed load does not leave the request standing for the next
    // evaluation. The earlier value lives on in reloading, which is passed to the load.
    reload.setBool(false);
    values.noteWrite(reload);
    if (RefPtr<ScatterFile> loaded = ScatterFile::load(requested, values, reloading, this))
    {
        setScatterFile(loaded);
        return true;
    }
    // With the old names back, the next evaluation finds no difference and does not try the bad
    // file again. With no file held there is nothing to restore, so the next evaluation tries the
    // same name once more.
    if (current)
    {
        setTextAttribute(values, A_FILENAME, current->reference().file.toString());
        setTextAttribute(values, A_PACKAGE, current->reference().package.toString());
    }
    return false;
}

void GeometryScatterNode::setScatterFile(const RefPtr<ScatterFile>& file)
{
    // A null file only releases the held one; the attributes, transforms included, are left
    // untouched.
    setFileData(file);
    if (file)
        copyAttrsFrom(file->attributes(), 0);
}

void GeometryScatterNode::fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem)
{
    // Notices about files this node does not hold are ignored, and so is a null old file, which
    // would otherwise match a node that holds none.
    if (!oldItem || oldItem != fileData())
        return;
    if (RefPtr<ScatterFile> replacement = dynamic_cast<ScatterFile*>(newItem.get()))
    {
        setScatterFile(replacement);
        // Runs after the swap so that onEvaluate compares the names with the replacement, not with
        // the old file.
        evaluate(false);
        return;
    }
    // Without a scatter file the node keeps the transforms it has.
    setFileData(nullptr);
}

FileName GeometryScatterNode::chooseFile(const std::string& titleSuffix)
{
    return chooseGeometryFile(*this, "Select data file", "*.csv;*.txt", titleSuffix);
}
