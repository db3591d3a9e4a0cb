#pragma once
// The root graph that holds a project's settings beside its scene: the project settings node,
// the render target used for this project's material previews, the graph that stores the
// project's scripts, and, once the project went to the render cloud, the node recording the
// cloud versions. It keeps the required items present and refuses to destroy or replace them.
// Only its project makes one; its type is never registered.

#include "nodes/RootNodeGraph.h"

class Node;

class ProjectSettingsGraph : public RootNodeGraph
{
public:
    ProjectSettingsGraph();

    // Type GT_PROJECT_SETTINGS, default name "Project settings", internal, no factory.
    static const NodeGraphInfo& settingsGraphInfo();

    // Each gives null after an error line when the item is missing.
    Node* projectSettingsNode() const;
    Node* previewRenderTargetNode() const;
    NodeGraph* scriptStorageGraph() const;
    // False for null and for the required items and the cloud version node.
    bool isRemovableItem(const NodeItem* item) const;

    bool onEvaluate() override;
    void destroyItem(NodeItem* item, bool flush) override;
    Node* replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra, bool copyValues) override;
    NodeGraph* replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra) override;

private:
    void ensureContents();
};

// The render-cloud version node of a settings graph, or null without a message.
Node* findNimVersionNode(const NodeGraph* graph);
