#pragma once
// The row data of a node: a node shown on its own (the selected one) or the node behind a pin
// (a value node the pin owns, or a node connected to it). Shown without a pin, or under a pin of
// a graph's linker, a value node's editor works within the settings merged from every pin the
// node feeds, and the entry is rebuilt when a connection on the way there changes.

#include "nodes/EnumPinInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/PinValueRange.h"
#include "nodes/ValueRangeDefaults.h"
#include "ui/inspector/NodeStackData.h"

class NsNodeData : public NodeStackData
{
public:
    NsNodeData(NodeStackItemComponent* owner, int level, NodePin* pin, Node* node);

    std::unique_ptr<juce::ComboBox> createTypeComboBox() override;
    bool typeSelected(int itemId) override;
    std::unique_ptr<juce::Component> createEditor() override;
    std::unique_ptr<juce::Component> createCompactEditor() override;
    std::vector<NodePin*> childPins() const override;
    bool hasPreview() const override;
    void rename(const char* utf8Name) override;
    void updateTexts() override;
    NodeItem* item() const override;
    NodePin* pin() const override { return shownPin; }

    // The value editor of the node, pin-aware when there is a pin on a node that is no linker;
    // null for a node type without editor.
    std::unique_ptr<juce::Component> createEditorFor(NodePin* pin, Node* node) const;

    // The settings merged from the pins the node feeds.
    const FloatRangeInfo& mergedFloatRange() const { return floatRange; }
    const IntRangeInfo& mergedIntRange() const { return intRange; }
    const EnumPinInfo& mergedEnumInfo() const { return enumInfo; }
    const ValueRangeDefaults& mergedTransformRanges() const { return transformRanges; }
    const StringPinSettings& mergedFileInfo() const { return fileInfo; }

protected:
    void handleChange(const ChangeEvent& event) override;

private:
    NodePin* shownPin;
    Node* node;
    FloatRangeInfo floatRange;
    IntRangeInfo intRange;
    EnumPinInfo enumInfo;
    ValueRangeDefaults transformRanges{3};
    StringPinSettings fileInfo;

    void observeNodeAndDestinations();
    // Whether the editors read the pin's own info: a pin of a node that is no linker.
    bool isPinAware(const NodePin* pin) const;
};
