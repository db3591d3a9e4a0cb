#pragma once
// A mesh read from a geometry file: one file data item whose attributes hold the file's import
// options together with the polygon arrays read from it, and the material list of its slots.
// Mesh nodes copy the shared attributes into themselves; Alembic archives are geometry archive
// graphs instead and never file meshes.

#include <string>

#include "nodes/RefCounter.h"
#include "project/FileData.h"

class MaterialList;
class NodeItem;

class FileMesh : public FileData
{
public:
    // Shows the import settings of a file over its own attributes (materialsPresent: the file
    // names materials, so only the smoothing option of the OBJ options applies) and, when the
    // user confirms, stores the edited values into target. The dialog layer registers it.
    using SettingsEditor = bool (*)(const AttributeContainer& fileSettings, bool materialsPresent,
                                    const std::string& title, AttributeContainer& target);

    // The cached mesh of (file, variant) when useCache allows, otherwise a new read that first
    // takes the import options the settings item shares with it. Null for Alembic files
    // (silently), for other unknown kinds (with a message), when the read fails and when the file
    // may not be read for the settings item (FileData::mayRead).
    static RefPtr<FileMesh> load(const FileReference& file, const std::string& variant,
                                 const NodeItem* settingsItem, bool useCache);
    // An empty OBJ mesh, neither read nor cached, for writing a node's geometry out; fileName
    // becomes the node's name made safe with ".obj". A null node is the null node.
    static RefPtr<FileMesh> createObjForExport(const NodeItem* node, std::string& fileName);
    static void setSettingsEditor(SettingsEditor editor);

    bool editSettings(AttributeContainer& target) override;
    bool isMediaFile() const override { return true; }
    // The mesh arrays are consistent; a failure writes one error line.
    bool isValid() const override;
    virtual MaterialList& materialList() = 0;

protected:
    FileMesh(const AttributeInfoSet& infos, const FileReference& reference, const std::string& variant);
};
