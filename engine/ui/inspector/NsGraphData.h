#pragma once
// The row data of a node graph: a graph shown on its own, one a pin owns, or one a pin reads
// through one of its outputs. The entry lists the graph's inputs or its outputs (the graph's
// view mode, which its header button switches).

#include "ui/inspector/NodeStackData.h"

class NodeGraph;

class NsGraphData : public NodeStackData
{
public:
    // A null graph shows the node system's null graph.
    NsGraphData(NodeStackItemComponent* owner, int level, NodePin* pin, NodeGraph* graph);

    std::unique_ptr<juce::ComboBox> createTypeComboBox() override;
    bool typeSelected(int itemId) override;
    std::unique_ptr<juce::Component> createEditor() override;
    std::unique_ptr<MiniIconButton> createHeaderButton() override;
    void headerButtonClicked() override;
    juce::String headerButtonTooltip() const override;
    std::vector<NodePin*> childPins() const override;
    bool hasPreview() const override;
    void rename(const char* utf8Name) override;
    void updateTexts() override;
    NodeItem* item() const override;
    NodePin* pin() const override { return shownPin; }

protected:
    void handleChange(const ChangeEvent& event) override;

private:
    NodePin* shownPin;
    NodeGraph* graph;

    // The output linker through which the pin reads the graph, or null.
    Node* readLinker() const;
    void settleViewMode();
};
