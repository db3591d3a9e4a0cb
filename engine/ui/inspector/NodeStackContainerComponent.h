#pragma once
// The node inspector's stack: it follows the change manager's selection, decides what the
// inspector shows and owns the root entry, whose nested entries form the rest of the stack. A
// selection that still holds what is shown leaves the stack untouched (entries, their expansion
// and the scroll position).
//
// Selection changes and the row data's events that arrive off the message thread (a client
// thread editing the scene) are carried out on the message thread: the stack is built again
// there, and until then it takes no input.

#include <atomic>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"

class MessageThreadPost;
class NodeItem;
class NodePin;
class NodeStackItemComponent;

class NodeStackContainerComponent : public juce::Component,
                                    public SelectionObserver,
                                    public NodeItemObserver,
                                    private juce::AsyncUpdater
{
public:
    // Requests from other threads.
    enum Update : int
    {
        STRUCTURE_CHANGED = 1,
        SELECTION_CHANGED = 2,
    };
    // Past this many child pins no pin entry opens by itself.
    static constexpr int maxAutoExpandedChildren = 100;

    NodeStackContainerComponent();
    ~NodeStackContainerComponent() override;

    void resized() override;
    void selectionChanged(bool flag) override;
    // Watches the shown item (or the shown pin's node) for its deletion on another thread.
    void notify(const ChangeEvent& event, void* userData) override;

    // Builds the stack for the item or pin.
    void show(NodeItem* item, NodePin* pin);
    // Builds the stack again for what it shows; a shown item being deleted empties it.
    void rebuild();
    void collapseAll();
    void expandAll();

    NodeStackItemComponent* rootEntry() const { return root.get(); }
    NodeItem* shownItem() const { return item; }
    NodePin* shownPin() const { return pin; }
    std::shared_ptr<MessageThreadPost> updatePost() const { return updates; }
    // False while an edit of another thread waits to be carried out here.
    bool acceptsInput() const;
    // Keeps an entry taken out of the stack until the running call has returned.
    void retire(std::unique_ptr<NodeStackItemComponent> entry);

private:
    NodeItem* item = nullptr;
    NodePin* pin = nullptr;
    std::unique_ptr<NodeStackItemComponent> root;
    std::vector<std::unique_ptr<NodeStackItemComponent>> retired;
    std::shared_ptr<MessageThreadPost> updates;
    // Set when the shown item went away on another thread: it must not be asked about again.
    std::atomic<bool> shownDeleted{false};

    void handleAsyncUpdate() override;
    void dropRoot();
    void clear();
    void watchShown();
    void applyUpdates(int requests);
    bool showsSomethingSelected() const;
};
