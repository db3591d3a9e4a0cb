#pragma once
// The base of every value editor of the node inspector: bound to one node item, it shows the
// item's values in child controls and reloads them whenever the item's value changes, whoever
// changed it. Edits follow one protocol: open an undo transaction, record the old values, write,
// evaluate the item with the flush, close the transaction; the item's value event then reloads
// every editor of the item, and a reload sets the controls without notification, so it never
// writes again.
//
// A value event off the message thread posts the reload there. Clicks on the editor's own
// background fall through to its entry; its controls take theirs.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"

class MessageThreadPost;
class NodeItem;

class ItemSubComponent : public juce::Component, public NodeItemObserver
{
public:
    // A null item stands for the node system's null item.
    explicit ItemSubComponent(NodeItem* item);
    ~ItemSubComponent() override;

    // The default sizes the editor to its preferred height.
    virtual void setWidth(int width);
    virtual bool hasLogarithmicToggle() const { return false; }
    virtual bool isLogarithmic() const { return false; }
    virtual void toggleLogarithmic() {}
    void notify(const ChangeEvent& event, void* userData) override;
    virtual int getPreferredHeight() const = 0;
    // Re-reads the item's values into the controls without their notifications.
    virtual void itemChanged(const ChangeEvent& event) = 0;

    // A label named "Lbl" that lets clicks through; owned by the caller.
    static std::unique_ptr<juce::Label> createLabel(const juce::String& text, juce::Justification justification);

protected:
    NodeItem& item() const;

private:
    NodeItem* shownItem;
    std::shared_ptr<MessageThreadPost> reloads;
};
