#pragma once
// The row data behind one entry of the node inspector: what the entry stands for (a node, a
// graph, or a pin with nothing behind it), its header texts, colour and icon, its type selector
// and what a choice there does, its value editor, its child pins, and the node system's events
// that make the entry refresh. It draws nothing; its entry component owns it through a counted
// reference.
//
// Notifications arrive synchronously while the node system changes, and the entry a reaction
// calls may delete this row data with itself: nothing is touched after a call into the entry.
// A notification off the message thread (a client thread editing the scene) changes no component
// there: it asks the inspector to rebuild on the message thread.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"
#include "nodes/NodeTypes.h"
#include "nodes/RefCounter.h"
#include "ui/MiniIconButton.h"

class Node;
class NodeItem;
class NodePin;
class NodeStackItemComponent;
class MessageThreadPost;

class NodeStackData : public RefCounter, public NodeItemObserver
{
public:
    // Ids of the type selector beside the creators' 100 + creator index.
    enum TypeSelectorId : int
    {
        DISCONNECT_ID = 96,
        DEFAULT_SETTING_ID = 97,
        DELETE_ITEM_ID = 98,
        CURRENT_TYPE_ID = 99,
        FIRST_CREATOR_ID = 100,
    };

    // An NsNodeData, NsGraphData or NsPinData for what the pin leads to, or for the item when no
    // pin is given (the node system's null node for neither).
    static RefPtr<NodeStackData> create(NodeStackItemComponent* owner, NodePin* pin, NodeItem* item, int level);
    // The node a pin reads from directly (owned or connected; a linker stays a linker), or null.
    static Node* directInput(const NodePin& pin);
    // Fills the selector with the creators that fit the pin type and selects the current type
    // (an extra entry with CURRENT_TYPE_ID when no creator matches it).
    static void fillTypeComboBox(NodePinType pinType, NodeType nodeType, NodeGraphType graphType,
                                 juce::ComboBox& box);

    ~NodeStackData() override;

    const juce::String& itemName() const { return itemNameText; }
    const juce::String& title() const { return titleText; }
    const juce::String& groupName() const { return groupNameText; }
    const juce::String& description() const { return descriptionText; }
    int iconId() const { return icon; }
    bool isOwnedByPin() const { return ownedByPin; }
    juce::Colour colour() const { return tabColour; }
    int level() const { return entryLevel; }

    // The observer's call: reacts through handleChange on the message thread, or asks for a
    // rebuild there.
    void notify(const ChangeEvent& event, void* userData) final;

    virtual std::unique_ptr<juce::ComboBox> createTypeComboBox() = 0;
    // Carries out a choice of the type selector inside one undo transaction; false when nothing
    // was done.
    virtual bool typeSelected(int itemId) = 0;
    virtual std::unique_ptr<juce::Component> createEditor() { return nullptr; }
    // The one-line editor of a collapsed entry.
    virtual std::unique_ptr<juce::Component> createCompactEditor() { return nullptr; }
    virtual std::unique_ptr<MiniIconButton> createHeaderButton() { return nullptr; }
    virtual void headerButtonClicked() {}
    virtual juce::String headerButtonTooltip() const { return {}; }
    virtual std::vector<NodePin*> childPins() const { return {}; }
    virtual bool isExpandable() const { return true; }
    virtual bool hasPreview() const { return false; }
    virtual void rename(const char* utf8Name) = 0;
    virtual void updateTexts() = 0;
    // The node or graph shown, or null (a pin with nothing behind it).
    virtual NodeItem* item() const = 0;
    virtual NodePin* pin() const = 0;

protected:
    NodeStackData(NodeStackItemComponent* owner, int level, int iconId, bool ownedByPin, juce::Colour colour);

    // The reaction to an event on the message thread.
    virtual void handleChange(const ChangeEvent& event) = 0;

    void observe(NodeItem* item, int eventMask);
    // The selector of a row that shows an item: the creators of the item's output type, then,
    // under a pin, "Disconnect" or, when the pin owns the item, its delete entry.
    std::unique_ptr<juce::ComboBox> createItemTypeComboBox(const char* name, NodePinType outType, NodeType nodeType,
                                                          NodeGraphType graphType, const char* deleteText) const;
    // The choices of such a selector: disconnect the pin, delete the item it owns, or replace the
    // item by the creator's; inside one undo transaction.
    bool itemTypeSelected(int itemId, NodeItem& shown);
    // The texts of an entry that stands for a pin (title, group and description from its info).
    void setPinTexts(const NodePin& pin);
    // The texts of a row that shows the item, under its pin or on its own: a static pin that
    // owns the item names it itself.
    void setItemTexts(const NodeItem& shown);

    // The entry's reactions; each may delete this row data with the entry.
    void refreshOwner();
    void rebuildOwnerChildren(NodePin* pin);
    void refreshOwnerTexts();
    void repaintOwnerIcon();

    juce::String itemNameText;
    juce::String titleText;
    juce::String groupNameText;
    juce::String descriptionText;

private:
    NodeStackItemComponent* owner;
    std::shared_ptr<MessageThreadPost> updates;
    int entryLevel;
    int icon;
    bool ownedByPin;
    juce::Colour tabColour;
};
