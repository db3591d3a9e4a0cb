/*
 * Turns a node, or a node graph, into the juce component that edits it in the inspector, choosing
 * by type. Full editors come from two constant tables that pair a type with function pointers, so
 * a new type needs a table row and no new branch. One-line editors come from a switch instead,
 * because they also depend on the range or entry count found at run time. In both paths a pin
 * supplies its own settings, and without one the row's merged settings take over. A null result
 * means that the type has no editor of that form, so callers have to expect it.
 */
#include "ui/inspector/InspectorEditorFactory.h"

#include <iterator>

#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "ui/inspector/AnnotationComponent.h"
#include "ui/inspector/BoolComponent.h"
#include "ui/inspector/CompactBoolComponent.h"
#include "ui/inspector/CompactEnumComponent.h"
#include "ui/inspector/CompactFloatComponent.h"
#include "ui/inspector/CompactMultiFloatComponent.h"
#include "ui/inspector/CompactRgbComponent.h"
#include "ui/inspector/EnumComponent.h"
#include "ui/inspector/FileComponent.h"
#include "ui/inspector/FloatComponent.h"
#include "ui/inspector/FloatTextureComponent.h"
#include "ui/inspector/GeometryArchiveComponent.h"
#include "ui/inspector/GeometryGroupComponent.h"
#include "ui/inspector/GeometryScatterComponent.h"
#include "ui/inspector/GradientTextureComponent.h"
#include "ui/inspector/ImageResolutionComponent.h"
#include "ui/inspector/ImageTextureComponent.h"
#include "ui/inspector/IntComponent.h"
#include "ui/inspector/MeshComponent.h"
#include "ui/inspector/NsNodeData.h"
#include "ui/inspector/RgbTextureComponent.h"
#include "ui/inspector/ScriptComponent.h"
#include "ui/inspector/StringComponent.h"
#include "ui/inspector/SunDirComponent.h"
#include "ui/inspector/TransformComponent.h"

