#pragma once
// The rows of the browser's "Items" list: a "Nodes" heading and every node type by its NT_ name,
// then a "Nodegraphs" heading and every graph type by its GT_ name, each sorted by that name.
// Built once from the node type registry; later registrations are not listed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/NodeTypes.h"

class NodeItemBrowser;

class NodeItemListModel : public juce::ListBoxModel
{
public:
    enum RowKind
    {
        headingRow = 0,
        typeRow = 5
    };

    struct Row
    {
        std::string name;
        // The name of the type's creator; empty for headings and types without one.
        std::string tooltip;
        int kind;
    };

    explicit NodeItemListModel(NodeItemBrowser& owner);

    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::String getTooltipForRow(int row) override;

    // Row 0, the "Nodes" heading, for a type without a row.
    int rowOfNodeType(NodeType type) const;
    int rowOfGraphType(NodeGraphType type) const;

    const std::vector<Row>& allRows() const { return rows; }

private:
    NodeItemBrowser& browser;
    std::vector<Row> rows;
    std::map<int32_t, NodeType> nodeTypeOfRow;
    std::map<int32_t, NodeGraphType> graphTypeOfRow;
    std::map<int32_t, int32_t> rowOfNode;
    std::map<int32_t, int32_t> rowOfGraph;

    const Row* rowAt(int row) const;
    // A heading, then one row per type, entered in both maps.
    template <typename Type, typename NameOf, typename CreatorOf>
    void appendTypeRows(const char* heading, const std::vector<Type>& types, NameOf nameOf, CreatorOf creatorOf,
                        std::map<int32_t, Type>& typeOfRow, std::map<int32_t, int32_t>& rowOfType);
};
