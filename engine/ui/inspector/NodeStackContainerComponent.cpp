/*
 * Turns the current selection into one root entry and keeps the component as high as that entry. A
 * new stack is built by show(), which drops the old root, moves the deletion watch and creates the
 * next root; clear() leaves nothing shown. Calls from other threads only leave a request, which
 * applyUpdates() carries out on the message thread. Entries handed to retire() wait in a list for
 * an asynchronous update.
 */
#include "ui/inspector/NodeStackContainerComponent.h"

#include <algorithm>
#include <vector>

#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "ui/inspector/MessageThreadPost.h"
#include "ui/inspector/NodeStackItemComponent.h"

namespace nodeStackContainerDetail
{
// The entry's child count as the auto-expansion counts it: a node's pins, a graph's inputs.
size_t entryChildCount(const NodeItem& item)
{
    if (item.isNode())
        return static_cast<const Node&>(item).pinCount();
    // Whatever is not a node is cast to a graph, so the item has to be one of the two.
    return static_cast<const NodeGraph&>(item).inputLinkers().size();
}

// What the shown item's (or pin's) deletion is seen by.
NodeItem* watchedForDeletion(NodeItem* item, NodePin* pin)
{
    // The item wins; with a pin alone its node is watched, because deletions are observed on
    // items.
    return item != nullptr ? item : pin != nullptr ? pin->node() : nullptr;
}
} // namespace nodeStackContainerDetail

using namespace nodeStackContainerDetail;

NodeStackContainerComponent::NodeStackContainerComponent()
    : updates(MessageThreadPost::create([this](int requests) { applyUpdates(requests); }))
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->addSelectionObserver(this);
    // Something may have been selected before this component existed, so the selection is read
    // once now.
    selectionChanged(false);
}

NodeStackContainerComponent::~NodeStackContainerComponent()
{
    // Others can hold the post through updatePost(), so its link to this object is cut before the
    // members go.
    updates->detach();
    if (ChangeManager* changes = ChangeManager::instance())
    {
        changes->removeSelectionObserver(this);
        changes->stopObserving(this);
    }
    cancelPendingUpdate();
    item = nullptr;
    pin = nullptr;
    root.reset();
    retired.clear();
}

void NodeStackContainerComponent::retire(std::unique_ptr<NodeStackItemComponent> entry)
{
    // The entry leaves the screen at once, but the object lives until handleAsyncUpdate(). Several
    // entries retired in one call share a single update.
    removeChildComponent(entry.get());
    retired.push_back(std::move(entry));
    triggerAsyncUpdate();
}

void NodeStackContainerComponent::handleAsyncUpdate()
{
    retired.clear();
}

void NodeStackContainerComponent::dropRoot()
{
    NodeStackItemComponent::discard(std::move(root), this);
}

bool NodeStackContainerComponent::acceptsInput() const
{
    return !updates->pending();
}

void NodeStackContainerComponent::resized()
{
    if (root != nullptr)
    {
        // The root gets its width before its height is read. The setSize() below re-enters this
        // method when the height changes, and stops there once the size stays the same.
        root->setWidth(getWidth());
        setSize(getWidth(), root->getHeight());
    }
    else
        setSize(getWidth(), 0);
}

bool NodeStackContainerComponent::showsSomethingSelected() const
{
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr)
        return false;
    return (item != nullptr && changes->isSelected(item)) || (pin != nullptr && changes->isPinSelected(pin));
}