namespace inspectorEditorFactoryDetail
{
using Made = std::unique_ptr<juce::Component>;
using PinAwareMaker = Made (*)(NodePin* pin, Node* node);
using MergedMaker = Made (*)(const NsNodeData& row, Node* node);

// The merged maker is called without a null check, so each entry must set it; only pinAware may be
// left null.
struct EditorEntry
{
    NodeType type;
    PinAwareMaker pinAware; // null: the type's editor reads no pin
    MergedMaker merged;
};

// Taking the address of an instantiation gives a plain function that fits PinAwareMaker, provided
// that Editor can be constructed from a pin and a node.
template <typename Editor>
Made editorForPin(NodePin* pin, Node* node)
{
    return std::make_unique<Editor>(pin, node);
}

// Editors made from the node alone, whatever pin it stands behind.
template <typename Editor>
Made editorOfNode(const NsNodeData&, Node* node)
{
    return std::make_unique<Editor>(node);
}

// The lambdas capture nothing, which is what lets them convert to MergedMaker. They stand where
// the merged form needs more than the node, such as the row's merged range or a further
// constructor argument. Types may share an editor, as the three image textures do, but a second
// entry for the same type would never be reached, since the search stops at the first match.
const EditorEntry editorEntries[] = {
    {NT_FLOAT, &editorForPin<FloatComponent>,
     [](const NsNodeData& row, Node* node) -> Made { return std::make_unique<FloatComponent>(row.mergedFloatRange(), node); }},
    {NT_INT, &editorForPin<IntComponent>,
     [](const NsNodeData& row, Node* node) -> Made { return std::make_unique<IntComponent>(row.mergedIntRange(), node); }},
    {NT_BOOL, nullptr, &editorOfNode<BoolComponent>},
    {NT_ENUM, &editorForPin<EnumComponent>,
     [](const NsNodeData& row, Node* node) -> Made { return std::make_unique<EnumComponent>(row.mergedEnumInfo(), node); }},
    {NT_STRING, &editorForPin<StringComponent>,
     [](const NsNodeData& row, Node* node) -> Made { return std::make_unique<StringComponent>(row.mergedFileInfo(), node); }},
    {NT_FILE, &editorForPin<FileComponent>,
     [](const NsNodeData& row, Node* node) -> Made { return std::make_unique<FileComponent>(row.mergedFileInfo(), node); }},
    {NT_SUN_DIRECTION, nullptr, &editorOfNode<SunDirComponent>},
    {NT_ANNOTATION, nullptr, &editorOfNode<AnnotationComponent>},
    {NT_TEX_FLOAT, &editorForPin<FloatTextureComponent>, &editorOfNode<FloatTextureComponent>},
    {NT_TEX_RGB, nullptr, &editorOfNode<RgbTextureComponent>},
    {NT_TEX_IMAGE, nullptr, &editorOfNode<ImageTextureComponent>},
    {NT_TEX_ALPHAIMAGE, nullptr, &editorOfNode<ImageTextureComponent>},
    {NT_TEX_FLOATIMAGE, nullptr, &editorOfNode<ImageTextureComponent>},
    {NT_TEX_GRADIENT, nullptr, &editorOfNode<GradientTextureComponent>},
    {NT_IMAGE_RESOLUTION, nullptr,
     [](const NsNodeData&, Node* node) -> Made { return std::make_unique<ImageResolutionComponent>(node, true); }},
    {NT_TRANSFORM_VALUE, &editorForPin<TransformComponent>,
     [](const NsNodeData& row, Node* node) -> Made {
         return std::make_unique<TransformComponent>(row.mergedTransformRanges(), node);
     }},
    {NT_GEO_MESH, nullptr, &editorOfNode<MeshComponent>},
    {NT_GEO_SCATTER, nullptr, &editorOfNode<GeometryScatterComponent>},
    {NT_GEO_GROUP, nullptr, &editorOfNode<GeometryGroupComponent>},
};

// Graphs have a single maker, with neither a pin nor merged settings to choose between.
struct GraphEditorEntry
{
    NodeGraphType type;
    Made (*make)(NodeGraph* graph);
};

template <typename Editor>
Made editorOfGraph(NodeGraph* graph)
{
    return std::make_unique<Editor>(graph);
}

const GraphEditorEntry graphEditorEntries[] = {
    {GT_GEOMETRYARCHIVE, &editorOfGraph<GeometryArchiveComponent>},
    {GT_SCRIPTED, &editorOfGraph<ScriptComponent>},
};

// The pointer returned refers into the constant table, so it stays valid and is not to be freed.
const EditorEntry* findEditorEntry(NodeType type)
{
    for (const EditorEntry& entry : editorEntries)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

// One box for one component, a row of boxes for two or three; nothing without components.
template <typename Range>
Made numberEditor(Node& node, const juce::String& label, const Range& range, NodePin* rowPin, bool logarithmic)
{
    if (range.count == 1)
        return std::make_unique<CompactFloatComponent>(&node, label, range, logarithmic);
    // A range with more than three components would land here too. Only this form is handed
    // rowPin; the single box above does without it.
    if (range.count >= 2)
        return std::make_unique<CompactMultiFloatComponent>(&node, label, range, rowPin, logarithmic);
    return nullptr;
}
} // namespace inspectorEditorFactoryDetail

std::unique_ptr<juce::Component> createInspectorEditor(NodePin* pin, Node& node, const NsNodeData& row)
{
    using namespace inspectorEditorFactoryDetail;
    const EditorEntry* entry = findEditorEntry(node.type());
    if (entry == nullptr)
        return nullptr;
    // Both conditions matter: NT_BOOL with a pin still goes to the merged maker because its
    // pinAware is null, while NT_FLOAT with a pin gets a FloatComponent built from that pin.
    if (pin != nullptr && entry->pinAware != nullptr)
        return entry->pinAware(pin, &node);
    return entry->merged(row, &node);
}

std::unique_ptr<juce::Component> createInspectorGraphEditor(NodeGraph& graph)
{
    using namespace inspectorEditorFactoryDetail;
    for (const GraphEditorEntry& entry : graphEditorEntries)
        if (entry.type == graph.type())
            return entry.make(&graph);
    return nullptr;
}

std::unique_ptr<juce::Component> createCompactInspectorEditor(NodePin* pinAware, NodePin* rowPin, Node& node,
                                                              const juce::String& label, const NsNodeData& row)
{
    using namespace inspectorEditorFactoryDetail;
    // A null info stands for "use the row's merged settings" in the cases below. It is non-null
    // exactly when pinAware is, so testing info also guards the calls on pinAware.
    const NodePinInfo* info = pinAware != nullptr ? &pinAware->info() : nullptr;
    switch (node.type())
    {
    case NT_FLOAT:
    {
        const FloatRangeInfo& range = info != nullptr ? info->floatRange : row.mergedFloatRange();
        // With a pin the pin itself is asked for its scale, not the range's default, so a state
        // kept on the pin wins; the default counts only for merged settings.
        const bool logarithmic = info != nullptr ? pinAware->isLogarithmic() : range.logarithmicDefault;
        return numberEditor(node, label, range, rowPin, logarithmic);
    }
    case NT_INT:
    // A resolution is edited as integers: a range count of 2 makes numberEditor return two boxes
    // side by side, with rowPin passed on to them.
    case NT_IMAGE_RESOLUTION:
    {
        const IntRangeInfo& range = info != nullptr ? info->intRange : row.mergedIntRange();
        const bool logarithmic = info != nullptr ? pinAware->isLogarithmic() : range.logarithmicDefault;
        return numberEditor(node, label, range, rowPin, logarithmic);
    }
    case NT_BOOL:
        return std::make_unique<CompactBoolComponent>(&node, label);
    case NT_TEX_FLOAT:
        // Without a pin there is no texture default to pass on, so the component receives null
        // instead of merged settings.
        return std::make_unique<CompactFloatComponent>(&node, label, info != nullptr ? &info->textureDefault : nullptr);
    case NT_TEX_RGB:
        return std::make_unique<CompactRgbComponent>(&node, label);
    case NT_ENUM:
    {
        const EnumPinInfo& entries = info != nullptr ? info->enumeration : row.mergedEnumInfo();
        // An enum without entries leaves nothing to choose on one line. The full editor has no
        // such test and is still made from the table.
        if (entries.count == 0)
            return nullptr;
        return std::make_unique<CompactEnumComponent>(&node, label, entries);
    }
    default:
        // Types such as NT_STRING, NT_FILE and NT_TRANSFORM_VALUE end here: they have a full
        // editor but no one-line form.
        return nullptr;
    }
}
