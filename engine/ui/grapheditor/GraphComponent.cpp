/*
 * Keeps the box of a nested graph in step with the linker nodes inside that graph. The constructor
 * builds one pin for each linker and starts observing the graph and its linkers; from then on
 * notify() turns each change into adding, removing or moving a single pin. The pin lists are
 * shared by all these steps and follow the graph's linker order. After a change, the layout and
 * the panel's wires are refreshed, because both depend on where the pins lie.
 */
#include "ui/grapheditor/GraphComponent.h"

#include <algorithm>

#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/PinComponent.h"

namespace graphComponentDetail
{
// An input linker is shown by its own pin, whose connection can change, so that is watched as well
// as deletion.
constexpr int inputLinkerMask = ITEM_DELETE | CONNECTION_CHANGED;
constexpr int outputLinkerMask = ITEM_DELETE;

// Gives list.size() for a linker not in the list; callers clamp the result to the number of pins.
size_t indexIn(const std::vector<Node*>& list, const Node* linker)
{
    return size_t(std::find(list.begin(), list.end(), linker) - list.begin());
}
} // namespace graphComponentDetail

using namespace graphComponentDetail;

GraphComponent::GraphComponent(NodeGraphEditorPanel& panel, NodeGraph* shown) : NodeItemComponent(panel, shown)
{
    // Value changes matter only for a scripted graph, where they repaint the box.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(shown, this,
                         ITEM_ADDED | LINKER_ORDER_CHANGED | (shown->type() == GT_SCRIPTED ? ITEM_VALUE_CHANGED : 0),
                         nullptr);
    // The linkers come in their final order, so appending is enough and no index is looked up.
    for (Node* linker : shown->inputLinkers())
        addLinkerPin(linker, false);
    for (Node* linker : shown->outputLinkers())
        addLinkerPin(linker, false);
    fitToPreferredSize();
    layoutPins();
}

GraphComponent::~GraphComponent()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

NodeGraph& GraphComponent::graph() const
{
    return static_cast<NodeGraph&>(*item);
}

void GraphComponent::addLinkerPin(Node* linker, bool atLinkerIndex)
{
    const bool output = linker->isOutputLinker();
    std::vector<PinComponent*>& pins = output ? outputPins : inputPins;
    // An output pin stands for the linker item itself, an input pin for the linker's first pin.
    // The box owns the new component until removeLinkerPin() deletes it.
    PinComponent* pin = output ? new PinComponent(*panel, *this, static_cast<NodeItem*>(linker))
                               : new PinComponent(*panel, *this, linker->pinByIndex(0));
    const std::vector<Node*>& linkers = output ? graph().outputLinkers() : graph().inputLinkers();
    // With linkers A, B, C and pins for A and C, a new B has index 1 and goes between them. The
    // clamp keeps the insertion inside the list when it is shorter than the index.
    const size_t at = atLinkerIndex ? std::min(indexIn(linkers, linker), pins.size()) : pins.size();
    pins.insert(pins.begin() + std::ptrdiff_t(at), pin);
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(linker, this, output ? outputLinkerMask : inputLinkerMask, nullptr);
}

void GraphComponent::removeLinkerPin(Node* linker)
{
    const bool output = linker->isOutputLinker();
    std::vector<PinComponent*>& pins = output ? outputPins : inputPins;
    PinComponent* pin = output ? findOutputPin(linker) : findInputPin(linker->pinByIndex(0));
    // Done before the null test, so a linker without a pin is no longer observed either.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(linker, this);
    if (pin == nullptr)
        return;
    // The wires refer to the pin, so they go while it still exists; it then leaves the list before
    // it is deleted.
    panel->removeConnectorsOfPin(*pin);
    pins.erase(std::find(pins.begin(), pins.end(), pin));
    delete pin;
    relayout();
}

void GraphComponent::moveLinkerPin(Node* linker)
{
    const bool output = linker->isOutputLinker();
    std::vector<PinComponent*>& pins = output ? outputPins : inputPins;
    if (pins.size() < 2)
        return;
    const auto found = std::find_if(pins.begin(), pins.end(), [&](PinComponent* pin) { return pin->getNode() == linker; });
    if (found == pins.end())
        return;
    PinComponent* pin = *found;
    // Erasing first makes the index fit the remaining list: if A, B, C becomes B, C, A, moving A
    // leaves B, C and inserts at 2, the end.
    pins.erase(found);
    const std::vector<Node*>& linkers = output ? graph().outputLinkers() : graph().inputLinkers();
    pins.insert(pins.begin() + std::ptrdiff_t(std::min(indexIn(linkers, linker), pins.size())), pin);
    // The number of pins is unchanged, so unlike relayout() this does not fit the size again.
    layoutPins();
    panel->refreshConnectorsOfItem(item);
}

void GraphComponent::relayout()
{
    fitToPreferredSize();
    layoutPins();
    panel->refreshConnectorsOfItem(item);
}

void GraphComponent::notify(const ChangeEvent& event, void*)
{
    auto lock = ChangeManager::holdLock();
    // Stays null for an event without an item, for a graph and for an ordinary node, so the cases
    // below need only one test.
    Node* linker = event.item != nullptr && event.item->isNode() && event.item->isLinker()
                       ? static_cast<Node*>(event.item)
                       : nullptr;
    switch (event.type)
    {
    case ITEM_ADDED:
        if (linker != nullptr && event.owner == static_cast<NodeItemOwner*>(&graph()))
        {
            addLinkerPin(linker, true);
            relayout();
        }
        break;
    case ITEM_DELETE:
        // Only a linker that still names this graph as its owner loses its pin here.
        if (linker != nullptr && linker->owner() == static_cast<NodeItemOwner*>(&graph()))
            removeLinkerPin(linker);
        break;
    case CONNECTION_CHANGED:
        panel->notify(event, nullptr);
        break;
    case ITEM_VALUE_CHANGED:
        repaint();
        break;
    case LINKER_ORDER_CHANGED:
        if (linker != nullptr)
            moveLinkerPin(linker);
        break;
    default:
        break;
    }
}
