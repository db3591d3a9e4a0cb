#pragma once
// The scene the engine works on: its root graph named "Scene" and its settings graph, the file
// it was read from and whether a change has touched it since it was loaded or created.
//
// A project reads itself from an RVS scene file or a DRUX package and saves itself to either.
// Saves never destroy the previous file: the new one is written beside it and replaces it only
// when complete.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/FileName.h"

class NodeItem;
class ProjectSettingsGraph;
class RootNodeGraph;

class Project
{
public:
    // Item name to the file path that replaces the item's file name while reading.
    using ItemFiles = std::map<std::string, std::string>;

    std::unique_ptr<ProjectSettingsGraph> settingsGraph;
    std::unique_ptr<RootNodeGraph> sceneGraph;
    FileName fileName;
    bool loadedFromPackage = false;
    int32_t version;
    bool modified = false;

    Project();
    // Reads the file; after a failed read the project is empty and unnamed (loadFailed()).
    Project(const FileName& file, const ItemFiles& itemFiles);
    ~Project();

    // Reads fileName into the two graphs; false after the message that says why.
    bool load(const ItemFiles& itemFiles);
    bool loadFailed() const { return failedLoad; }
    // Writes the project to the file: a DRUX package (by the suffix ".drux", any case) with
    // every file the scene refers to, else an RVS scene file beside its "assets" folder. On
    // success the project is known under the new file and is no longer modified. A relative
    // name lies below the current folder. Holds the edit lock throughout.
    bool save(const FileName& target);

    // "Unnamed Project" without a file, else the file's name without its extension.
    std::string name() const;
    // Marks the project modified when the item lies in its scene or settings graph.
    void itemChanged(NodeItem* item);

private:
    bool failedLoad = false;

    void createGraphs();
    bool loadSceneFile(const ItemFiles& itemFiles);
    bool loadPackage();
    // The save's steps; false with the text of the message that says why.
    bool saveHoldingEditLock(const FileName& target, std::string& failure);
    bool saveSceneFile(const FileName& target, std::string& failure);
    bool savePackage(const FileName& target, std::string& failure);
};
