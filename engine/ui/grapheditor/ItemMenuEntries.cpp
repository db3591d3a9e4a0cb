/*
 * Builds the context menus of the graph editor and the entries it shares with other views, and
 * carries out the chosen ids. The add and build functions only fill a menu; the caller shows it
 * and hands the chosen id to the perform functions, which return false for an id that is not
 * theirs. Clipboard and view commands go through one registered services pointer, which may be
 * null and is tested before each use. Changes to the graph are bracketed by undo transactions.
 */
#include "ui/grapheditor/ItemMenuEntries.h"

#include "base/IconSet.h"
#include "base/Log.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"

namespace itemMenuEntriesDetail
{
// Returns a reference to the pointer itself, so that setItemMenuServices() can assign through it.
// It is null until services are registered.
ItemMenuServices*& registeredServices()
{
    static ItemMenuServices* services = nullptr;
    return services;
}

bool canPaste()
{
    ItemMenuServices* services = registeredServices();
    return services != nullptr && services->canPaste();
}

void copyItem(NodeItem* item)
{
    // A null item is replaced by the shared null object, so the list handed over holds no null
    // pointer.
    if (ItemMenuServices* services = registeredServices())
        services->copyToClipboard({item != nullptr ? item : &nullItem()});
}

// The deletion is recorded before the item goes, so one undo brings it back.
void deleteItem(NodeItem* item)
{
    UndoManager::beginTransaction(0);
    UndoManager::recordItemDeleted(item, 0);
    UndoManager::endTransaction(0);
    // A null item is reported and nothing is destroyed.
    if (item == nullptr)
    {
        reportCantDestroyNullHandle();
        return;
    }
    if (NodeItemOwner* owner = item->owner())
        owner->destroyItem(item, true);
}

// Weaker than canPaste(): any contents will do, since the canvas can take several items where a
// pin takes one.
bool clipboardHasContent()
{
    ItemMenuServices* services = registeredServices();
    return services != nullptr && services->clipboardHasContent();
}

juce::Image creatorIcon(int32_t iconId)
{
    // The set logs an id outside it and answers its blank image.
    if (const IconSet* icons = IconSet::instance())
        return icons->icon(iconId);
    // Without an icon set the range is checked here, so an id outside 0 to iconCount - 1 is still
    // logged. The image returned is then invalid, which the menu builder tests for.
    if (iconId < 0 || iconId >= IconSet::iconCount)
        reportError("Unknown icon ID %d", int(iconId));
    return {};
}

void pasteInto(NodePin& pin)
{
    ItemMenuServices* services = registeredServices();
    NodeGraph* clipboard = services != nullptr ? services->clipboardGraph() : nullptr;
    // A pin takes exactly one item, so an empty clipboard or one with two or more items changes
    // nothing.
    if (clipboard == nullptr || clipboard->ownedItems().size() != 1)
        return;
    NodeItem* copy = pin.copyItem(clipboard->ownedItems().begin()->first, 4, nullptr, false);
    if (copy == nullptr)
        return;
    // Recorded after the copy, because the record needs the item that was made; a failed copy has
    // already returned and leaves no undo step.
    UndoManager::beginTransaction(0);
    UndoManager::recordItemCreated(copy, 0);
    UndoManager::endTransaction(0);
}
} // namespace itemMenuEntriesDetail

using namespace itemMenuEntriesDetail;

void setItemMenuServices(ItemMenuServices* services)
{
    registeredServices() = services;
}

ItemMenuServices* itemMenuServices()
{
    return registeredServices();
}

void addItemMenuEntries(juce::PopupMenu& menu)
{
    // The ellipsis is not ASCII, which a juce::String made straight from a char pointer expects,
    // hence fromUTF8.
    menu.addItem(ITEM_MENU_SAVE, juce::String::fromUTF8("Save\u2026"), false);
    menu.addSeparator();
    menu.addItem(ITEM_MENU_CUT, "Cut");
    menu.addItem(ITEM_MENU_COPY, "Copy");
    menu.addItem(ITEM_MENU_PASTE, "Paste", canPaste());
    menu.addSeparator();
    menu.addItem(ITEM_MENU_DELETE, "Delete");
}

void addPinMenuEntries(juce::PopupMenu& menu, NodePin* pin)
{
    // The null pin stands in for a missing one, so its info can be read without a further test.
    const NodePin& shown = pin != nullptr ? *pin : nullNodePin();
    menu.addItem(ITEM_MENU_CREATE_NODE, "Create Node", shown.info().defaultNodeType != NT_UNKNOWN);
    menu.addSeparator();
    menu.addItem(ITEM_MENU_PASTE, "Paste", canPaste());
}

