/*
 * Shows one node graph as boxes joined by wires, seen through a zoom and an offset, with a small
 * overview in the top left corner. The constructor makes all boxes and then the wires; after that,
 * notify() and selectionChanged() carry changes over from the node system, under the same
 * ChangeManager lock that painting takes. Boxes and wires stand in lists in drawing order, with
 * maps from item or input pin to list position. A removal only empties its entry; compactNow()
 * closes the gaps and renumbers. While an edit runs, compaction and repainting wait for
 * editEnded().
 */
#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/GraphUnfoldLayout.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/AnnotationNodeComponent.h"
#include "ui/grapheditor/ConnectionCutter.h"
#include "ui/grapheditor/ConnectorComponent.h"
#include "ui/grapheditor/GraphComponent.h"
#include "ui/grapheditor/NodeComponent.h"
#include "ui/grapheditor/NodeLasso.h"
#include "ui/grapheditor/OurToolTipWindow.h"
#include "ui/grapheditor/PinComponent.h"

namespace nodeGraphEditorPanelDetail
{
// Observations of the shown items (sums of change event codes).
constexpr int nodeMask = ITEM_ADDED | ITEM_DELETE | PINS_CHANGED | ITEM_NAME_CHANGED | ITEM_MOVED;
// Graph boxes watch connections unconditionally and have no PINS_CHANGED. For nodes, addItem()
// decides whether CONNECTION_CHANGED is added.
constexpr int graphMask = ITEM_DELETE | CONNECTION_CHANGED | ITEM_NAME_CHANGED | ITEM_MOVED;
// The lower limit for zooming with the wheel. zoomToFit() doesn't apply it and may go lower for a
// very large graph.
constexpr float minimumZoom = 0.05f;
// View pixels for a wheel delta of 1: a delta of 0.25 scrolls by 32 pixels, whatever the zoom.
constexpr float scrollStep = 128.0f;
constexpr float scrollMargin = 30.0f;

// One action serves all panels. As a static inside the function it is made on first use, so it can
// be set before any panel exists.
std::function<void()>& deleteAction()
{
    static std::function<void()> action;
    return action;
}

// Asks for the message manager without creating one; where there is none, the answer is false.
bool onMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// A pin can own an item too, so the cast to a graph is made only after isPin has ruled that out.
// Null for an item without an owner or owned by a pin.
NodeGraph* ownerGraph(const NodeItem* item)
{
    NodeItemOwner* owner = item->owner();
    return owner != nullptr && !owner->isPin ? static_cast<NodeGraph*>(owner) : nullptr;
}

// The least shift along one axis that brings [low, high] (with the margin) into a view of the
// extent, or leaves no empty band beside a wider one.
void scrollAxis(float low, float high, float extent, float& offset)
{
    // A point shows at itself plus the offset, so -offset is the first visible coordinate. For
    // [900, 1000], extent 800 and offset 0, l is 870 and r is 230: the offset becomes -230 and the
    // box ends at 770, 30 pixels before the edge.
    const float l = low - scrollMargin;
    const float r = high + scrollMargin - extent;
    if (l > -offset)
        offset = std::min(offset, -std::min(l, r));
    // Reads the offset that the step above may have changed. For [-100, 0], extent 800 and offset
    // 0, l is -130 and r is -770, so only this step acts: the offset becomes 130 and the box
    // starts at 30.
    if (r < -offset)
        offset = std::max(offset, -std::max(l, r));
}

// The overview square's side in a panel of the size: a tenth of its longer side, 100 at least
// and never beyond the shorter side.
float overviewSide(float width, float height)
{
    // A panel of 800 by 600 gives 100, as a tenth is only 80; 2000 by 1200 gives 200; 60 by 40
    // gives 40.
    return std::min(std::max(std::floor(0.1f * std::max(width, height)), 100.0f), std::min(width, height));
}

// What the first scroll brings into view of the items' box: the box widened towards the
// overview square in the top-left corner where the panel has room for both, so that the items
// show beside or below the square, not under it; of a box larger than the panel, its top-left
// part, where a layout starts (its first row, the left of its rows).
juce::Rectangle<float> firstShownPart(juce::Rectangle<float> box, float side, float width, float height)
{
    // Room beside the square is tried before room below it. With a side of 100, a box 500 wide in
    // a panel 800 wide needs 500 + 100 + 60 = 660, so it is widened to the left by 100.
    if (box.getWidth() + side + 2 * scrollMargin <= width)
        box = box.withLeft(box.getX() - side);
    else if (box.getHeight() + side + 2 * scrollMargin <= height)
        box = box.withTop(box.getY() - side);
    // Keeps the top-left corner and cuts the size to the panel less both margins. The inner max
    // prevents a negative size in panels under 60 pixels.
    return box.withSize(std::min(box.getWidth(), std::max(width - 2 * scrollMargin, 0.0f)),
                        std::min(box.getHeight(), std::max(height - 2 * scrollMargin, 0.0f)));
}

// Each edge is limited by itself to 1 pixel inside the square. A view that lies wholly outside the
// overview therefore shrinks to a line or point at the border instead of disappearing.
juce::Rectangle<float> clampedToSquare(float left, float top, float right, float bottom, float side)
{
    auto clamp = [side](float v) { return juce::jlimit(1.0f, side - 1.0f, v); };
    return juce::Rectangle<float>::leftTopRightBottom(clamp(left), clamp(top), clamp(right), clamp(bottom));
}
} // namespace nodeGraphEditorPanelDetail

