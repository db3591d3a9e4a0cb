#include "ui/inspector/InspectorEditorFactory.h"

#include <iterator>

#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "ui/inspector/FloatComponent.h"
#include "ui/inspector/IntComponent.h"
#include "ui/inspector/NsNodeData.h"

namespace inspectorEditorFactoryDetail
{
using PinAwareMaker = std::unique_ptr<juce::Component> (*)(NodePin* pin, Node* node);
using MergedMaker = std::unique_ptr<juce::Component> (*)(const NsNodeData& row, Node* node);

struct EditorEntry
{
    NodeType type;
    PinAwareMaker pinAware; // null: the type's editor reads no pin
    MergedMaker merged;
};

template <typename Editor>
std::unique_ptr<juce::Component> editorForPin(NodePin* pin, Node* node)
{
    return std::make_unique<Editor>(pin, node);
}

const EditorEntry editorEntries[] = {
    {NT_FLOAT, &editorForPin<FloatComponent>,
     [](const NsNodeData& row, Node* node) -> std::unique_ptr<juce::Component> {
         return std::make_unique<FloatComponent>(row.mergedFloatRange(), node);
     }},
    {NT_INT, &editorForPin<IntComponent>,
     [](const NsNodeData& row, Node* node) -> std::unique_ptr<juce::Component> {
         return std::make_unique<IntComponent>(row.mergedIntRange(), node);
     }},
};

const EditorEntry* findEditorEntry(NodeType type)
{
    for (const EditorEntry& entry : editorEntries)
        if (entry.type == type)
            return &entry;
    return nullptr;
}
} // namespace inspectorEditorFactoryDetail

std::unique_ptr<juce::Component> createInspectorEditor(NodePin* pin, Node& node, const NsNodeData& row)
{
    using namespace inspectorEditorFactoryDetail;
    const EditorEntry* entry = findEditorEntry(node.type());
    if (entry == nullptr)
        return nullptr;
    if (pin != nullptr && entry->pinAware != nullptr)
        return entry->pinAware(pin, &node);
    return entry->merged(row, &node);
}

std::unique_ptr<juce::Component> createInspectorGraphEditor(NodeGraph&)
{
    // The geometry archive's and the scripted graph's editorEntries join here.
    return nullptr;
}
