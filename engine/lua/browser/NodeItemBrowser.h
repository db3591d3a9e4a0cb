#pragma once
// The "Items" tab of the API browser: every node and graph type by the NT_ or GT_ name scripts
// use, and for the selected type what the node type registry records about it: output type,
// category, default name, linker role, and one block per attribute and per static pin. It only
// reads the registry, each time a type is selected. Message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/NodeTypes.h"

class AttributeInfo;
class AttributeInfoSet;
class NodePinInfo;
class NodeItemListModel;

class NodeItemBrowser : public juce::Component
{
public:
    // Values longer than this are cut in their info line.
    static constexpr size_t maxInfoValueBytes = 510;

    NodeItemBrowser();
    ~NodeItemBrowser() override;

    // Selects the node type's row when it is not 0, else the graph type's; a type without a row
    // selects the "Nodes" heading, which leaves the pane as it is.
    void showTarget(NodeType nodeType, NodeGraphType graphType);
    // Render one type into the info pane (a missing registry record is reported and leaves the
    // pane empty). A node type leaves the caret at the top, a graph type at the end.
    void showNodeTypeInfo(NodeType type);
    void showGraphTypeInfo(NodeGraphType type);

    // " • label          : value" after the indent, in the current style.
    void writeInfoLine(int indent, const char* label, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void writeAttributeInfo(const AttributeInfo& info);
    void writePinInfo(const NodePinInfo& info);
    // Versions as the browser shows them: 2250000 reads 2.25, 2250001 2.25.0001, 0 1.00, and
    // 0xfffffffe and above (an open end) "current".
    static std::string versionText(uint32_t version);

    void resized() override;

    juce::ListBox& itemList() { return *list; }
    juce::TextEditor& infoPane() { return *pane; }
    NodeItemListModel& listModel() { return *model; }

private:
    std::unique_ptr<NodeItemListModel> model;
    std::unique_ptr<juce::Label> itemsLabel;
    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<juce::Label> descriptionLabel;
    std::unique_ptr<juce::TextEditor> pane;

    enum class Style
    {
        typeTitle,
        lines,
        sectionHeading,
        entryName,
        body
    };
    void setStyle(Style style);
    void insert(const std::string& text);
    // The title and the lines node and graph types share.
    void writeTypeHead(const char* typeName, NodePinType outType, const char* categoryPath, const char* defaultName);
    void writeSectionHeading(const char* heading);
    void writeAttributeSection(const AttributeInfoSet& attributes);
    void writeVersions(uint32_t firstVersion, uint32_t endVersion);
    void writeDefaultValue(const AttributeInfo& info);
};