using namespace nodeGraphEditorPanelDetail;

// A null graph is replaced by the shared null graph, so the member is never null and the code
// below uses it unchecked.
NodeGraphEditorPanel::NodeGraphEditorPanel(NodeGraph* shown) : graph(shown != nullptr ? shown : &nullNodeGraph())
{
    // Held for the whole construction, so that registering as observer and walking the items
    // happen as one step for others who take the lock.
    auto lock = ChangeManager::holdLock();
    lasso = std::make_unique<NodeLasso>(*this);
    cutter = std::make_unique<ConnectionCutter>(*this);
    dragTooltip = std::make_unique<OurToolTipWindow>();
    if (ChangeManager* changes = ChangeManager::instance())
    {
        // The graph itself is watched only for additions. Everything else is reported by the
        // items, which addItem() observes one by one.
        changes->observe(graph, this, ITEM_ADDED, nullptr);
        changes->addSelectionObserver(this);
    }
    for (const auto& entry : graph->ownedItems())
        addItem(entry.first);
    // The wires once every item has its box.
    for (size_t i = 0; i < itemEntries.size(); ++i)
        connectInputs(*itemEntries[i].second);
    setWantsKeyboardFocus(true);
}

NodeGraphEditorPanel::~NodeGraphEditorPanel()
{
    // Observations end first, under the lock, so that no event reaches a panel whose parts are
    // already going.
    auto lock = ChangeManager::holdLock();
    if (ChangeManager* changes = ChangeManager::instance())
    {
        changes->stopObserving(this);
        changes->removeSelectionObserver(this);
        changes->removeEditEndObserver(this);
    }
    dragTooltip.reset();
    ownedPendingConnector.reset();
    pendingConnector = nullptr;
    // Wires go before boxes, because each wire entry holds raw pointers to pin components that the
    // boxes own.
    connectorEntries.clear();
    connectorIndex.clear();
    itemEntries.clear();
    itemIndex.clear();
    cutter.reset();
    lasso.reset();
}

void NodeGraphEditorPanel::setDeleteAction(std::function<void()> action)
{
    // Replaces the action for every panel, not just for one instance.
    deleteAction() = std::move(action);
}

juce::AffineTransform NodeGraphEditorPanel::getViewTransform() const
{
    // Scales first and moves second, so the offset is in view pixels and isn't itself zoomed.
    // viewToGraph() and graphToView() do the same sum by hand and must stay in step with this
    // order.
    return juce::AffineTransform::scale(zoom).translated(viewOffset);
}

// Takes the zoom as given, without the wheel's limits. It must not be zero, since viewToGraph()
// divides by it.
void NodeGraphEditorPanel::setView(float newZoom, juce::Point<float> newOffset)
{
    auto lock = ChangeManager::holdLock();
    zoom = newZoom;
    viewOffset = newOffset;
    repaint();
}

juce::Point<float> NodeGraphEditorPanel::viewToGraph(juce::Point<float> view) const
{
    // With offset (100, 50) and zoom 0.5, the view point (200, 150) is the graph point (200, 200).
    return (view - viewOffset) / zoom;
}

juce::Point<float> NodeGraphEditorPanel::graphToView(juce::Point<float> graphPoint) const
{
    return graphPoint * zoom + viewOffset;
}

Zizuza::Vec2<float> NodeGraphEditorPanel::mouseGraphPosition() const
{
    const juce::Point<float> at = viewToGraph(getMouseXYRelative().toFloat());
    return {at.x, at.y};
}

Zizuza::Vec2<float> NodeGraphEditorPanel::visibleCentre() const
{
    const juce::Point<float> at = viewToGraph({float(getWidth()) / 2, float(getHeight()) / 2});
    return {at.x, at.y};
}

void NodeGraphEditorPanel::showItem(NodeGraph* shown, NodeItem* item)
{
    // A request for a graph other than the shown one is ignored.
    if (shown == graph)
        showItem(item);
}

NodeItemComponent* NodeGraphEditorPanel::findComponent(const NodeItem* item) const
{
    // The index drops an item as soon as it is removed, so a box that only waits for compaction
    // isn't found here.
    const auto found = itemIndex.find(item);
    return found != itemIndex.end() ? itemEntries[found->second].second.get() : nullptr;
}

NodeItemComponent* NodeGraphEditorPanel::findComponentAt(juce::Point<float> graphPoint) const
{
    auto lock = ChangeManager::holdLock();
    // Goes from the last entry to the first, because later boxes are painted over earlier ones and
    // the topmost should take the hit.
    for (auto entry = itemEntries.rbegin(); entry != itemEntries.rend(); ++entry)
        if (entry->second->hitTest(graphPoint.x, graphPoint.y))
            return entry->second.get();
    return nullptr;
}

std::vector<NodeItemComponent*> NodeGraphEditorPanel::itemComponents() const
{
    std::vector<NodeItemComponent*> components;
    for (const auto& entry : itemEntries)
        components.push_back(entry.second.get());
    return components;
}

