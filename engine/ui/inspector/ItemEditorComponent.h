#pragma once
// What every editor of an inspector row shares, the value editors of open rows and the one-line
// editors of closed ones: it is bound to one node item and reloads its controls whenever the
// item's value changes, whoever changed it. A value event off the message thread posts the
// reload there.
//
// An editor may hold input it has not stored yet (text typed without Return). Its row stores it
// when it closes, while the item surely lives: never for an item that is being deleted (or
// belongs to one) or has gone, and never while an undo or redo is being carried out.

#include <atomic>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"

class MessageThreadPost;
class NodeItem;

class ItemEditorComponent : public juce::Component, public NodeItemObserver
{
public:
    ~ItemEditorComponent() override;

    void notify(const ChangeEvent& event, void* userData) final;
    // Re-reads the item's values into the controls without their notifications.
    virtual void itemChanged(const ChangeEvent& event) = 0;

    // A popup-menu click: the right button, or any button with Ctrl held. Editors that take
    // clicks hand these to their row, whose menu they open.
    static bool isPopupClick(const juce::MouseEvent& event);
    void passClickToRow(const juce::MouseEvent& event);

    // The row closes (it leaves the stack, or goes): input the editor holds is stored, and the
    // editor stops observing. Only the first call acts; an editor that holds input calls it from
    // its destructor too.
    void closeEditing();

protected:
    // A null item stands for the node system's null item.
    explicit ItemEditorComponent(NodeItem* item);

    NodeItem& item() const;
    // Whether input the user left behind may be stored now: the editor still observes its item,
    // which lives and is not being deleted, nor anything it belongs to, and no undo or redo is
    // being carried out.
    bool mayStoreLeftInput() const;
    // Stores what closeEditing finds held; called only when mayStoreLeftInput.
    virtual void storeLeftInput() {}

private:
    NodeItem* shownItem;
    std::shared_ptr<MessageThreadPost> reloads;
    // Set on whichever thread deletes the item, before it goes.
    std::atomic<bool> itemDeleted{false};
    bool closed = false;
};
