/*
 * Loads an Alembic file into a node graph and keeps graph, file name and held archive in step.
 * Changes to the attributes take effect in onEvaluate, which compares the requested file and
 * package with the held archive, imports when they or a listed setting changed, and replaces the
 * held archive only after a successful import. On failure the names are set back to those of the
 * archive still held. Interactive creation runs through the same evaluation, and stripping simply
 * drops the archive so that the next evaluation has to import.
 */
#include "nodetypes/GeometryArchive.h"
#include "base/Utf8Text.h"
#include "nodetypes/GeometryFileChooser.h"

#include <atomic>
#include <vector>

#include "base/FileName.h"
#include "base/MessageBox.h"
#include "import/AbcSceneImport.h"
#include "import/AlembicArchive.h"
#include "import/GeometryImportPreferences.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodetypes/TextAttribute.h"
#include "project/FileReference.h"

namespace geometryArchiveDetail
{
const AttributeInfo fileAttributes[] = {
    AttributeInfo::makeFilename(A_PACKAGE,
                                "Stores the package file name, if any, of this geometry archive. This is only "
                                "supported for Alembic files using the Ogawa backend.",
                                AttributeId(0)),
    AttributeInfo::makeFilename(
        A_FILENAME,
        "Stores the geometry archive file to load. Currently only Alembic files are supported. To load a new file, "
        "just change this attribute and evaluate the node graph. After the content of the node graph the geometry "
        "attributes have been replaced. If the loading fails, A_FILENAME will be restored and the previous content "
        "of the node graph will be kept. If the file name is set empty then the Alembic file will be unloaded and "
        "the graph will be cleared except for the linker nodes.",
        A_PACKAGE),
    AttributeInfo::makeBool(A_RELOAD,
                            "Set it to TRUE if the file needs a reload. After the node was evaluated the attribute "
                            "will be false again. For Alembic files this is only useful if the file data has been "
                            "stripped before by the Undo system.",
                            false),
};

// The lists are joined on the first call and stay unchanged for the rest of the run. The node type
// info below takes a pointer into the vector, so the vector must not be a temporary or grow later.
const std::vector<AttributeInfo>& attributes()
{
    static const AttributeInfoSet files(fileAttributes, uint32_t(std::size(fileAttributes)));
    static const std::vector<AttributeInfo> joined =
        joinAttributeInfos({&files, &geometryImportAttributeInfos(), &alembicImportAttributeInfos()});
    return joined;
}

const NodeGraphInfo info(GT_GEOMETRYARCHIVE, PT_GEOMETRY, "|Geometry|Scene", "Scene geometry", 32,
                         NodeGraphInfo::NOT_INSPECTABLE, &GeometryArchive::createInteractively, attributes().data(),
                         uint32_t(attributes().size()));

// The settings whose change needs a new import, in the order they are tested.
const AttributeId importAttributes[] = {
    A_GEOIMP_SCALE_UNIT,     A_GEOIMP_LOAD_VERTEX_NORMALS, A_GEOIMP_MAX_SMOOTH_ANGLE, A_GEOIMP_DEFAULT_HAIR_THICKNESS,
    A_ABCIMP_SUBDIV_ALL_MESHES, A_WINDING_ORDER,          A_SUBD_BOUND_INTERP,       A_SUBD_LEVEL,
    A_SUBD_SCHEME,           A_SUBD_SHARPNESS,             A_ABCIMP_IMPORT_GEOMETRY,  A_ABCIMP_IMPORT_CAMERAS,
    A_ABCIMP_EXTRA_CAMERA_INPUTS, A_ABCIMP_DETECT_INSTANCES, A_ABCIMP_MERGE_MATERIALS, A_ABCIMP_LOAD_OBJECTS,
    A_ABCIMP_MERGE_OBJECTS,
};

constexpr int32_t windingOrderVersion = 2020000;

// Null as long as no dialog is registered; atomic, so registering and reading may happen on
// different threads.
std::atomic<GeometryArchive::ImportSettingsEditor> importSettingsEditor{nullptr};
} // namespace geometryArchiveDetail

// The graph is created before the file is chosen, because the chooser and the settings dialog work
// on its attributes. Each later exit without a loaded archive therefore has to delete it again.
NodeGraph* GeometryArchive::createInteractively(const NodeGraphInfo& info, NodeItemOwner* owner,
                                                const std::string& name, bool interactive, Vec2f position)
{
    auto* archive = new GeometryArchive(info, owner, name, position);
    if (!interactive)
        return archive;
    const FileName chosen = archive->chooseFile("");
    if (chosen.isEmpty())
    {
        delete archive;
        return nullptr;
    }
    AttributeContainer& values = archive->attributes();
    // The name must be stored before the settings are confirmed, as the dialog takes its title
    // from it, and before the evaluation, which loads it.
    setTextAttribute(values, A_FILENAME, chosen.toString());
    if (!archive->confirmSettingsOfNewArchive())
    {
        delete archive;
        return nullptr;
    }
    archive->evaluate(false);
    // Success is read from the held archive: a failed import never reaches setFileData, so a new
    // graph still holds none.
    if (AlembicFileArchive* loaded = archive->archiveFile())
    {
        archive->setName(loaded->reference().file.fileName());
        return archive;
    }
    showMessage("Scene import", utf8ToJuceString(
                                    ("Can't load " + chosen.fileName() + ".").c_str()),
                nullptr, MessageType::Error);
    delete archive;
    return nullptr;
}

void GeometryArchive::setImportSettingsEditor(ImportSettingsEditor editor)
{
    geometryArchiveDetail::importSettingsEditor = editor;
}