ConnectorComponent* NodeGraphEditorPanel::findConnector(const NodePin* input) const
{
    // Wires are keyed by the input pin they end at: an input has one wire at most, while an output
    // may have many.
    const auto found = connectorIndex.find(input);
    return found != connectorIndex.end() ? connectorEntries[found->second].connector.get() : nullptr;
}

std::unique_ptr<NodeItemComponent> NodeGraphEditorPanel::createComponentFor(NodeItem* item)
{
    // Graphs are sorted out first, since the cast to Node below holds only for the rest.
    if (item->isGraph())
        return std::make_unique<GraphComponent>(*this, static_cast<NodeGraph*>(item));
    Node* node = static_cast<Node*>(item);
    if (node->type() == NT_ANNOTATION)
        return std::make_unique<AnnotationNodeComponent>(*this, node);
    return std::make_unique<NodeComponent>(*this, node);
}

void NodeGraphEditorPanel::addItem(NodeItem* item)
{
    if (item == nullptr)
        return;
    // A second box for one item would outlive the first one's removal; the first one stays.
    if (findComponent(item) != nullptr)
    {
        reportError("Adding duplicate item %s", item->name().c_str());
        return;
    }
    // The position is noted before the entry is appended, while the list's size still equals the
    // new entry's index.
    itemIndex[item] = itemEntries.size();
    itemEntries.emplace_back(item, createComponentFor(item));
    if (ChangeManager* changes = ChangeManager::instance())
    {
        // An input linker shown here reads from outside this graph, where no box exists for a wire
        // to start from, so its connection changes aren't asked for.
        int mask = graphMask;
        if (item->isNode())
            mask = nodeMask | (item->isInputLinker() ? 0 : CONNECTION_CHANGED);
        changes->observe(item, this, mask, nullptr);
    }
    repaintFromAnyThread();
}

void NodeGraphEditorPanel::addConnector(PinComponent& input, PinComponent& output)
{
    // Keeps to one wire per input by dropping the old one first. That may compact the list, so the
    // new index is read from the list's size only afterwards.
    removeConnector(input.getPin());
    auto connector = std::make_unique<ConnectorComponent>(*this, input.getColour());
    connector->setStartPoint(output.getPosition());
    connector->setEndPoint(input.getPosition());
    connectorIndex[input.getPin()] = connectorEntries.size();
    connectorEntries.push_back({std::move(connector), &input, &output});
    // The input pin is filed under both end boxes, so that moving or removing either of them finds
    // the wire without a search through all wires.
    wiresOfBox[input.getOwnerComponent()].insert(input.getPin());
    wiresOfBox[output.getOwnerComponent()].insert(input.getPin());
}

NodeItemComponent* NodeGraphEditorPanel::componentForSource(NodeItem* source) const
{
    // An output linker lives inside a nested graph and shows as an output of that graph's box, so
    // its wire starts there. Null when the owner has no box in this panel, and then no wire is
    // drawn.
    if (source->isOutputLinker())
    {
        NodeGraph* owner = ownerGraph(source);
        return owner != nullptr ? findComponent(owner) : nullptr;
    }
    return findComponent(source);
}

NodeItemComponent* NodeGraphEditorPanel::componentForReader(NodeItem* reader) const
{
    // The mirror case: a wire into an input linker ends at the box of the graph that owns the
    // linker.
    if (reader->isInputLinker())
    {
        NodeGraph* owner = ownerGraph(reader);
        return owner != nullptr ? findComponent(owner) : nullptr;
    }
    return findComponent(reader);
}

void NodeGraphEditorPanel::connectInputs(NodeItemComponent& component)
{
    for (PinComponent* input : component.getPinComponents())
    {
        NodePin* pin = input->getPin();
        Node* source = pin->connectedItem();
        // A pin with its own value item has something connected as well, but that item isn't shown
        // as a box and gets no wire.
        if (source == nullptr || pin->ownedItem() != nullptr)
            continue;
        if (NodeItemComponent* sourceBox = componentForSource(source))
            if (PinComponent* output = sourceBox->findOutputPin(source))
                addConnector(*input, *output);
    }
}

void NodeGraphEditorPanel::connectOutputs(NodeItemComponent& component)
{
    for (PinComponent* output : component.getOutputPinComponents())
    {
        NodeItem* source = output->getOutputItem();
        if (!source->isNode())
            continue;
        // Goes from the source to its readers, the opposite way to connectInputs(). A wire met by
        // both is only replaced, as addConnector() removes the one already at that input.
        const Node::DestinationSet readers = static_cast<Node*>(source)->destinations();
        for (NodePin* reader : readers)
            if (NodeItemComponent* readerBox = componentForReader(reader->node()))
                if (PinComponent* input = readerBox->findInputPin(reader))
                    addConnector(*input, *output);
    }
}

// The pointer leads into the list and holds only until a wire is added or the list is compacted.
NodeGraphEditorPanel::ConnectorEntry* NodeGraphEditorPanel::wireAt(const NodePin* input)
{
    const auto found = connectorIndex.find(input);
    return found != connectorIndex.end() ? &connectorEntries[found->second] : nullptr;
}

void NodeGraphEditorPanel::removeConnector(const NodePin* input)
{
    // Removal has two steps: the entry is emptied at once, so lookups no longer find the wire, and
    // the gap is closed now or at the end of the edit.
    markConnectorRemoved(input);
    compactSoon();
}