// Cut, copy and delete act on the item, paste and create on the pin; the other argument is
// ignored.
bool performItemMenuEntry(int id, NodeItem* item, NodePin* pin)
{
    switch (id)
    {
    // Does nothing but still counts as handled, so the caller does not look further.
    case ITEM_MENU_SAVE:
        return true;
    case ITEM_MENU_CUT:
        // The copy has to come first, as the deletion destroys the item.
        copyItem(item);
        deleteItem(item);
        return true;
    case ITEM_MENU_COPY:
        copyItem(item);
        return true;
    case ITEM_MENU_PASTE:
        pasteInto(pin != nullptr ? *pin : nullNodePin());
        return true;
    case ITEM_MENU_DELETE:
        deleteItem(item);
        return true;
    case ITEM_MENU_CREATE_NODE:
        // The transaction is open while the node is created, so that what the creation records
        // falls into one undo step.
        UndoManager::beginTransaction(0);
        (pin != nullptr ? *pin : nullNodePin()).createDefaultNode(4);
        UndoManager::endTransaction(0);
        return true;
    default:
        return false;
    }
}

bool performShowInEntry(int id, NodeItem* item, NodePin* pin)
{
    // The id is tested before the services, so a foreign id gives false even when none are
    // registered, while an id of this group gives true.
    if (id != ITEM_MENU_SHOW_IN_OUTLINER && id != ITEM_MENU_SHOW_IN_GRAPH_EDITOR &&
        id != ITEM_MENU_SHOW_IN_LUA_API_BROWSER)
        return false;
    ItemMenuServices* services = registeredServices();
    if (services == nullptr)
        return true;
    // The item takes precedence: the pin is passed on only when there is no item. The API browser
    // takes items only, so there a pin is replaced by its node.
    if (id == ITEM_MENU_SHOW_IN_OUTLINER)
        services->showInOutliner(item, item != nullptr ? nullptr : pin);
    else if (id == ITEM_MENU_SHOW_IN_GRAPH_EDITOR)
        services->showInGraphEditor(item, item != nullptr ? nullptr : pin);
    else
        services->showInLuaApiBrowser(item != nullptr ? item : pin != nullptr ? pin->node() : nullptr);
    return true;
}

void buildCreateNodeMenu(juce::PopupMenu& menu, const ItemCategory& category)
{
    for (const auto& [name, sub] : category.subCategories)
    {
        juce::PopupMenu subMenu;
        // Recurses once for each nesting level and ends at a category without sub-categories.
        buildCreateNodeMenu(subMenu, sub);
        menu.addSubMenu(juce::String::fromUTF8(name.c_str()), subMenu, true);
    }
    for (const auto& [name, entry] : category.items)
    {
        juce::PopupMenu::Item item(juce::String::fromUTF8(name.c_str()));
        // Creator 7 gets id 107, and the caller subtracts the base to find it again. Starting at
        // 100 keeps creators clear of the fixed ids.
        item.itemID = ITEM_MENU_FIRST_CREATOR + int(entry.creatorIndex);
        const juce::Image icon = creatorIcon(entry.iconId);
        // An entry without a valid icon is shown with its text alone.
        if (icon.isValid())
            item.image = std::make_unique<juce::DrawableImage>(icon);
        menu.addItem(std::move(item));
    }
}

void buildPanelMenu(juce::PopupMenu& menu)
{
    buildCreateNodeMenu(menu, NodeTypeRegistry::instance().rootCategory());
    menu.addSeparator();
    menu.addItem(PANEL_MENU_IMPORT, juce::String::fromUTF8("Import\u2026"));
    menu.addSeparator();
    menu.addItem(PANEL_MENU_PASTE, "Paste", clipboardHasContent());
}

// The group and ungroup ids are not among those performItemMenuEntry() handles: it returns false
// for them, and the caller must carry them out.
void buildItemMenu(juce::PopupMenu& menu, NodeItem* item)
{
    addItemMenuEntries(menu);
    menu.addSeparator();
    menu.addItem(ITEM_MENU_GROUP, "Group items");
    // For other items, and for null, "Ungroup" is left out rather than shown disabled. The
    // isGraph() test is also what makes the cast below valid.
    if (item != nullptr && item->isGraph())
    {
        const auto* graph = static_cast<const NodeGraph*>(item);
        if (graph->isInspectable() && graph->type() != GT_SCRIPTED)
            menu.addItem(ITEM_MENU_UNGROUP, "Ungroup");
    }
}
