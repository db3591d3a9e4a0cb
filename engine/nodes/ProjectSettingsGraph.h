#pragma once
// The root graph that holds a project's settings beside its scene. Only its project makes one;
// its type is never registered, so no graph of this type is created through an owner. The
// settings items it is to keep present (settings node, preview render target, script storage)
// join it when their node types exist.

#include "nodes/RootNodeGraph.h"

class ProjectSettingsGraph : public RootNodeGraph
{
public:
    ProjectSettingsGraph();

    // Type GT_PROJECT_SETTINGS, default name "Project settings", internal, no factory.
    static const NodeGraphInfo& settingsGraphInfo();
};