void NodeGraphEditorPanel::markConnectorRemoved(const NodePin* input)
{
    const auto found = connectorIndex.find(input);
    if (found == connectorIndex.end())
        return;
    ConnectorEntry& entry = connectorEntries[found->second];
    // The pending connector may be this very wire, and the raw pointer must not outlive it.
    if (pendingConnector == entry.connector.get())
        pendingConnector = nullptr;
    // Needs both end pins, so it runs before they are set to null below.
    for (const PinComponent* end : {entry.input, entry.output})
        if (const auto wires = wiresOfBox.find(end->getOwnerComponent()); wires != wiresOfBox.end())
            wires->second.erase(input);
    // The emptied entry keeps its place, so the positions stored for the other wires still hold
    // until compaction.
    entry.connector.reset();
    entry.input = nullptr;
    entry.output = nullptr;
    connectorIndex.erase(found);
    removedEntries = true;
}

void NodeGraphEditorPanel::markConnectorsRemoved(const NodeItemComponent& component, const PinComponent* onlyPin)
{
    // Every wire that ends at one of the box's pins, whatever the node system holds by now.
    const auto wires = wiresOfBox.find(&component);
    if (wires == wiresOfBox.end())
        return;
    // The pins are gathered first because markConnectorRemoved() erases from the very collection
    // that this loop walks.
    std::vector<const NodePin*> inputs;
    for (const NodePin* input : wires->second)
        if (const ConnectorEntry* entry = wireAt(input))
            if (onlyPin == nullptr || entry->input == onlyPin || entry->output == onlyPin)
                inputs.push_back(input);
    for (const NodePin* input : inputs)
        markConnectorRemoved(input);
}

void NodeGraphEditorPanel::removeConnectorsOf(const NodeItemComponent& component)
{
    markConnectorsRemoved(component, nullptr);
    compactSoon();
}

void NodeGraphEditorPanel::removeConnectorsOfPin(const PinComponent& pin)
{
    // Only wires with this pin at either end go; those at the box's other pins stay.
    markConnectorsRemoved(*pin.getOwnerComponent(), &pin);
    compactSoon();
}

void NodeGraphEditorPanel::updateConnectorEnds(const NodeItemComponent& component)
{
    const auto wires = wiresOfBox.find(&component);
    if (wires == wiresOfBox.end())
        return;
    for (const NodePin* input : wires->second)
        if (ConnectorEntry* entry = wireAt(input))
        {
            entry->connector->setStartPoint(entry->output->getPosition());
            entry->connector->setEndPoint(entry->input->getPosition());
        }
}

// The item isn't looked at: the ends of all wires still present are set again from their pins.
void NodeGraphEditorPanel::refreshConnectorsOfItem(const NodeItem*)
{
    for (ConnectorEntry& entry : connectorEntries)
        if (entry.connector != nullptr)
        {
            entry.connector->setStartPoint(entry.output->getPosition());
            entry.connector->setEndPoint(entry.input->getPosition());
        }
}

bool NodeGraphEditorPanel::deferToEditEnd()
{
    // True when the ChangeManager has put the work off, in which case editEnded() does it. Without
    // a ChangeManager nothing is put off.
    ChangeManager* changes = ChangeManager::instance();
    return changes != nullptr && changes->deferUntilEditEnds(this);
}

// True only if the compaction was put off. False means that the lists have no gaps, either because
// there were none or because they have just been closed.
bool NodeGraphEditorPanel::compactSoon()
{
    if (!removedEntries)
        return false;
    if (deferToEditEnd())
        return true;
    compactNow();
    return false;
}

void NodeGraphEditorPanel::compactNow()
{
    if (!removedEntries)
        return;
    removedEntries = false;
    // The removed boxes die once the lists are whole again: their destruction may call back.
    std::vector<std::unique_ptr<NodeItemComponent>> removed;
    // Entries before the first gap keep their positions, so the work starts there. In A, gap, C
    // the start is 1: C moves from 2 to 1 and only C is numbered again.
    const auto firstItem = std::find_if(itemEntries.begin(), itemEntries.end(),
                                        [](const auto& entry) { return entry.first == nullptr; });
    const size_t itemsFrom = size_t(firstItem - itemEntries.begin());
    // The boxes are moved out before remove_if shifts later entries into their places, which would
    // destroy them in the middle of the pass.
    for (auto entry = firstItem; entry != itemEntries.end(); ++entry)
        if (entry->first == nullptr)
            removed.push_back(std::move(entry->second));
    itemEntries.erase(std::remove_if(firstItem, itemEntries.end(), [](const auto& entry) { return entry.first == nullptr; }),
                      itemEntries.end());
    // Wires need no such list, as their connectors were already destroyed when they were marked.
    const auto firstWire = std::find_if(connectorEntries.begin(), connectorEntries.end(),
                                        [](const ConnectorEntry& entry) { return entry.connector == nullptr; });
    const size_t wiresFrom = size_t(firstWire - connectorEntries.begin());
    connectorEntries.erase(std::remove_if(firstWire, connectorEntries.end(),
                                          [](const ConnectorEntry& entry) { return entry.connector == nullptr; }),
                           connectorEntries.end());
    reindexItems(itemsFrom);
    reindexConnectors(wiresFrom);
    removed.clear();
}

