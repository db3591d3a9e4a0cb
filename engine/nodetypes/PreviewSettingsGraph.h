#pragma once
// The fixed scene material previews render in: a material-ball mesh whose geometry and two
// textures come from the resource data, four fixed materials on its slots and the slot
// "material" left for the previewed material, and a thin-lens camera. Built in code, never saved,
// and its items cannot be destroyed or replaced through the owner operations.

#include "nodes/RootNodeGraph.h"

class Node;

class PreviewSettingsGraph : public RootNodeGraph
{
public:
    PreviewSettingsGraph();
    ~PreviewSettingsGraph() override = default;

    // Type GT_STANDARD, default name "Preview settings", internal, not registered.
    static const NodeGraphInfo& previewGraphInfo();

    // The first thin-lens camera, or null after an error line.
    Node* previewCamera() const;
    // The first mesh, or null after an error line.
    Node* materialBallMesh() const;

    bool onEvaluate() override;
    bool isItemSaved(const NodeItem*) const override { return false; }
    void destroyItem(NodeItem*, bool) override {}
    Node* replaceItemWithNode(NodeItem*, NodeType, bool, bool, bool) override { return nullptr; }
    NodeGraph* replaceItemWithGraph(NodeItem*, NodeGraphType, bool, bool) override { return nullptr; }

private:
    void ensureContents();
    void buildMaterialBall();
    void buildCamera();
};
