// The right-button menus of the graph editor panel: the empty-canvas menu and the item menu.

#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/UndoManager.h"
#include "ui/grapheditor/ItemMenuEntries.h"

namespace nodeGraphEditorMenusDetail
{
// Changes the type and not the value, so the point must already be in graph units.
Zizuza::Vec2<float> menuPoint(juce::Point<float> p)
{
    return {p.x, p.y};
}
} // namespace nodeGraphEditorMenusDetail

using namespace nodeGraphEditorMenusDetail;

void NodeGraphEditorPanel::showPanelMenu(const juce::MouseEvent& event)
{
    juce::PopupMenu menu;
    buildPanelMenu(menu);
    // The point is converted before the menu opens, so a view that changes meanwhile cannot shift
    // it. show() blocks until the menu closes, and the panel may be deleted during that time; self
    // is then null and the choice is dropped.
    const juce::Point<float> at = viewToGraph(event.position);
    juce::Component::SafePointer<NodeGraphEditorPanel> self(this);
    const int chosen = menu.show();
    if (self != nullptr)
        performPanelMenuEntry(chosen, at);
}

// Ids from ITEM_MENU_FIRST_CREATOR up carry a node type: that id plus 7 creates type 7. Creating
// needs no services, while paste and import do.
void NodeGraphEditorPanel::performPanelMenuEntry(int id, juce::Point<float> graphPoint)
{
    ItemMenuServices* services = itemMenuServices();
    if (id == PANEL_MENU_PASTE && services != nullptr)
        services->pasteInto(graph, menuPoint(graphPoint));
    else if (id == PANEL_MENU_IMPORT && services != nullptr)
        services->importWithFileChooser(graph, menuPoint(graphPoint));
    else if (id >= ITEM_MENU_FIRST_CREATOR)
    {
        // The transaction is closed whether or not create() returns an item, and a creation is
        // recorded just for an item that exists.
        UndoManager::beginTransaction(0);
        if (NodeItem* created = NodeTypeRegistry::instance().create(uint32_t(id - ITEM_MENU_FIRST_CREATOR), true, graph,
                                                                    "", false, menuPoint(graphPoint)))
            UndoManager::recordItemCreated(created, 0);
        UndoManager::endTransaction(0);
    }
}

void NodeGraphEditorPanel::showItemMenu(const juce::MouseEvent& event, NodeItem* item)
{
    // isPopupMenu() covers the platform's own menu click; the second test adds Ctrl clicks on
    // platforms that do not count them as one.
    if (!event.mods.isPopupMenu() && !event.mods.isCtrlDown())
        return;
    juce::PopupMenu menu;
    buildItemMenu(menu, item);
    const juce::Point<float> at = viewToGraph(event.position);
    juce::Component::SafePointer<NodeGraphEditorPanel> self(this);
    const int chosen = menu.show();
    if (self != nullptr)
        performItemMenuCommand(chosen, item, at);
}

void NodeGraphEditorPanel::performItemMenuCommand(int id, NodeItem* item, juce::Point<float> graphPoint)
{
    ItemMenuServices* services = itemMenuServices();
    if (services == nullptr)
        return;
    switch (id)
    {
    case ITEM_MENU_CUT:
        // Copying comes first, because deleting takes away the selected items that the copy reads.
        services->copySelectedItems();
        services->deleteSelectedItems();
        break;
    case ITEM_MENU_COPY:
        services->copySelectedItems();
        break;
    case ITEM_MENU_PASTE:
        services->pasteInto(graph, menuPoint(graphPoint));
        break;
    case ITEM_MENU_DELETE:
        services->deleteSelectedItems();
        break;
    case ITEM_MENU_GROUP:
        services->groupSelectedItems(graph);
        break;
    case ITEM_MENU_UNGROUP:
        // The other commands work on the selection or the graph; this one alone uses item. The
        // cast is not checked at run time, so isGraph() must hold first.
        if (item != nullptr && item->isGraph())
            services->ungroupGraph(static_cast<NodeGraph*>(item));
        break;
    default:
        break;
    }
}