// Closes all gaps of an edit in one pass, so deleting many items doesn't shift and renumber the
// lists once per item. The overview is measured after that, and one repaint covers whatever was
// put off.
void NodeGraphEditorPanel::editEnded()
{
    auto lock = ChangeManager::holdLock();
    compactNow();
    updateOverview();
    repaintAtEditEnd = false;
    repaintFromAnyThread();
}

void NodeGraphEditorPanel::reindexItems(size_t from)
{
    for (size_t i = from; i < itemEntries.size(); ++i)
        itemIndex[itemEntries[i].first] = i;
}

void NodeGraphEditorPanel::reindexConnectors(size_t from)
{
    for (size_t i = from; i < connectorEntries.size(); ++i)
        connectorIndex[connectorEntries[i].input->getPin()] = i;
}

void NodeGraphEditorPanel::removeItem(NodeItem* item)
{
    // An item without a box is ignored, which also makes a second removal of the same item do
    // nothing.
    const auto found = itemIndex.find(item);
    if (found == itemIndex.end())
        return;
    auto& entry = itemEntries[found->second];
    // The box itself stays alive in its entry until compaction, so this reference holds for the
    // steps below, which need its address and pins. It must not be used after compactSoon().
    const NodeItemComponent& component = *entry.second;
    itemIndex.erase(found);
    entry.first = nullptr;
    removedEntries = true;
    // The mouse gesture's raw pointers to the box or its pins are cleared while the box still
    // exists to compare them with.
    forgetGestureParts(component);
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(item, this);
    // Comes before the box's wire list is erased, as that list is how its wires are found.
    markConnectorsRemoved(component, nullptr);
    wiresOfBox.erase(&component);
    // When compaction was put off, editEnded() repaints; otherwise the repaint is asked for here.
    if (!compactSoon())
        repaintFromAnyThread();
}

void NodeGraphEditorPanel::connectionChanged(NodePin* pin)
{
    // The old wire goes in every case, so a pin that was disconnected or now holds its own value
    // is finished after this line and the check below.
    removeConnector(pin);
    Node* source = pin->connectedItem();
    if (source == nullptr || pin->ownedItem() != nullptr)
        return;
    NodeItemComponent* readerBox = componentForReader(pin->node());
    NodeItemComponent* sourceBox = componentForSource(source);
    if (readerBox == nullptr || sourceBox == nullptr)
        return;
    // A box may exist without a matching pin component; the wire is then left out until a later
    // event brings it.
    PinComponent* input = readerBox->findInputPin(pin);
    PinComponent* output = sourceBox->findOutputPin(source);
    if (input != nullptr && output != nullptr)
        addConnector(*input, *output);
}

void NodeGraphEditorPanel::itemMoved(NodeItem* item)
{
    NodeItemComponent* component = findComponent(item);
    if (component == nullptr)
        return;
    // An item's position is the centre of its box, not its corner. The wires follow only
    // afterwards, because their ends are read from the moved pins.
    component->setCentre({item->position().x, item->position().y});
    updateConnectorEnds(*component);
    repaintOverview();
}

void NodeGraphEditorPanel::notify(const ChangeEvent& event, void*)
{
    auto lock = ChangeManager::holdLock();
    switch (event.type)
    {
    case ITEM_ADDED:
        // An addition can be reported for a pin as well as for a graph, and isPin tells which cast
        // is right.
        if (event.owner != nullptr && event.owner->isPin)
            // The pin now owns its value item instead of a connection.
            removeConnector(static_cast<NodePin*>(event.owner));
        else if (event.owner == static_cast<NodeItemOwner*>(graph) && event.item != nullptr)
        {
            addItem(event.item);
            // Looked up again since addItem() returns nothing; the wires into the new box can be
            // made only now that it is in the index.
            if (NodeItemComponent* component = findComponent(event.item))
                connectInputs(*component);
            if (!deferToEditEnd())
                updateOverview();
        }
        break;
    case ITEM_DELETE:
        removeItem(event.item);
        if (!deferToEditEnd())
            updateOverview();
        break;
    case CONNECTION_CHANGED:
        if (event.pin != nullptr)
            connectionChanged(event.pin);
        break;
    // The dynamic_cast gives null both for an item without a box and for a box that isn't a
    // NodeComponent, so either is skipped.
    case PINS_CHANGED:
        if (auto* component = dynamic_cast<NodeComponent*>(findComponent(event.item)))
        {
            // Wires and gesture pointers refer to the present pin components, so they are dropped
            // before rebuildPins(). Afterwards both sides are wired anew from what the node system
            // holds, since inputs and outputs may both have changed.
            removeConnectorsOf(*component);
            forgetGestureParts(*component);
            component->rebuildPins();
            connectInputs(*component);
            connectOutputs(*component);
        }
        break;
    case ITEM_NAME_CHANGED:
        if (NodeItemComponent* component = findComponent(event.item))
            component->refreshSize();
        break;
    case ITEM_MOVED:
        itemMoved(event.item);
        break;
    default:
        break;
    }
}

void NodeGraphEditorPanel::forgetGestureParts(const NodeItemComponent& component)
{
    if (pressedItem == &component)
        pressedItem = nullptr;
    // Pins are compared by their owning box, so a gesture that began at another box's pin is left
    // alone.
    if (pendingInputPin != nullptr && pendingInputPin->getOwnerComponent() == &component)
        pendingInputPin = nullptr;
    if (pendingOutputPin != nullptr && pendingOutputPin->getOwnerComponent() == &component)
        pendingOutputPin = nullptr;
}

