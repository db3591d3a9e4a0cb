#pragma once
// The root graph that holds the application's configuration: one local and one remote
// preferences node, the OBJ and Alembic import preferences and the root split pane of the window
// layout. The application builds it in code at start and never reads it from a file.

#include "nodes/RootNodeGraph.h"

class ApplicationSettingsGraph : public RootNodeGraph
{
public:
    // Builds the content at once.
    ApplicationSettingsGraph();

    // Type GT_APP_SETTINGS, default name "Application settings", internal, no factory (so not
    // registered).
    static const NodeGraphInfo& settingsGraphInfo();

    // Keeps the first node of each wanted type, removes every other item and creates the
    // missing nodes; the split pane is named "Root Split Pane" again.
    bool onEvaluate() override;

    // The first node of its type, or null after an error line.
    Node* localPreferencesNode() const;
    Node* remotePreferencesNode() const;
    Node* rootSplitPaneNode() const;
    // False for a null item and for the nodes the three finders return.
    bool isRemovable(const NodeItem* item) const;

    // Protected nodes are neither destroyed nor replaced (the replacements give null).
    void destroyItem(NodeItem* item, bool flush) override;
    Node* replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra, bool copyValues) override;
    NodeGraph* replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra) override;
};
