/*
 * Feeds an inspector entry from a node graph and keeps it in step with that graph. The constructor
 * settles whether inputs or outputs are listed and then observes the graph, its linkers and, if
 * the pin reads the graph through a linker, the pin's node. handleChange turns the resulting
 * events into a refresh, new texts, an icon repaint or a rebuild of the child entries. The view
 * mode is stored in the graph itself, so it outlives this row object.
 */
#include "ui/inspector/NsGraphData.h"

#include "base/ResourceData.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/InspectorEditorFactory.h"

namespace nsGraphDataDetail
{
constexpr int graphEntryEventMask = ITEM_ADDED | ITEM_DELETE | ITEM_NAME_CHANGED | LINKER_ORDER_CHANGED;
// Images of the view-mode button: inputs and outputs of a graph read through one output, and
// the switch of a graph shown by itself.
constexpr int graphReadOutputImage = 48;
constexpr int graphReadOutputToggledImage = 49;
constexpr int graphSwitchImage = 50;

NodeGraph& graphOrNull(NodeGraph* graph)
{
    return graph != nullptr ? *graph : nullNodeGraph();
}

juce::Colour graphEntryColour(const NodePin* pin, const NodeGraph& graph)
{
    return pin != nullptr ? pin->info().colourObject() : juce::Colour(graph.info().colour);
}
} // namespace nsGraphDataDetail

using namespace nsGraphDataDetail;

// The base is built before the member graph exists, so its arguments pass the parameter through
// graphOrNull themselves. The ownership test is false for a graph the pin merely reads through an
// output, and for a null one. Afterwards the member is never null, and the methods use it without
// a test.
NsGraphData::NsGraphData(NodeStackItemComponent* owner, int level, NodePin* pin, NodeGraph* shownGraph)
    : NodeStackData(owner, level, graphOrNull(shownGraph).type() == GT_SCRIPTED ? graphOrNull(shownGraph).info().iconId : 0,
                    pin != nullptr && shownGraph != nullptr && pin->ownedItem() == shownGraph,
                    graphEntryColour(pin, graphOrNull(shownGraph))),
      shownPin(pin), graph(&graphOrNull(shownGraph))
{
    settleViewMode();
    // Value changes are watched only for a scripted graph, the one type that hands the base an
    // icon; they repaint that icon.
    observe(graph, graph->type() == GT_SCRIPTED ? graphEntryEventMask | ITEM_VALUE_CHANGED : graphEntryEventMask);
    if (shownPin != nullptr && readLinker() != nullptr)
        observe(shownPin->node(), CONNECTION_CHANGED);
    // Covers the linkers present now; handleChange adds the watch for those created later.
    for (Node* linker : graph->inputLinkers())
        observe(linker, ITEM_DELETE);
    for (Node* linker : graph->outputLinkers())
        observe(linker, ITEM_DELETE);
    updateTexts();
}

// Mode 0 means nothing has been chosen yet: a graph with outputs but no inputs starts at 2
// (outputs), any other at 1 (inputs). A mode already chosen is kept, except that a graph that is
// not inspectable is put back to 1.
void NsGraphData::settleViewMode()
{
    if (!graph->isInspectable())
        graph->inspectorViewMode = 1;
    else if (graph->inspectorViewMode == 0)
        graph->inspectorViewMode = graph->inputLinkers().empty() && !graph->outputLinkers().empty() ? 2 : 1;
}

Node* NsGraphData::readLinker() const
{
    return shownPin != nullptr ? directInput(*shownPin) : nullptr;
}

std::unique_ptr<juce::ComboBox> NsGraphData::createTypeComboBox()
{
    return createItemTypeComboBox("Graph Type", graph->outType(), NT_UNKNOWN, graph->type(), "Delete Graph");
}

bool NsGraphData::typeSelected(int itemId)
{
    return itemTypeSelected(itemId, *graph);
}

std::unique_ptr<juce::Component> NsGraphData::createEditor()
{
    return createInspectorGraphEditor(*graph);
}

std::unique_ptr<MiniIconButton> NsGraphData::createHeaderButton()
{
    if (!graph->isInspectable() || graph->type() == GT_SCRIPTED)
        return nullptr;
    // Only a graph read through an output gets a second image for the toggled state; the plain
    // switch passes an empty one.
    const bool readThroughOutput = readLinker() != nullptr;
    auto button = std::make_unique<MiniIconButton>(resourceImage(readThroughOutput ? graphReadOutputImage : graphSwitchImage),
                                                   readThroughOutput ? resourceImage(graphReadOutputToggledImage)
                                                                     : juce::Image());
    button->setTooltip(headerButtonTooltip());
    button->setToggleState(graph->inspectorViewMode != 1, juce::dontSendNotification);
    return button;
}

void NsGraphData::headerButtonClicked()
{
    graph->inspectorViewMode = graph->inspectorViewMode == 1 ? 2 : 1;
}

juce::String NsGraphData::headerButtonTooltip() const
{
    return graph->inspectorViewMode == 1 ? "Switch to Outputs" : "Switch to Inputs";
}

// Mode 2 on a graph read through an output lists that output alone. With three outputs, a pin
// reading the second gets one child, while the same graph without such a pin gets three. Any other
// mode lists the inputs.
std::vector<NodePin*> NsGraphData::childPins() const
{
    std::vector<NodePin*> pins;
    if (graph->inspectorViewMode == 2)
    {
        if (Node* linker = readLinker())
            pins.push_back(linker->pinByIndex(0));
        else
            for (Node* output : graph->outputLinkers())
                pins.push_back(output->pinByIndex(0));
    }
    else
        for (Node* input : graph->inputLinkers())
            pins.push_back(input->pinByIndex(0));
    return pins;
}

bool NsGraphData::hasPreview() const
{
    const std::vector<Node*>& outputs = graph->outputLinkers();
    // The size test comes first because front() on an empty list is undefined.
    return outputs.size() == 1 && (outputs.front()->outType() == PT_TEXTURE || outputs.front()->outType() == PT_MATERIAL);
}

void NsGraphData::rename(const char* utf8Name)
{
    graph->setName(utf8Name != nullptr ? utf8Name : "");
}

void NsGraphData::updateTexts()
{
    setItemTexts(*graph);
}

NodeItem* NsGraphData::item() const
{
    return graph;
}

void NsGraphData::handleChange(const ChangeEvent& event)
{
    switch (event.type)
    {
    case ITEM_ADDED:
        if (event.item != nullptr && event.item->isLinker())
        {
            // The constructor could not watch this linker, so without this call its later deletion
            // would leave the child list stale.
            observe(event.item, ITEM_DELETE);
            rebuildOwnerChildren(nullptr);
        }
        break;
    case ITEM_DELETE:
        // A deleted node may be a linker behind a child entry, so the children are rebuilt; any
        // other deletion refreshes the entry as a whole.
        if (event.item != nullptr && event.item->isNode())
            rebuildOwnerChildren(nullptr);
        else
            refreshOwner();
        break;
    case CONNECTION_CHANGED:
        // The pin's node reports connections of its other pins too, which do not concern this
        // entry.
        if (shownPin != nullptr && event.pin == shownPin)
            refreshOwner();
        break;
    case ITEM_VALUE_CHANGED:
        repaintOwnerIcon();
        break;
    case ITEM_NAME_CHANGED:
        refreshOwnerTexts();
        break;
    case LINKER_ORDER_CHANGED:
        rebuildOwnerChildren(nullptr);
        break;
    default:
        break;
    }
}