// Puts the null graph in place of the shown one, so no pointer to a deleted graph stays behind,
// and notes the fact in deletedGraph. The boxes aren't touched here.
void NodeGraphEditorPanel::forgetGraph()
{
    auto lock = ChangeManager::holdLock();
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(graph, this);
    graph = &nullNodeGraph();
    deletedGraph = true;
}

void NodeGraphEditorPanel::selectionChanged(bool)
{
    auto lock = ChangeManager::holdLock();
    syncSelection();
    repaintOverview();
}

void NodeGraphEditorPanel::syncSelection()
{
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return;
    // Entries that become selected move to the end, in the order met: drawn last, hit first.
    std::vector<std::pair<NodeItem*, std::unique_ptr<NodeItemComponent>>> kept, moved;
    for (auto& entry : itemEntries)
    {
        if (entry.first == nullptr)
        {
            kept.push_back(std::move(entry));
            continue;
        }
        NodeItemComponent& component = *entry.second;
        const bool selected = changes->isSelected(entry.first);
        // The box's own highlight is the record of the last state, so only boxes that differ from
        // the ChangeManager's selection are repainted. Selecting A in A, B, C gives B, C, A;
        // deselecting it later leaves that order.
        bool changed = selected != component.isSelected();
        for (PinComponent* pin : component.getPinComponents())
        {
            const bool pinSelected = changes->isPinSelected(pin->getPin());
            if (pinSelected != pin->isHighlighted())
            {
                pin->setHighlighted(pinSelected);
                changed = true;
            }
        }
        if (changed)
        {
            component.setSelected(selected);
            component.repaint();
        }
        (changed && selected ? moved : kept).push_back(std::move(entry));
    }
    itemEntries = std::move(kept);
    for (auto& entry : moved)
        itemEntries.push_back(std::move(entry));
    reindexItems(0);

    std::vector<ConnectorEntry> keptWires, movedWires;
    for (ConnectorEntry& entry : connectorEntries)
    {
        if (entry.connector == nullptr)
        {
            keptWires.push_back(std::move(entry));
            continue;
        }
        // A wire has no selection of its own: it is highlighted when the input pin at its end is
        // selected.
        const bool selected = changes->isPinSelected(entry.input->getPin());
        const bool changed = selected != entry.connector->isHighlighted();
        if (changed)
        {
            entry.connector->setHighlighted(selected);
            entry.input->setHighlighted(selected);
            entry.connector->repaint();
            entry.input->repaint();
        }
        (changed && selected ? movedWires : keptWires).push_back(std::move(entry));
    }
    connectorEntries = std::move(keptWires);
    for (ConnectorEntry& entry : movedWires)
        connectorEntries.push_back(std::move(entry));
    reindexConnectors(0);
}

juce::Rectangle<float> NodeGraphEditorPanel::itemsBox() const
{
    // A graph without items gets a made-up box, so that the zoom and overview scales don't divide
    // by zero.
    if (itemEntries.empty())
        return {0.0f, 0.0f, 100.0f, 100.0f};
    juce::Rectangle<float> box;
    bool first = true;
    for (const auto& entry : itemEntries)
    {
        if (entry.first == nullptr)
            continue;
        const juce::Rectangle<float> area(entry.second->getPosition(), entry.second->getPosition() + entry.second->getSize());
        box = first ? area : box.getUnion(area);
        first = false;
    }
    return box;
}

// The counterpart of the first test in firstShownPart(): the widest row that still fits beside the
// overview square. A panel of 800 by 600 gives 800 - 100 - 60 = 640.
float NodeGraphEditorPanel::rowWidthShownWhole(float width, float height)
{
    return std::max(width - overviewSide(width, height) - 2 * scrollMargin, 0.0f);
}

void NodeGraphEditorPanel::zoomToFit()
{
    auto lock = ChangeManager::holdLock();
    const juce::Rectangle<float> box = itemsBox();
    const float width = float(getWidth());
    const float height = float(getHeight());
    // Shrinks to fit the tighter direction but never enlarges beyond 1.
    zoom = std::min({1.0f, width / box.getWidth(), height / box.getHeight()});
    // Puts the middle of the box in the middle of the panel. For a box from -400 to 1200 in a
    // width of 800 the zoom is 0.5 and the offset (800 - 400) / 2 = 200, so it shows from 0 to
    // 800.
    viewOffset = {(width - (box.getX() + box.getRight()) * zoom) / 2,
                  (height - (box.getY() + box.getBottom()) * zoom) / 2};
    repaint();
}

void NodeGraphEditorPanel::arrangeItems(bool unfoldGraph)
{
    if (unfoldGraph)
        GraphUnfoldLayout::unfold(*graph);
    else
        GraphUnfoldLayout::layoutItems(*graph);
    // Comes after the layout, since the fit is measured on the boxes' new places.
    zoomToFit();
}

// Uses the box's graph coordinates as view pixels, which agree only at zoom 1; showItem()
// therefore sets that zoom first.
void NodeGraphEditorPanel::scrollToShow(juce::Rectangle<float> box)
{
    scrollAxis(box.getX(), box.getRight(), float(getWidth()), viewOffset.x);
    scrollAxis(box.getY(), box.getBottom(), float(getHeight()), viewOffset.y);
}

