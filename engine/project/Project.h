#pragma once
// The scene the engine works on: its root graph named "Scene" and its settings graph, the file
// it was read from and whether a change has touched it since it was loaded or created.

#include <cstdint>
#include <memory>
#include <string>

#include "app/FileName.h"

class NodeItem;
class ProjectSettingsGraph;
class RootNodeGraph;

class Project
{
public:
    std::unique_ptr<ProjectSettingsGraph> settingsGraph;
    std::unique_ptr<RootNodeGraph> sceneGraph;
    FileName fileName;
    bool loadedFromPackage = false;
    int32_t version;
    bool modified = false;

    Project();
    ~Project();

    // "Unnamed Project" without a file, else the file's name without its extension.
    std::string name() const;
    // Marks the project modified when the item lies in its scene or settings graph.
    void itemChanged(NodeItem* item);

private:
    void createGraphs();
};