bool GeometryArchive::editImportSettings()
{
    // Read once, so that the pointer tested for null is also the one called.
    const ImportSettingsEditor editor = geometryArchiveDetail::importSettingsEditor;
    if (editor == nullptr)
        return false;
    const FileName file(attributes().valueById(A_FILENAME).getString());
    return editor(*this, "Import settings for " + file.fileName());
}

bool GeometryArchive::confirmSettingsOfNewArchive()
{
    Node* preferences = localPreferencesNode();
    // Without a preferences node, or with the preference off, the archive loads with its present
    // settings. With the preference on but no dialog registered, editImportSettings returns false
    // and the new archive is given up.
    if (preferences == nullptr || !preferences->attributes().valueById(A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY).getBool())
        return true;
    return editImportSettings();
}

GeometryArchive::GeometryArchive(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name,
                                 Vec2f position)
    : NodeGraph(info, owner, name, position)
{
}

AlembicFileArchive* GeometryArchive::archiveFile() const
{
    // Null both when no file data is held and when the data is of another type.
    return dynamic_cast<AlembicFileArchive*>(fileData().get());
}

void GeometryArchive::clear()
{
    // The items are collected first because destroying them changes the list being walked.
    std::vector<NodeItem*> content;
    for (const auto& [item, linkerIndex] : ownedItems())
        if (!item->isLinker())
            content.push_back(item);
    for (NodeItem* item : content)
        destroyItem(item, false);
    setFileData(nullptr);
}

void GeometryArchive::releaseFileData()
{
    // With the archive gone, the next onEvaluate has nothing to match the file name against, so it
    // imports even though the name is unchanged.
    clear();
    AttributeValue& reload = attributes().valueById(A_RELOAD);
    reload.setBool(true);
    attributes().noteWrite(reload);
}

bool GeometryArchive::isAttributeVisible(AttributeId id) const
{
    return id != A_RELOAD;
}

bool GeometryArchive::isItemSaved(const NodeItem* item) const
{
    return item && item->isLinker();
}

void GeometryArchive::upgradeFromVersion(int32_t oldVersion, const AttributeContainer& oldAttributes)
{
    if (oldVersion >= geometryArchiveDetail::windingOrderVersion)
        return;
    const AttributeValue* inverted = oldAttributes.find(A_GEOIMP_INVERT_FACE_NORMALS);
    AttributeValue* winding = attributes().find(A_WINDING_ORDER);
    if (!winding)
        return;
    // A missing flag counts as not inverted: a set flag gives 2, a cleared or missing one gives 1.
    winding->setInt(inverted && inverted->getBool() ? 2 : 1);
    attributes().noteWrite(*winding);
}

bool GeometryArchive::importSettingsChanged() const
{
    // Relies on the dirty flags, so it has to be asked while the changes are still marked;
    // settings outside the list never cause an import.
    for (AttributeId id : geometryArchiveDetail::importAttributes)
        if (const AttributeValue* value = attributes().find(id); value && value->dirty)
            return true;
    return false;
}

void GeometryArchive::restoreFileSettings(const AlembicFileArchive* current)
{
    AttributeContainer& values = attributes();
    // File and package are restored together, as the comparison in onEvaluate needs both to match.
    // With no current archive both become empty.
    setTextAttribute(values, A_PACKAGE, current ? current->reference().package.toString() : "");
    setTextAttribute(values, A_FILENAME, current ? current->reference().file.toString() : "");
}

bool GeometryArchive::onEvaluate()
{
    AttributeContainer& values = attributes();
    // held may be a closed archive and is still cleared when the name is emptied; current is null
    // in that case, so a closed archive is neither reused nor used to restore the names.
    AlembicFileArchive* held = archiveFile();
    // An archive that was closed meanwhile counts as none.
    AlembicFileArchive* current = held && held->archive() && held->archive()->isOpen() ? held : nullptr;
    const FileReference requested(FileName(values.valueById(A_FILENAME).getString()),
                                  FileName(values.valueById(A_PACKAGE).getString()));
    AttributeValue& reload = values.valueById(A_RELOAD);
    // Reset before the first return, so the flag is false again whichever way the evaluation ends.
    reload.setBool(false);
    values.noteWrite(reload);

    if (requested.file.isEmpty())
    {
        if (!held)
            return false;
        clear();
        return true;
    }
    // The package counts too: the same file name in another package is a different file.
    const bool sameFile = current && fileNamesEqualExactly(current->reference().file, requested.file)
                          && fileNamesEqualExactly(current->reference().package, requested.package);
    if (sameFile && !importSettingsChanged())
        return true;

    RefPtr<AlembicFileArchive> archive = AlembicFileArchive::get(requested);
    // The order matters: the archive must exist and open before its content is handed to the
    // importer, and the first failure skips the rest.
    const bool imported = archive && archive->openArchive()
                          && importAbcScene(*this, requested.file.fileName(),
                                            archive->archive());
    if (!imported)
    {
        restoreFileSettings(current);
        return false;
    }
    // Only now is the previous archive replaced; until here restoreFileSettings could still read
    // its names.
    setFileData(archive);
    // A graph owned by a pin feeds it through its output node, so the pin is connected to that
    // node instead of the graph. Without a matching output the connection is left alone.
    if (owner() && owner()->isPin)
    {
        NodePin* pin = static_cast<NodePin*>(owner());
        if (Node* output = findFirstOutputNode(pin->type()))
            pin->connectTo(output, 3);
    }
    return true;
}

FileName GeometryArchive::chooseFile(const std::string& titleSuffix)
{
    return chooseGeometryFile(*this, "Select archive file", "*.abc", titleSuffix);
}