void NodeStackContainerComponent::selectionChanged(bool)
{
    if (!MessageThreadPost::onMessageThread())
    {
        // The selection is read when the request is carried out, not here, so the stack follows
        // its latest state.
        updates->request(SELECTION_CHANGED);
        return;
    }
    ChangeManager* changes = ChangeManager::instance();
    if (changes == nullptr || showsSomethingSelected())
        return;
    if (changes->selectedItemCount() == 0 && changes->selectedPinCount() == 0)
    {
        clear();
        return;
    }
    std::vector<NodeItem*> items;
    std::vector<NodePin*> pins;
    changes->selectedItems(items);
    changes->selectedPins(pins);
    if (items.empty())
    {
        // The two counts were not both zero, so without items there is at least one pin for
        // front().
        show(nullptr, pins.front());
        return;
    }
    NodeItem* first = items.front();
    // Leaving here keeps graphs away from the cast to Node below.
    if (first->isGraph() || first->isOutputLinker())
    {
        show(first, nullptr);
        return;
    }
    // A node selected with exactly one pin it feeds shows that pin's entry.
    NodePin* fed = nullptr;
    // With pins A and B selected, a node feeding A and C counts 1 and A is shown; a node feeding A
    // and B counts 2 and is shown itself.
    int fedCount = 0;
    for (NodePin* destination : static_cast<Node*>(first)->destinations())
        if (std::find(pins.begin(), pins.end(), destination) != pins.end())
        {
            fed = destination;
            ++fedCount;
        }
    if (fedCount == 1)
        show(nullptr, fed);
    else
        show(first, nullptr);
}

void NodeStackContainerComponent::clear()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    item = nullptr;
    pin = nullptr;
    shownDeleted = false;
    dropRoot();
    // Without a root this sets the height to 0, so nothing is left to scroll.
    resized();
}

void NodeStackContainerComponent::watchShown()
{
    NodeItem* watched = watchedForDeletion(item, pin);
    ChangeManager* changes = ChangeManager::instance();
    if (watched != nullptr && changes != nullptr)
        changes->observe(watched, this, ITEM_DELETE, nullptr);
}

void NodeStackContainerComponent::show(NodeItem* shownItem, NodePin* shownPin)
{
    dropRoot();
    // Without this, the deletion of the item shown before would still set shownDeleted.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    shownDeleted = false;
    // An item with 100 children gets depth 1, one with 101 gets 0; a pin shown without an item
    // gets 1.
    const int depth = shownItem != nullptr && entryChildCount(*shownItem) > size_t(maxAutoExpandedChildren) ? 0 : 1;
    item = shownItem;
    pin = shownPin;
    watchShown();
    root = std::make_unique<NodeStackItemComponent>(this, nullptr, shownItem, shownPin, 0, depth);
    addAndMakeVisible(*root);
    // A stack without width yet is laid out once it gets one.
    if (getWidth() > 0)
        root->layout(getWidth());
    resized();
}

void NodeStackContainerComponent::rebuild()
{
    if (item == nullptr && pin == nullptr)
        return;
    // An item that is being deleted is not shown again; the selection's change empties the
    // stack or shows what else is selected.
    NodeItem* watched = watchedForDeletion(item, pin);
    if (shownDeleted || (watched != nullptr && watched->isDestroyed()))
    {
        clear();
        return;
    }
    show(item, pin);
}

void NodeStackContainerComponent::collapseAll()
{
    if (root != nullptr)
        root->collapseAll();
}

void NodeStackContainerComponent::expandAll()
{
    if (root != nullptr)
        root->expandAll();
}

void NodeStackContainerComponent::notify(const ChangeEvent& event, void*)
{
    // On the message thread the root's row data answers the deletion itself.
    if (event.type == ITEM_DELETE && !MessageThreadPost::onMessageThread())
    {
        // Set before the request, so that the message thread already finds the flag when it
        // carries the request out.
        shownDeleted = true;
        updates->request(STRUCTURE_CHANGED);
    }
}

void NodeStackContainerComponent::applyUpdates(int requests)
{
    if (shownDeleted)
    {
        // The pointers name a deleted item: nothing is asked of them.
        clear();
        // Nothing is shown any more, so this reads the selection afresh and can show what else is
        // selected.
        selectionChanged(false);
        return;
    }
    // A structure change rebuilds only while the shown item or pin is still selected. In the other
    // cases the selection decides, and it leaves a stack alone that still shows something
    // selected.
    if ((requests & STRUCTURE_CHANGED) != 0 && showsSomethingSelected())
        rebuild();
    else
        selectionChanged(false);
}