void NodeGraphEditorPanel::showItem(NodeItem* item)
{
    auto lock = ChangeManager::holdLock();
    NodeItemComponent* component = findComponent(item);
    if (component == nullptr)
        return;
    // Keeps the item's centre where it is on the screen while the zoom goes to 1. For centre 200,
    // zoom 0.5 and offset 100 it shows at 200; the new offset is 0 and it still does. The scroll
    // below then moves the view only as far as needed.
    viewOffset += component->getCentre() * (zoom - 1.0f);
    zoom = 1.0f;
    scrollToShow({component->getPosition(), component->getPosition() + component->getSize()});
    repaint();
}

void NodeGraphEditorPanel::updateOverview()
{
    const float width = float(getWidth());
    const float height = float(getHeight());
    overviewSize = overviewSide(width, height);
    const juce::Rectangle<float> box = itemsBox();
    const float ex = box.getWidth();
    const float ey = box.getHeight();
    // The margin is a twentieth of the side but 3 pixels at most: a side of 100 leaves 94 inside,
    // a side of 40 leaves 36.
    const float inner = std::max(0.9f * overviewSize, overviewSize - 6.0f);
    const float margin = (overviewSize - inner) / 2;
    if (ex > ey)
    {
        // The longer direction fills the inner square and the shorter one is centred. A box of 200
        // by 100 at the origin with 94 inside has scale 0.47 and spans 23.5 to 70.5 vertically,
        // before the margin is added.
        overviewScale = inner / ex;
        overviewOffset = {-box.getX() * overviewScale, ((ex - ey) / 2 - box.getY()) * overviewScale};
    }
    else
    {
        overviewScale = inner / ey;
        overviewOffset = {((ey - ex) / 2 - box.getX()) * overviewScale, -box.getY() * overviewScale};
    }
    overviewOffset += juce::Point<float>(margin, margin);
    // Until the first resized() has run there is no size to scroll in, hence the test for an area
    // above zero.
    if (needsFirstScroll && width * height > 0)
        scrollToShow(firstShownPart(box, overviewSize, width, height));
    repaintOverview();
}

void NodeGraphEditorPanel::repaintOverview()
{
    const int side = int(std::ceil(overviewSize));
    repaintArea({0, 0, side, side});
}

// Only on the message thread and outside an edit is the repaint limited to the area; otherwise the
// whole panel is repainted later.
void NodeGraphEditorPanel::repaintArea(juce::Rectangle<int> area)
{
    if (deferToEditEnd())
        repaintAtEditEnd = true;
    else if (onMessageThread())
        repaint(area);
    else
        repaintFromAnyThread();
}

void NodeGraphEditorPanel::repaintFromAnyThread()
{
    if (deferToEditEnd())
    {
        repaintAtEditEnd = true;
        return;
    }
    if (onMessageThread())
    {
        repaint();
        return;
    }
    // The exchange lets just one repaint message wait at a time, however many changes come in from
    // other threads. Without a message manager the test ends early and the flag stays unset.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || repaintPosted.exchange(true))
        return;
    // The panel may be deleted before the message runs; the SafePointer is then null and nothing
    // happens.
    juce::MessageManager::callAsync([panel = juce::Component::SafePointer<NodeGraphEditorPanel>(this)] {
        if (panel != nullptr)
        {
            // Cleared before the repaint, so that a change arriving from now on can post a message
            // again.
            panel->repaintPosted = false;
            panel->repaint();
        }
    });
}

void NodeGraphEditorPanel::resized()
{
    auto lock = ChangeManager::holdLock();
    // May do the first scroll, which is why the flag is cleared only after it. Later resizes leave
    // the user's view where it is.
    updateOverview();
    needsFirstScroll = false;
}

bool NodeGraphEditorPanel::scrollWheelZooms(const juce::ModifierKeys& mods) const
{
    // Zooming is the default when there is no preferences node. With action 1 the plain wheel
    // zooms and Ctrl scrolls; with any other value it is the reverse.
    int action = 1;
    if (Node* preferences = localPreferencesNode())
        action = preferences->attributes().valueById(A_NODE_GRAPH_EDITOR_SCROLL_ACTION).getInt();
    // Command is Ctrl here: it selects the other action.
    return (action == 1) != mods.isCommandDown();
}

void NodeGraphEditorPanel::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled())
        return;
    auto lock = ChangeManager::holdLock();
    if (scrollWheelZooms(event.mods))
    {
        juce::Point<float> anchor = event.position;
        // The overview square hides the graph beneath it, so over the square the middle of the
        // panel stays fixed instead of the pointer.
        if (anchor.x < overviewSize && anchor.y < overviewSize)
            anchor = {float(getWidth()) / 2, float(getHeight()) / 2};
        // With an exponential, equal turns up and down cancel out. A delta of 0.25 gives a factor
        // of about 1.13.
        float f = std::exp(0.5f * wheel.deltaY);
        // The limits are applied to the factor and not to the zoom, so that offset and zoom change
        // by the same amount. At zoom 0.9 a factor of 1.2 is cut to 1 / 0.9 and ends at exactly 1.
        if (f * zoom < minimumZoom)
            f = minimumZoom / zoom;
        if (f * zoom > 1.0f)
            f = 1.0f / zoom;
        // Keeps the graph point under the anchor in place. With anchor 400, offset 100, zoom 1 and
        // factor 0.5 the offset becomes 250: the point was (400 - 100) / 1 = 300 and is now (400 -
        // 250) / 0.5 = 300.
        viewOffset = anchor - (anchor - viewOffset) * f;
        zoom *= f;
    }
    else
        viewOffset += juce::Point<float>(wheel.deltaX, wheel.deltaY) * scrollStep;
    repaint();
}

