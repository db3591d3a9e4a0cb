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
// The graph editor's own menus are built here too: the empty-canvas menu (the node creation
// entries of the type registry's categories, "Import…", "Paste") and the item menu (the shared
// entries, "Group items", "Ungroup").

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/ApiRecords.h"

class NodeGraph;
class NodeItem;
class NodePin;
struct ItemCategory;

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
    ITEM_MENU_GROUP = 11,
    ITEM_MENU_UNGROUP = 12,
    // The node creation entries: 100 + the creator's index.
    ITEM_MENU_FIRST_CREATOR = 100,
};

// The empty-canvas menu's own ids (2 is "Paste" there; the two menus never meet).
enum PanelMenuId : int
{
    PANEL_MENU_IMPORT = 1,
    PANEL_MENU_PASTE = 2,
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
    // The graph editor's menus and drops need these too; by default they do nothing, for the
    // views that use the shared entries only.
    // Whether the clipboard holds anything at all.
    virtual bool clipboardHasContent() const { return false; }
    // The editing commands of the graph editor's menus, on the change manager's selection.
    virtual void copySelectedItems() {}
    virtual void deleteSelectedItems() {}
    virtual void pasteInto(NodeGraph*, Zizuza::Vec2<float>) {}
    virtual void groupSelectedItems(NodeGraph*) {}
    virtual void ungroupGraph(NodeGraph*) {}
    // Asks for a scene, material or package file and imports it into the graph at the position.
    virtual void importWithFileChooser(NodeGraph*, Zizuza::Vec2<float>) {}
    // Imports a scene, material or package file into the graph at the position.
    virtual void importFileInto(const juce::String&, NodeGraph*, Zizuza::Vec2<float>) {}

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

// Fills the menu from one category: its sub-categories (as sub-menus) and then its entries, each
// in byte order of the names.
void buildCreateNodeMenu(juce::PopupMenu& menu, const ItemCategory& category);
// The graph editor's menus: on empty canvas, and on an item (a graph offers "Ungroup" when it is
// inspectable and not scripted).
void buildPanelMenu(juce::PopupMenu& menu);
void buildItemMenu(juce::PopupMenu& menu, NodeItem* item);
