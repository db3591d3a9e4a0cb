#pragma once
// A node graph that shows an Alembic archive: its content is built by the scene import from
// the archive file and the graph's own import settings, and rebuilt when either changes. Only
// its linker nodes are stored with a scene; the first evaluation after loading imports again.

#include <string>

#include "nodes/NodeGraph.h"

class AlembicFileArchive;

class GeometryArchive : public NodeGraph
{
public:
    // The menu's creator: with the interactive flag it asks for the archive file and creates
    // nothing when none is chosen or the archive cannot be loaded.
    static NodeGraph* createInteractively(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name,
                                          bool interactive, Vec2f position);

    // The import settings dialog of the user interface, registered at its start: shows the
    // archive's import settings under the title and applies them to it when confirmed (true).
    using ImportSettingsEditor = bool (*)(NodeItem& archive, const std::string& title);
    static void setImportSettingsEditor(ImportSettingsEditor editor);

    GeometryArchive(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, Vec2f position);

    // The undo system strips the archive: the content goes and the next evaluation imports again.
    void releaseFileData() override;
    bool isAttributeVisible(AttributeId id) const override;
    FileName chooseFile(const std::string& titleSuffix) override;
    bool onEvaluate() override;
    bool isItemSaved(const NodeItem* item) const override;
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer& oldAttributes) override;

    // The dialog over the archive's import settings, titled by its file; false when cancelled
    // or without a dialog.
    bool editImportSettings();
    // Whether a new archive goes on to load: when the local preferences ask for the settings of
    // new geometry, the dialog decides.
    bool confirmSettingsOfNewArchive();

    // Removes every item but the linker nodes and drops the archive.
    void clear();
    AlembicFileArchive* archiveFile() const;

private:
    bool importSettingsChanged() const;
    void restoreFileSettings(const AlembicFileArchive* current);
};
