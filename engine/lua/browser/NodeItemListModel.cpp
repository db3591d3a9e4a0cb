/*
 * Builds the list's rows once, in the constructor, and turns a row selection into a call on the
 * browser that renders the type. Each type is entered in two maps, one from row to type for
 * selections and one from type to row for lookups. The rows and maps stay unchanged after
 * construction, so row numbers remain valid as long as the model lives.
 */
#include "lua/browser/NodeItemListModel.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "lua/browser/NodeItemBrowser.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodeTypeRegistry.h"
#include "ui/AppLookAndFeel.h"

namespace {

// Types in the order of their id names; a name sorts before the longer names it begins.
template <typename Type, typename NameOf>
void sortByName(std::vector<Type>& types, NameOf nameOf)
{
    // Compared as std::string, so the characters decide the order even if nameOf returns plain
    // character pointers.
    std::sort(types.begin(), types.end(),
              [&](Type a, Type b) { return std::string(nameOf(a)) < std::string(nameOf(b)); });
}

} // namespace

template <typename Type, typename NameOf, typename CreatorOf>
void NodeItemListModel::appendTypeRows(const char* heading, const std::vector<Type>& types, NameOf nameOf,
                                       CreatorOf creatorOf, std::map<int32_t, Type>& typeOfRow,
                                       std::map<int32_t, int32_t>& rowOfType)
{
    rows.push_back({heading, "", headingRow});
    for (Type type : types)
    {
        // Taken before the push, so it is the index the new row is about to get: after the first
        // heading, the first type gets row 1.
        const auto row = static_cast<int32_t>(rows.size());
        rows.push_back({nameOf(type), creatorOf(type), typeRow});
        typeOfRow[row] = type;
        rowOfType[type] = row;
    }
}

// The owner is only stored here, not called, so it may itself still be under construction.
NodeItemListModel::NodeItemListModel(NodeItemBrowser& owner) : browser(owner)
{
    const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    const IdNameRegistry& names = IdNameRegistry::instance();
    const auto nodeName = [&](NodeType type) { return names.nodeTypeName(type); };
    const auto graphName = [&](NodeGraphType type) { return names.graphTypeName(type); };
    std::vector<NodeType> nodeTypes;
    registry.nodeTypes(nodeTypes);
    // Internal, yet scripts read and write the local preferences through it.
    if (std::find(nodeTypes.begin(), nodeTypes.end(), NT_LOCAL_APP_PREFS) == nodeTypes.end())
        nodeTypes.push_back(NT_LOCAL_APP_PREFS);
    // Sorted after the addition above, so the added type takes its place by name instead of
    // staying last.
    sortByName(nodeTypes, nodeName);
    std::vector<NodeGraphType> graphTypes;
    registry.graphTypes(graphTypes);
    sortByName(graphTypes, graphName);

    // The node types must go first: their heading then gets row 0, which the lookups return for a
    // type without a row.
    appendTypeRows("Nodes", nodeTypes, nodeName, [&](NodeType type) { return registry.nodeCategoryPath(type); },
                   nodeTypeOfRow, rowOfNode);
    appendTypeRows("Nodegraphs", graphTypes, graphName,
                   [&](NodeGraphType type) { return registry.graphCategoryPath(type); }, graphTypeOfRow, rowOfGraph);
}

// Null for a row outside the list. The pointer refers into rows.
const NodeItemListModel::Row* NodeItemListModel::rowAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    return &rows[static_cast<size_t>(row)];
}

int NodeItemListModel::getNumRows()
{
    return static_cast<int>(rows.size());
}

void NodeItemListModel::paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const Row* row = rowAt(rowNumber);
    // JUCE may ask to paint row numbers past the end of the list, for the empty space below the
    // last row.
    if (row == nullptr)
        return;
    const AppLookAndFeel& look = AppLookAndFeel::get();
    if (rowIsSelected)
        look.drawListRowBackground(g, width, height, true, nullptr);
    const juce::String name = utf8ToJuceString(row->name.c_str());
    // Headings are set apart by a smaller bold font at 60 percent opacity.
    if (row->kind == headingRow)
    {
        g.setColour(look.textColour.withAlpha(0.6f));
        g.setFont(look.getUiFont(0.85f).boldened());
        g.drawText(name, 4, 2, width - 4, height - 2, juce::Justification::centredLeft, true);
        return;
    }
    g.setColour(look.textColour);
    g.setFont(look.getUiFont());
    g.drawText(name, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void NodeItemListModel::selectedRowsChanged(int lastRowSelected)
{
    // A deselection arrives as -1 and leaves the pane as it is.
    if (lastRowSelected < 0)
        return;
    const auto node = nodeTypeOfRow.find(lastRowSelected);
    if (node != nodeTypeOfRow.end())
    {
        browser.showNodeTypeInfo(node->second);
        return;
    }
    // A heading is in neither map, so selecting one ends here without a call.
    const auto graph = graphTypeOfRow.find(lastRowSelected);
    if (graph != graphTypeOfRow.end())
        browser.showGraphTypeInfo(graph->second);
}

juce::String NodeItemListModel::getTooltipForRow(int row)
{
    const Row* found = rowAt(row);
    return found != nullptr ? utf8ToJuceString(found->tooltip.c_str()) : juce::String();
}

// Uses find, since operator[] would insert unknown types and cannot be used in a const method.
int NodeItemListModel::rowOfNodeType(NodeType type) const
{
    const auto found = rowOfNode.find(type);
    return found != rowOfNode.end() ? found->second : 0;
}

int NodeItemListModel::rowOfGraphType(NodeGraphType type) const
{
    const auto found = rowOfGraph.find(type);
    return found != rowOfGraph.end() ? found->second : 0;
}
