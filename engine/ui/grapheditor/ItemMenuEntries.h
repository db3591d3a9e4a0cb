#pragma once
// The item and pin entries that the graph editor's item menu shares with the node inspector's
// entries and the outliner's rows, and the commands behind them. The ids are one vocabulary for
// all three views: 2 "Save…" (never enabled), 3 "Cut", 4 "Copy", 5 "Paste", 6 "Delete",
// 7 "Create Node"; 8 to 10 are the views' own "Show in" entries, which reveal an item in another
// view.
//
// What the commands reach above this layer (the application's clipboard and its views) the
// application registers at start; without it, "Paste" stays disabled and the clipboard and
// "Show in" commands do nothing.
//
// This file holds what the node inspector needs of the shared menus; the graph editor's own menus
// (the empty-canvas menu with its node creation entries, grouping) are to join it.

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class NodeGraph;
class NodeItem;
class NodePin;

enum ItemMenuId : int
{
    ITEM_MENU_SAVE = 2,
    ITEM_MENU_CUT = 3,
    ITEM_MENU_COPY = 4,
    ITEM_MENU_PASTE = 5,
    ITEM_MENU_DELETE = 6,
    ITEM_MENU_CREATE_NODE = 7,
    ITEM_MENU_SHOW_IN_OUTLINER = 8,
    ITEM_MENU_SHOW_IN_LUA_API_BROWSER = 9,
    ITEM_MENU_SHOW_IN_GRAPH_EDITOR = 10,
};

// The application's side of the shared menus.
class ItemMenuServices
{
public:
    // Whether a pin could take the clipboard's contents (one item).
    virtual bool canPaste() const = 0;
    // The clipboard's copies, or null.
    virtual NodeGraph* clipboardGraph() const = 0;
    virtual void copyToClipboard(const std::vector<NodeItem*>& items) = 0;
    virtual void showInOutliner(NodeItem* item, NodePin* pin) = 0;
    virtual void showInGraphEditor(NodeItem* item, NodePin* pin) = 0;
    virtual void showInLuaApiBrowser(NodeItem* item) = 0;

protected:
    ~ItemMenuServices() = default;
};

// Not owned; null removes them.
void setItemMenuServices(ItemMenuServices* services);
ItemMenuServices* itemMenuServices();

// "Save…" (disabled), a separator, "Cut", "Copy", "Paste", a separator, "Delete".
void addItemMenuEntries(juce::PopupMenu& menu);
// "Create Node" (enabled when the pin's info names a default node type), a separator, "Paste".
void addPinMenuEntries(juce::PopupMenu& menu, NodePin* pin);
// Carries out ids 2 to 7 for the item or pin (either may be null) and returns true; false for
// any other id, which is left to the caller. Delete and paste are one undo step each.
bool performItemMenuEntry(int id, NodeItem* item, NodePin* pin);
// The "Show in" ids 8 to 10: reveals the item, or the pin when there is no item, in the view;
// false for any other id.
bool performShowInEntry(int id, NodeItem* item, NodePin* pin);