// Returns false for keys it doesn't use, so that others can have them. The delete key counts as
// used even when no action is set.
bool NodeGraphEditorPanel::keyPressed(const juce::KeyPress& key)
{
    if (!isEnabled())
        return false;
    // The toolkit gives the keypad's delete key as the forward delete key here.
    if (key.getKeyCode() != juce::KeyPress::deleteKey && key.getKeyCode() != juce::KeyPress::numberPadDelete)
        return false;
    // Runs a copy, so the function stays alive to its end even if the action is replaced
    // meanwhile.
    if (const std::function<void()> action = deleteAction())
        action();
    return true;
}

juce::String NodeGraphEditorPanel::getTooltip()
{
    auto lock = ChangeManager::holdLock();
    const juce::Point<float> at = viewToGraph(getMouseXYRelative().toFloat());
    for (const auto& entry : itemEntries)
        if (PinComponent* pin = entry.second->findPinAt(at))
            return pin->getTooltip();
    return {};
}

void NodeGraphEditorPanel::paint(juce::Graphics& g)
{
    auto lock = ChangeManager::holdLock();
    // The order sets what covers what: boxes, wires, the wire being drawn, previews, lasso and
    // cutter, and the overview on top of everything.
    for (const auto& entry : itemEntries)
        entry.second->paint(g);
    // During an edit the list may still hold emptied wire entries, which have no connector to
    // paint.
    for (const ConnectorEntry& entry : connectorEntries)
        if (entry.connector != nullptr)
            entry.connector->paint(g);
    if (ownedPendingConnector != nullptr)
        ownedPendingConnector->paint(g);
    for (ConnectorComponent* preview : previewConnectors)
        preview->paint(g);
    if (lasso->isActive())
        lasso->paint(g);
    if (cutter->isActive())
        cutter->paint(g);
    paintOverview(g);
}

void NodeGraphEditorPanel::paintOverview(juce::Graphics& g)
{
    const int side = int(overviewSize);
    // Saves the work when the region to repaint doesn't touch the square.
    if (!g.clipRegionIntersects({0, 0, side, side}))
        return;
    juce::Graphics::ScopedSaveState saved(g);
    // Also confines the fillAll() below, which would otherwise paint over the whole panel.
    g.reduceClipRegion(0, 0, side, side);
    const AppLookAndFeel& look = AppLookAndFeel::get();
    g.fillAll(look.panelColour);
    for (const auto& entry : itemEntries)
    {
        if (entry.first == nullptr)
            continue;
        const NodeItemComponent& component = *entry.second;
        const juce::Point<float> size = component.getSize() * overviewScale;
        // Built around the centre, with the same scale and offset that updateOverview() worked out
        // from all boxes.
        const juce::Rectangle<float> area(component.getCentre() * overviewScale + overviewOffset - size / 2,
                                          component.getCentre() * overviewScale + overviewOffset + size / 2);
        const juce::Colour colour(entry.first->colour());
        g.setColour(colour);
        g.fillRect(area);
        // An opaque item's outline in its own colour lies on its fill and changes no pixel.
        if (component.isSelected() || !colour.isOpaque())
        {
            g.setColour(component.isSelected() ? juce::Colours::white : colour);
            g.drawRect(area, 1.0f);
        }
    }
    const float s = float(side);
    // Takes the panel's corners back to graph coordinates and from there into the overview. With
    // offset 100, zoom 0.5, overview scale 0.05 and overview offset 3, the left edge is 3 - 10 =
    // -7, which the clamp moves to 1.
    const juce::Rectangle<float> visible =
        clampedToSquare(overviewOffset.x - viewOffset.x / zoom * overviewScale,
                        overviewOffset.y - viewOffset.y / zoom * overviewScale,
                        (float(getWidth()) - viewOffset.x) / zoom * overviewScale + overviewOffset.x,
                        (float(getHeight()) - viewOffset.y) / zoom * overviewScale + overviewOffset.y, s);
    // Alpha 0x19 is 25 of 255, about a tenth, so the items stay visible through the fill.
    g.setColour(look.accentColour.withAlpha(juce::uint8(0x19)));
    g.fillRect(visible);
    g.setColour(look.accentColour.brighter(0.4f));
    g.drawRect(visible, 1.0f);
    // The frame is drawn last, on the outermost pixel that the clamped visible area leaves free.
    g.setColour(juce::Colours::black);
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, s, s), 1.0f);
}

// Dims the finished picture while the panel is disabled, the same state in which the wheel and key
// handlers do nothing.
void NodeGraphEditorPanel::paintOverChildren(juce::Graphics& g)
{
    if (isEnabled())
        return;
    g.setColour(AppLookAndFeel::get().panelColour.darker(0.4f).withAlpha(0.8f));
    g.fillAll();
}
