/*
 * Ties an editor to one node item. Value events lead to itemChanged, directly on the message
 * thread or through a posted request from another one. The item's deletion only sets a flag, which
 * holds back posted reloads and the storing of input. Closing stores leftover input if that is
 * still allowed, then ends both the posts and the observation.
 */
#include "ui/inspector/ItemEditorComponent.h"

#include "nodes/ChangeManager.h"
#include "nodes/NodeItem.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"
#include "ui/inspector/MessageThreadPost.h"

ItemEditorComponent::ItemEditorComponent(NodeItem* observed)
    : shownItem(observed), reloads(MessageThreadPost::create([this](int) {
          if (!itemDeleted)
              itemChanged(ChangeEvent{});
      }))
{
    // The deletion is watched too: nothing is stored into an item that has gone.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(observed, this, ITEM_VALUE_CHANGED | ITEM_DELETE, nullptr);
    setInterceptsMouseClicks(false, true);
}

// Leftover input cannot be stored from here: the derived part is already destroyed, so
// storeLeftInput would resolve to the empty base version.
ItemEditorComponent::~ItemEditorComponent()
{
    reloads->detach();
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

void ItemEditorComponent::notify(const ChangeEvent& event, void*)
{
    if (event.type == ITEM_DELETE)
    {
        if (event.item == shownItem)
            itemDeleted = true;
        return;
    }
    // A posted reload hands over a default ChangeEvent, so itemChanged cannot count on the event's
    // details.
    if (MessageThreadPost::onMessageThread())
        itemChanged(event);
    else
        reloads->request(1);
}

void ItemEditorComponent::closeEditing()
{
    if (closed)
        return;
    // Asked before closed is set, because mayStoreLeftInput answers false from then on.
    const bool store = mayStoreLeftInput();
    // From here on the editor hears of no deletion, so it stores nothing more.
    closed = true;
    if (store)
        storeLeftInput();
    reloads->detach();
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

bool ItemEditorComponent::mayStoreLeftInput() const
{
    if (shownItem == nullptr || itemDeleted || closed)
        return false;
    const UndoMode undo = UndoManager::mode();
    if (undo == UNDO_UNDOING || undo == UNDO_REDOING)
        return false;
    // The walk starts at the item itself and climbs its owners, so a destroyed owner blocks the
    // store even when the item is not marked.
    for (const NodeItem* part = shownItem; part != nullptr; part = part->ownerItem())
        if (part->isDestroyed())
            return false;
    return true;
}

bool ItemEditorComponent::isPopupClick(const juce::MouseEvent& event)
{
    return event.mods.isRightButtonDown() || event.mods.isCtrlDown();
}

void ItemEditorComponent::passClickToRow(const juce::MouseEvent& event)
{
    if (juce::Component* row = getParentComponent())
        row->mouseDown(event.getEventRelativeTo(row));
}

NodeItem& ItemEditorComponent::item() const
{
    return shownItem != nullptr ? *shownItem : nullItem();
}
