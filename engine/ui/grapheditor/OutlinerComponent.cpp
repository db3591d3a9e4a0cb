/*
 * Shows the project's root graph as a tree of item rows, pin rows and graph contents. Item rows
 * are filled when first opened; they enter themselves in lookup sets and observe their items, so
 * events change just the rows concerned. The open states live outside the rows, keyed by item and
 * pin, so a rebuilt tree opens as it was. An event on another thread only marks the tree stale and
 * posts one rebuild to the message thread. Clicks set the selection in the ChangeManager, and
 * selectionChanged marks the rows for it.
 */
#include "ui/grapheditor/OutlinerComponent.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/IconSet.h"
#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/ItemMenuEntries.h"
#include "ui/grapheditor/NodeGraphEditor.h"

namespace outlinerDetail
{
constexpr int rootIconId = 98;
constexpr int contentsIconId = 2;
constexpr int tabBarDepth = 22;
// ITEM_ADDED + ITEM_DELETE + CONNECTION_CHANGED + PINS_CHANGED + ITEM_NAME_CHANGED +
// LINKER_ORDER_CHANGED; a scripted graph's rows also repaint on its value changes.
constexpr int itemRowMask = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED | PINS_CHANGED | ITEM_NAME_CHANGED |
                            LINKER_ORDER_CHANGED;
constexpr int linkerTreeMask = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED;
constexpr juce::uint32 labelColour = 0xffe5e5e5;

// Does not create a manager, because one made here would take the calling thread for the message
// thread. With none, the answer is false.
bool outlinerOnMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

juce::Image iconOf(int id)
{
    const IconSet* icons = IconSet::instance();
    return icons != nullptr ? icons->icon(id) : juce::Image();
}

NodeGraph* projectRootGraph()
{
    ProjectManager* projects = ProjectManager::instance();
    return projects != nullptr && projects->project ? projects->project->sceneGraph.get() : nullptr;
}

// Letters without regard to case, runs of digits by value.
bool itemNameLess(const NodeItem* a, const NodeItem* b)
{
    return juce::String::fromUTF8(a->name().c_str()).compareNatural(juce::String::fromUTF8(b->name().c_str())) < 0;
}

bool isInspectableGraph(const NodeItem* item)
{
    return item != nullptr && item->isGraph() && static_cast<const NodeGraph*>(item)->isInspectable();
}

// A pin counts as static when its node does not list it among the dynamic ones.
bool isStaticPin(const NodePin* pin)
{
    const std::vector<NodePin*>& dynamic = pin->node()->dynamicPinList();
    return std::find(dynamic.begin(), dynamic.end(), pin) == dynamic.end();
}

// Null for a graph contents row as well as for a pin row with nothing attached.
NodeItem* rowItemOf(juce::TreeViewItem* row)
{
    auto* itemRow = dynamic_cast<NodeItemTreeItem*>(row);
    return itemRow != nullptr ? itemRow->getItem() : nullptr;
}

// The position among the parent's rows of the first row whose item is not before the item.
int namePosition(juce::TreeViewItem& parent, const NodeItem* item, int first)
{
    // A binary search, so the rows from first on must be sorted by name already. For B among A, C,
    // D: the middle row C is not before B, so high becomes 1; A is before B, so low becomes 1, the
    // result. An item with an equal name goes before those already there.
    int low = first;
    int high = parent.getNumSubItems();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        NodeItem* other = rowItemOf(parent.getSubItem(middle));
        if (other != nullptr && itemNameLess(other, item))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

ChangeManager* changeManager()
{
    return ChangeManager::instance();
}
} // namespace outlinerDetail

using namespace outlinerDetail;

// Drops the remembered states of items and pins that go, so that an item made anew starts
// closed and the states grow no further than what lives.
class SceneOutlinerComponent::StateKeeper : public NodeItemObserver
{
public:
    explicit StateKeeper(SceneOutlinerComponent& owner) : outliner(owner) {}
    ~StateKeeper()
    {
        if (ChangeManager* changes = changeManager())
            changes->stopObserving(this);
    }

    void watch(const NodeItem* item)
    {
        // An item is observed once, however often its state is asked for.
        if (!watched.insert(item).second)
            return;
        if (ChangeManager* changes = changeManager())
            changes->observe(const_cast<NodeItem*>(item), this, ITEM_DELETE | PINS_CHANGED, nullptr);
    }

    void notify(const ChangeEvent& event, void*) override
    {
        if (event.item == nullptr || (event.type != ITEM_DELETE && event.type != PINS_CHANGED))
            return;
        if (!outlinerOnMessageThread())
        {
            // The state maps have no lock and are changed on the message thread alone, so an event
            // from elsewhere is only queued here.
            std::lock_guard<std::mutex> guard(pendingMutex);
            pending.emplace_back(event.item, event.type == ITEM_DELETE);
            return;
        }
        apply(event.item, event.type == ITEM_DELETE);
    }

    // What came from other threads, applied on the message thread.
    void applyPending()
    {
        std::vector<std::pair<const NodeItem*, bool>> taken;
        {
            // The list is swapped out under the lock and worked through without it, so threads
            // that report events do not wait for the clean-up.
            std::lock_guard<std::mutex> guard(pendingMutex);
            taken.swap(pending);
        }
        for (const auto& [item, deleted] : taken)
            apply(item, deleted);
    }

private:
    SceneOutlinerComponent& outliner;
    std::set<const NodeItem*> watched;
    std::mutex pendingMutex;
    std::vector<std::pair<const NodeItem*, bool>> pending;

    void apply(const NodeItem* item, bool deleted)
    {
        if (deleted)
        {
            outliner.forgetItem(item);
            // A later item may get the same address. If the old entry stayed, watch would take the
            // new item for one already observed and its state would never be dropped.
            watched.erase(item);
        }
        else if (item->isNode())
            outliner.forgetPinsOf(static_cast<const Node*>(item), false);
    }
};

// Rows

TreeViewSceneItem::TreeViewSceneItem(SceneOutlinerComponent& owner, std::string text, juce::Image image)
    : outliner(&owner), label(std::move(text)), icon(std::move(image))
{
}

juce::String TreeViewSceneItem::getUniqueName() const
{
    // Several rows can have the same label, as an item may be shown under more than one pin; the
    // row's address tells them apart.
    return juce::String::fromUTF8(label.c_str()) + juce::String::toHexString(juce::pointer_sized_int(this));
}

int TreeViewSceneItem::getItemWidth() const
{
    // The text starts 24 pixels in, after the icon, and 2 are left behind it: a text 50.3 wide
    // gives 51 + 26 = 77.
    return juce::roundToInt(std::ceil(AppLookAndFeel::get().getUiFont().getStringWidthFloat(
               juce::String::fromUTF8(label.c_str())))) +
           26;
}

void TreeViewSceneItem::paintItem(juce::Graphics& g, int width, int height)
{
    if (isSelected())
        AppLookAndFeel::get().drawListRowBackground(g, width, height, true, nullptr);
    const juce::Image shown = getIcon();
    if (shown.isValid())
        g.drawImageWithin(shown, 2, 2, 16, 16, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    g.setFont(AppLookAndFeel::get().getUiFont());
    g.setColour(juce::Colour(labelColour));
    g.drawText(juce::String::fromUTF8(label.c_str()), 24, 0, width - 4, height, juce::Justification::centredLeft, true);
}

bool TreeViewSceneItem::isPopupClick(const juce::MouseEvent& event)
{
    return event.mods.isRightButtonDown() || event.mods.isCtrlDown();
}

NodeItemTreeItem::NodeItemTreeItem(SceneOutlinerComponent& owner, NodeItem* shown, NodePin* forPin)
    : TreeViewSceneItem(owner, {}, {}), item(shown), pin(forPin)
{
    updateLabel();
    owner.enterRow(*this);
    ChangeManager* changes = changeManager();
    // A pin with nothing attached has a row without an item. It can be found by its pin and
    // observes nothing; the row above it replaces it when connections change.
    if (item == nullptr || changes == nullptr)
        return;
    const bool scripted = item->isGraph() && static_cast<NodeGraph*>(item)->type() == GT_SCRIPTED;
    changes->observe(item, this, itemRowMask | (scripted ? ITEM_VALUE_CHANGED : 0), nullptr);
    // The pin rows of a graph are made from its input linkers, so a change to one of those must
    // reach this row too.
    if (item->isGraph())
        for (Node* linker : static_cast<NodeGraph*>(item)->inputLinkers())
            changes->observe(linker, this, linkerTreeMask, nullptr);
}

NodeItemTreeItem::~NodeItemTreeItem()
{
    // Without this the lookup sets and the set of gone rows would keep a pointer to a deleted row.
    outliner->leaveRow(*this);
    if (ChangeManager* changes = changeManager())
        changes->stopObserving(this);
}

// A row without a pin shows the item's name. A pin row shows the pin's label and, if something is
// connected, its name: "Amount: Noise". The name is left out where a static pin holds its own
// item, but a dynamic pin shows it even then.
void NodeItemTreeItem::updateLabel()
{
    if (item != nullptr)
        itemIcon = item->icon();
    if (pin == nullptr)
    {
        label = item != nullptr ? item->name() : std::string();
        return;
    }
    label = pin->label();
    Node* connected = pin->connectedItem();
    if (connected == nullptr || item == nullptr)
        return;
    if (connected == pin->ownedItem() && isStaticPin(pin))
        return;
    label += ": " + item->name();
}

// Answers from the item and not from the rows, since these are made only on opening. An input
// linker has nothing below it: its pin is shown by the row of its graph.
bool NodeItemTreeItem::mightContainSubItems()
{
    if (item == nullptr)
        return false;
    if (item->isNode())
        return !item->isInputLinker() && static_cast<Node*>(item)->pinCount() > 0;
    auto* graph = static_cast<NodeGraph*>(item);
    return graph->isInspectable() || !graph->inputLinkers().empty();
}

void NodeItemTreeItem::itemOpennessChanged(bool isNowOpen)
{
    // The first opening makes the rows below; a row that already has some is left as it is.
    if (isNowOpen && getNumSubItems() == 0 && mightContainSubItems())
        outliner->fillItemRow(this);
    // The state is stored under the item and under the pin, and createItemRow opens a new row if
    // either says so. All rows of one item share the item's state.
    if (item != nullptr)
    {
        uint8_t& state = outliner->itemState(item);
        state = isNowOpen ? uint8_t(state | SceneOutlinerComponent::rowOpen) : uint8_t(state & ~SceneOutlinerComponent::rowOpen);
    }
    if (pin != nullptr)
    {
        uint8_t& state = outliner->pinState(pin);
        state = isNowOpen ? uint8_t(state | SceneOutlinerComponent::rowOpen) : uint8_t(state & ~SceneOutlinerComponent::rowOpen);
    }
}

void NodeItemTreeItem::itemClicked(const juce::MouseEvent& event)
{
    // While the tree is stale, a row's item may no longer exist, so clicks are ignored until the
    // rebuild.
    if (outliner->isStale())
        return;
    if (!isPopupClick(event))
    {
        if (ChangeManager* changes = changeManager())
        {
            // A pin row selects its pin together with the item it shows. The rows are marked
            // later, when selectionChanged reports the new selection.
            std::vector<NodeItem*> items;
            std::vector<NodePin*> pins;
            if (item != nullptr)
                items.push_back(item);
            if (pin != nullptr)
                pins.push_back(pin);
            changes->setSelection(items, pins, false, true);
        }
        return;
    }
    juce::PopupMenu menu;
    if (item != nullptr)
        addItemMenuEntries(menu);
    else
        addPinMenuEntries(menu, pin);
    menu.addSeparator();
    menu.addItem(ITEM_MENU_SHOW_IN_GRAPH_EDITOR, "Show in Graph Editor");
    menu.addItem(ITEM_MENU_SHOW_IN_LUA_API_BROWSER, "Show in Lua API browser");
    // The row may go while the menu is open; only copies are used after it.
    NodeItem* shownItem = item;
    NodePin* shownPin = pin;
    const int chosen = menu.show();
    if (chosen == 0)
        return;
    ItemMenuServices* services = itemMenuServices();
    if (chosen == ITEM_MENU_SHOW_IN_GRAPH_EDITOR && services != nullptr)
        services->showInGraphEditor(shownItem, shownPin);
    else if (chosen == ITEM_MENU_SHOW_IN_LUA_API_BROWSER && services != nullptr)
        services->showInLuaApiBrowser(shownItem != nullptr ? shownItem : shownPin != nullptr ? shownPin->node() : nullptr);
    else
        performItemMenuEntry(chosen, shownItem, shownPin);
}

void NodeItemTreeItem::moveToNamePosition()
{
    juce::TreeViewItem* parent = getParentItem();
    if (parent == nullptr)
        return;
    // Taken out without being deleted, and before the search: with its new name the row may be out
    // of order, and the binary search needs sorted rows.
    parent->removeSubItem(getIndexInParent(), false);
    // The graph-contents row stays first.
    const int first = parent->getNumSubItems() > 0 && dynamic_cast<NodeGraphTreeItem*>(parent->getSubItem(0)) ? 1 : 0;
    parent->addSubItem(this, namePosition(*parent, item, first));
}

// A closed row that was never filled stays so, as its first opening will read the pins anew.
// Otherwise the pin rows are removed from the back and made again, while the contents row at index
// 0 stays with all that is open below it. With three pins, rows 3, 2 and 1 go.
void NodeItemTreeItem::rebuildPinRows()
{
    treeHasChanged();
    if (mightContainSubItems() && getNumSubItems() == 0 && !isOpen())
        return;
    const int kept = isInspectableGraph(item) && getNumSubItems() > 0 ? 1 : 0;
    for (int i = getNumSubItems(); i-- > kept;)
        removeSubItem(i, true);
    outliner->addPinRows(*this, item);
}

void NodeItemTreeItem::notify(const ChangeEvent& event, void*)
{
    if (!outliner->handlesEventsHere())
        return;
    if (event.item == item && item != nullptr)
    {
        switch (event.type)
        {
        case ITEM_NAME_CHANGED:
            updateLabel();
            // Pin rows stand in the order of the pins, so a new name changes only the text; other
            // rows are sorted by name and have to move.
            if (pin != nullptr)
                treeHasChanged();
            else
                moveToNamePosition();
            return;
        case ITEM_VALUE_CHANGED:
            repaintItem();
            return;
        case ITEM_DELETE:
            // Either deletes this row: nothing of it is touched after.
            if (pin != nullptr)
            {
                // The pin outlives the item it showed, so the row above makes its pin rows again
                // instead of just dropping this one.
                if (auto* parent = dynamic_cast<NodeItemTreeItem*>(getParentItem()))
                    parent->rebuildPinRows();
            }
            else if (juce::TreeViewItem* parent = getParentItem())
            {
                // While an edit is running the row is only noted, and goes when the edit ends;
                // otherwise it is removed at once.
                if (!outliner->removeRowAtEditEnd(*this))
                    parent->removeSubItem(getIndexInParent(), true);
            }
            return;
        default:
            // A linker's row has no rows below it that could need a rebuild.
            if (item->isInputLinker())
                return;
            break;
        }
    }
    switch (event.type)
    {
    case ITEM_ADDED:
    {
        // A linker added to this row's graph is observed from now on, like those the constructor
        // found. Items added to the graph's contents are left to the contents row; only linkers
        // and items owned by a pin change the pin rows.
        const bool linkerAdded = event.item != nullptr && event.item->isInputLinker();
        if (linkerAdded && event.owner == static_cast<NodeItemOwner*>(static_cast<NodeGraph*>(item)) && item->isGraph())
            if (ChangeManager* changes = changeManager())
                changes->observe(event.item, this, linkerTreeMask, nullptr);
        if ((event.owner != nullptr && event.owner->isPin) || linkerAdded)
            rebuildPinRows();
        break;
    }
    // A deletion that gets here concerns another observed item, such as an input linker, as that
    // of the row's own item has returned above.
    case ITEM_DELETE:
    case CONNECTION_CHANGED:
    case PINS_CHANGED:
    case LINKER_ORDER_CHANGED:
        rebuildPinRows();
        break;
    default:
        break;
    }
}

NodeGraphTreeItem::NodeGraphTreeItem(SceneOutlinerComponent& owner, NodeGraph* shown, std::string text, juce::Image image)
    : TreeViewSceneItem(owner, std::move(text), std::move(image)), graph(shown)
{
    // Only additions matter here: the row of an item that goes or is renamed removes or moves
    // itself.
    if (ChangeManager* changes = changeManager())
        changes->observe(graph, this, ITEM_ADDED, nullptr);
}

NodeGraphTreeItem::~NodeGraphTreeItem()
{
    if (ChangeManager* changes = changeManager())
        changes->stopObserving(this);
}

bool NodeGraphTreeItem::mightContainSubItems()
{
    return !graph->ownedItems().empty();
}

void NodeGraphTreeItem::itemOpennessChanged(bool isNowOpen)
{
    // Uses a bit of its own in the graph's state, so the contents row and the graph's item row,
    // both keyed by the same graph, open and close independently.
    uint8_t& state = outliner->itemState(graph);
    state = isNowOpen ? uint8_t(state | SceneOutlinerComponent::contentsOpen)
                      : uint8_t(state & ~SceneOutlinerComponent::contentsOpen);
}

void NodeGraphTreeItem::itemClicked(const juce::MouseEvent& event)
{
    if (!isPopupClick(event) || outliner->isStale())
        return;
    juce::PopupMenu menu;
    menu.addItem(ITEM_MENU_SHOW_IN_GRAPH_EDITOR, "Open in Graph Editor");
    // The row may be deleted while the menu is open, so the graph is copied first.
    NodeGraph* shown = graph;
    if (menu.show() != ITEM_MENU_SHOW_IN_GRAPH_EDITOR)
        return;
    WorkPaneRegistry* registry = WorkPaneRegistry::instance();
    if (auto* editor = dynamic_cast<NodeGraphEditor*>(registry != nullptr ? registry->findFirst(WORK_PANE_GRAPH_EDITOR) : nullptr))
        editor->openGraph(shown);
}

void NodeGraphTreeItem::notify(const ChangeEvent& event, void*)
{
    if (!outliner->handlesEventsHere())
        return;
    // Items that belong to a pin or to a nested graph are not listed directly below this row.
    if (event.type != ITEM_ADDED || event.owner != static_cast<NodeItemOwner*>(graph) || event.item == nullptr)
        return;
    const int first = getNumSubItems() > 0 && dynamic_cast<NodeGraphTreeItem*>(getSubItem(0)) ? 1 : 0;
    outliner->createItemRow(*this, nullptr, event.item, namePosition(*this, event.item, first));
}

// The outliner

SceneOutlinerComponent::SceneOutlinerComponent() : stateKeeper(std::make_unique<StateKeeper>(*this))
{
    addAndMakeVisible(tree);
    buildTree();
    if (ChangeManager* changes = changeManager())
        changes->addSelectionObserver(this);
    // Without a project buildTree has done nothing; projectOpened then builds the tree.
    if (ProjectManager* projects = ProjectManager::instance())
        projects->addProjectObserver(this);
}

SceneOutlinerComponent::~SceneOutlinerComponent()
{
    if (ProjectManager* projects = ProjectManager::instance())
        projects->removeProjectObserver(this);
    if (ChangeManager* changes = changeManager())
    {
        changes->removeSelectionObserver(this);
        changes->removeEditEndObserver(this);
    }
    // The tree view does not own its root row, so the rows are deleted here, after the observers
    // are off and while the sets they leave still exist.
    clearTree();
    stateKeeper.reset();
}

namespace outlinerDetail
{
// Goes through the whole subtree, because rows below a gone row observe items as well.
void stopObservingRows(juce::TreeViewItem& row, ChangeManager& changes)
{
    if (auto* observer = dynamic_cast<NodeItemObserver*>(&row))
        changes.stopObserving(observer);
    for (int i = 0; i < row.getNumSubItems(); ++i)
        stopObservingRows(*row.getSubItem(i), changes);
}
} // namespace outlinerDetail

bool SceneOutlinerComponent::removeRowAtEditEnd(NodeItemTreeItem& row)
{
    ChangeManager* changes = changeManager();
    // False tells the caller that nothing was deferred and that it must remove the row itself.
    if (changes == nullptr || !changes->deferUntilEditEnds(this))
        return false;
    // Its item is gone: nothing may reach the row, or the rows below it, before they go.
    stopObservingRows(row, *changes);
    goneRows.insert(&row);
    return true;
}

void SceneOutlinerComponent::editEnded()
{
    // Rows below a row that goes go with it; the parents of the others stay.
    std::map<juce::TreeViewItem*, std::set<juce::TreeViewItem*>> goneByParent;
    // The rows are first sorted by parent, because a deleted row erases itself from goneRows and
    // so must not be removed in a loop over that set. With rows 1 and 3 of five gone, the second
    // loop removes 3, then 1, and stops there.
    for (NodeItemTreeItem* row : goneRows)
    {
        juce::TreeViewItem* parent = row->getParentItem();
        bool below = false;
        // A contents row on the way up casts to null, which is never in the set, so the walk just
        // goes on past it.
        for (juce::TreeViewItem* above = parent; above != nullptr && !below; above = above->getParentItem())
            below = goneRows.count(dynamic_cast<NodeItemTreeItem*>(above)) != 0;
        if (parent != nullptr && !below)
            goneByParent[parent].insert(row);
    }
    // From the last place back: each removal moves only the rows after it that stay.
    for (auto& [parent, gone] : goneByParent)
        for (int i = parent->getNumSubItems(); i-- > 0 && !gone.empty();)
            if (gone.erase(parent->getSubItem(i)) != 0)
                parent->removeSubItem(i, true);
    goneRows.clear();
}

void SceneOutlinerComponent::buildTree()
{
    NodeGraph* graph = projectRootGraph();
    if (graph == nullptr)
        return;
    rootRow = new NodeGraphTreeItem(*this, graph, graph->name(), iconOf(rootIconId));
    // A contents row does not fill itself on opening, unlike an item row, so whoever makes one has
    // to fill it.
    fillGraphRow(*rootRow);
    tree.setColour(juce::TreeView::backgroundColourId, AppLookAndFeel::get().panelColour);
    tree.setRootItem(rootRow);
    rootRow->setOpen(true);
    tree.setRootItemVisible(true);
    tree.setOpenCloseButtonsVisible(true);
    built = true;
    stale = false;
    resized();
}

void SceneOutlinerComponent::clearTree()
{
    // Deleting the root deletes the rows below it too. The remembered open states are not touched,
    // so the next buildTree can open the same rows again.
    if (rootRow != nullptr)
        tree.deleteRootItem();
    rootRow = nullptr;
    rowsByItem.clear();
    rowsByPin.clear();
    goneRows.clear();
    built = false;
}

// Called first by the rows' notify. On the message thread events are dropped while the tree is
// stale, since the rebuild reads everything anew; on another thread no row may be touched, so the
// tree is marked and a rebuild posted.
bool SceneOutlinerComponent::handlesEventsHere()
{
    if (outlinerOnMessageThread())
        return !stale;
    stale = true;
    postRebuild();
    return false;
}

void SceneOutlinerComponent::postRebuild()
{
    // However many events come before the rebuild runs, only the first of them posts it.
    if (rebuildPosted.exchange(true))
        return;
    // The outliner may be gone by the time the call runs; the pointer is null then.
    juce::MessageManager::callAsync([outliner = juce::Component::SafePointer<SceneOutlinerComponent>(this)] {
        if (outliner == nullptr)
            return;
        // Reset before the work, so that an event arriving during the rebuild posts another one.
        outliner->rebuildPosted = false;
        outliner->clearTree();
        // Has to come before buildTree, whose new rows read the states: those of deleted items
        // must not open a row.
        outliner->stateKeeper->applyPending();
        outliner->buildTree();
        // The new rows start unselected, so the current selection is put on them again.
        outliner->selectionChanged(true);
    });
}

void SceneOutlinerComponent::fillGraphRow(NodeGraphTreeItem& row)
{
    std::vector<NodeItem*> items;
    items.reserve(row.getGraph()->ownedItems().size());
    for (const auto& entry : row.getGraph()->ownedItems())
        items.push_back(entry.first);
    // The sort is stable, so items with equal names keep the order in which the graph lists them.
    std::stable_sort(items.begin(), items.end(), itemNameLess);
    for (NodeItem* item : items)
        createItemRow(row, nullptr, item);
}

NodeItemTreeItem* SceneOutlinerComponent::createItemRow(juce::TreeViewItem& parent, NodePin* pin, NodeItem* item, int index)
{
    auto* row = new NodeItemTreeItem(*this, item, pin);
    parent.addSubItem(row, index);
    // A row whose item or pin was open before is opened at once. That fills it through
    // itemOpennessChanged, and the rows made there go through here in turn, so nested rows open
    // again as well.
    const bool open = (item != nullptr && (itemState(item) & rowOpen) != 0) ||
                      (pin != nullptr && (pinState(pin) & rowOpen) != 0);
    if (open)
        row->setOpen(true);
    return row;
}

void SceneOutlinerComponent::fillItemRow(NodeItemTreeItem* row)
{
    if (row == nullptr)
    {
        reportError("Invalid tree item passed.");
        return;
    }
    NodeItem* item = row->getItem();
    if (isInspectableGraph(item))
    {
        auto* graph = static_cast<NodeGraph*>(item);
        auto* contents = new NodeGraphTreeItem(*this, graph, "Node Graph Contents", iconOf(contentsIconId));
        // Has to be the first row: rebuildPinRows keeps index 0 for it.
        row->addSubItem(contents, 0);
        if ((itemState(graph) & contentsOpen) != 0)
            contents->setOpen(true);
        // Filled even while closed, but only one level deep: the item rows made here stay empty
        // until they are opened.
        fillGraphRow(*contents);
    }
    addPinRows(*row, item);
}

void SceneOutlinerComponent::addPinRows(NodeItemTreeItem& row, NodeItem* item)
{
    if (item == nullptr || item->isInputLinker())
        return;
    std::vector<NodePin*> pins;
    // A node lists its own pins. A graph has none itself, so the first pin of each input linker
    // stands for one, and a linker without pins is passed over.
    if (item->isNode())
    {
        auto* node = static_cast<Node*>(item);
        for (uint32_t i = 0; i < node->pinCount(); ++i)
            pins.push_back(node->pinByIndex(i));
    }
    else
        for (Node* linker : static_cast<NodeGraph*>(item)->inputLinkers())
            if (linker->pinCount() > 0)
                pins.push_back(linker->pinByIndex(0));
    for (NodePin* pin : pins)
    {
        // An item the pin owns comes before one it is merely connected to.
        NodeItem* shown = pin->ownedItem() != nullptr ? pin->ownedItem() : pin->connectedItem();
        if (shown == nullptr)
        {
            row.addSubItem(new NodeItemTreeItem(*this, nullptr, pin));
            continue;
        }
        // A pin connected to the output linker of a graph shows that graph, so the row reads
        // "Amount: Noise" for a graph named Noise. A linker owned by a pin is shown as itself.
        NodeItemOwner* owner = shown->owner();
        if (shown->isOutputLinker() && owner != nullptr && !owner->isPin)
            shown = static_cast<NodeGraph*>(owner);
        createItemRow(row, pin, shown);
    }
}

// An item can have several rows, so the sets hold pairs of key and row. Null keys are not entered.
void SceneOutlinerComponent::enterRow(NodeItemTreeItem& row)
{
    if (row.getItem() != nullptr)
        rowsByItem.emplace(row.getItem(), &row);
    if (row.getPin() != nullptr)
        rowsByPin.emplace(row.getPin(), &row);
}

void SceneOutlinerComponent::leaveRow(NodeItemTreeItem& row)
{
    // The pointers serve only as keys here, so this works even after the item or pin has gone.
    rowsByItem.erase({row.getItem(), &row});
    rowsByPin.erase({row.getPin(), &row});
    goneRows.erase(&row);
}

std::vector<NodeItemTreeItem*> SceneOutlinerComponent::rowsOf(const NodeItem* item) const
{
    std::vector<NodeItemTreeItem*> rows;
    // A null row sorts before the others, so the search starts at the first pair for the item. The
    // rows come in order of address, not in their order in the tree.
    for (auto entry = rowsByItem.lower_bound({item, nullptr}); entry != rowsByItem.end() && entry->first == item; ++entry)
        rows.push_back(entry->second);
    return rows;
}

std::vector<NodeItemTreeItem*> SceneOutlinerComponent::rowsOfPin(const NodePin* pin) const
{
    std::vector<NodeItemTreeItem*> rows;
    for (auto entry = rowsByPin.lower_bound({pin, nullptr}); entry != rowsByPin.end() && entry->first == pin; ++entry)
        rows.push_back(entry->second);
    return rows;
}

uint8_t& SceneOutlinerComponent::itemState(const NodeItem* item)
{
    // Watching comes with every access, so no state can outlive its item unnoticed. A state asked
    // for the first time is zero, which means closed.
    stateKeeper->watch(item);
    return itemRowState[item];
}

uint8_t& SceneOutlinerComponent::pinState(const NodePin* pin)
{
    stateKeeper->watch(pin->node());
    auto& entry = pinRowState[pin];
    // The node is stored with the state, so forgetPinsOf can find the entries of pins that no
    // longer exist without reading them.
    entry.first = pin->node();
    return entry.second;
}

void SceneOutlinerComponent::forgetItem(const NodeItem* item)
{
    itemRowState.erase(item);
    if (item->isNode())
        forgetPinsOf(static_cast<const Node*>(item), true);
}

void SceneOutlinerComponent::forgetPinsOf(const Node* node, bool allOfThem)
{
    // With allOfThem the set stays empty and all entries of the node go; otherwise those of its
    // present pins are kept. Old pins are only compared by address.
    std::set<const NodePin*> current;
    if (!allOfThem)
        for (uint32_t i = 0; i < node->pinCount(); ++i)
            current.insert(const_cast<Node*>(node)->pinByIndex(i));
    for (auto entry = pinRowState.begin(); entry != pinRowState.end();)
        if (entry->second.first == node && current.count(entry->first) == 0)
            entry = pinRowState.erase(entry);
        else
            ++entry;
}

void SceneOutlinerComponent::resized()
{
    tree.setBounds(getLocalBounds());
}

void SceneOutlinerComponent::paintOverChildren(juce::Graphics& g)
{
    if (isEnabled())
        return;
    g.setColour(AppLookAndFeel::get().panelColour.darker(0.4f).withAlpha(0.8f));
    g.fillAll();
}

void SceneOutlinerComponent::selectionChanged(bool)
{
    if (!outlinerOnMessageThread())
    {
        // The posted rebuild ends with a call of this method on the message thread, so the
        // selection is not lost.
        postRebuild();
        return;
    }
    ChangeManager* changes = changeManager();
    if (!built || changes == nullptr || stale)
        return;
    std::vector<NodeItem*> items;
    std::vector<NodePin*> pins;
    changes->selectedItems(items);
    changes->selectedPins(pins);
    tree.clearSelectedItems();
    // The other rows stay selected, as the selection may hold several items and an item several
    // rows.
    for (NodeItem* item : items)
        for (NodeItemTreeItem* row : rowsOf(item))
            row->setSelected(true, false, juce::sendNotification);
    for (NodePin* pin : pins)
        for (NodeItemTreeItem* row : rowsOfPin(pin))
            row->setSelected(true, false, juce::sendNotification);
    // With several rows selected there is no single place to scroll to, so the view stays.
    if (tree.getNumSelectedItems() == 1)
    {
        tree.scrollToKeepItemVisible(tree.getSelectedItem(0));
        resized();
    }
}

void SceneOutlinerComponent::revealItem(NodeItem* item, NodePin* pin)
{
    if (!built || stale)
        return;
    // Asked again after rows were filled in, since the target may have had none before. An item
    // takes precedence over a pin.
    auto firstRow = [this, item, pin]() -> NodeItemTreeItem* {
        const std::vector<NodeItemTreeItem*> rows = item != nullptr ? rowsOf(item) : rowsOfPin(pin);
        return rows.empty() ? nullptr : rows.front();
    };
    NodeItemTreeItem* target = firstRow();
    if (target == nullptr && (item != nullptr || pin != nullptr))
    {
        // Along the owners up to the nearest item with a row; a pin's walk begins at its node,
        // so that a node of the root graph reveals its pins too.
        std::vector<NodeItem*> chain;
        NodeItem* current = item != nullptr ? item : pin->node();
        bool found = false;
        while (current != nullptr)
        {
            chain.push_back(current);
            if (!rowsOf(current).empty())
            {
                found = true;
                break;
            }
            NodeItemOwner* owner = current->owner();
            if (owner == nullptr)
                break;
            current = owner->isPin ? static_cast<NodeItem*>(static_cast<NodePin*>(owner)->node())
                                   : static_cast<NodeItem*>(static_cast<NodeGraph*>(owner));
        }
        // From the nearest item that has a row down to the target: filling one row makes the row
        // the next step needs. For a node in a closed graph the chain is node, graph; filling the
        // graph's row lists the node. Input linkers are skipped, as they have no rows below them.
        if (found)
            for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry)
            {
                if ((*entry)->isInputLinker())
                    continue;
                const std::vector<NodeItemTreeItem*> rows = rowsOf(*entry);
                NodeItemTreeItem* row = rows.empty() ? nullptr : rows.front();
                if (row == nullptr || row->getNumSubItems() == 0)
                    fillItemRow(row);
            }
        target = firstRow();
    }
    if (target == nullptr)
        return;
    // Opened only now, when the rows exist; filled rows are not filled a second time by this.
    for (juce::TreeViewItem* parent = target->getParentItem(); parent != nullptr; parent = parent->getParentItem())
        parent->setOpen(true);
    tree.scrollToKeepItemVisible(target);
    // The call above scrolls only vertically, so the horizontal part is done here. With 200 pixels
    // visible from x = 0 and a row ending at 260, the view moves to 60. A row that starts left of
    // the view is aligned by its left edge.
    if (juce::Viewport* viewport = tree.getViewport())
    {
        const juce::Rectangle<int> area = target->getItemPosition(false);
        const int x0 = viewport->getViewPositionX();
        const int y = viewport->getViewPositionY();
        const int w = viewport->getWidth() - (viewport->isVerticalScrollBarShown() ? viewport->getScrollBarThickness() : 0);
        if (area.getX() < x0)
            viewport->setViewPosition(area.getX(), y);
        else if (area.getRight() > x0 + w)
            viewport->setViewPosition(area.getRight() - w, y);
    }
    target->setSelected(true, true, juce::sendNotification);
}

static void setOpenDepthFirst(juce::TreeViewItem& row, bool open)
{
    // Children come before the row itself, and their count is read before setOpen may fill the
    // row. Rows made by that opening are therefore not visited in this pass, which also ends it
    // where nodes are connected in a circle.
    const int count = row.getNumSubItems();
    for (int i = 0; i < count; ++i)
        if (juce::TreeViewItem* child = row.getSubItem(i))
            setOpenDepthFirst(*child, open);
    row.setOpen(open);
}

void SceneOutlinerComponent::collapseAll()
{
    if (rootRow != nullptr)
        setOpenDepthFirst(*rootRow, false);
}

void SceneOutlinerComponent::expandAll()
{
    if (rootRow != nullptr)
        setOpenDepthFirst(*rootRow, true);
}

void SceneOutlinerComponent::projectClosing()
{
    // The rows hold plain pointers into the project's graph, so they go when the project closes.
    clearTree();
}

void SceneOutlinerComponent::projectOpened()
{
    if (!built)
        buildTree();
}

// The tabs take ownership of the scene through the last argument of addTab, hence the plain new;
// the pointer kept here is only for calls. The tab is named after the root graph as it is now, or
// with a blank when there is no name.
OutlinerComponent::OutlinerComponent() : scene(new SceneOutlinerComponent())
{
    tabs.setTabBarDepth(outlinerDetail::tabBarDepth);
    tabs.setOutline(0);
    addAndMakeVisible(tabs);
    NodeGraph* root = projectRootGraph();
    const std::string name = root != nullptr ? root->name() : std::string();
    tabs.addTab(name.empty() ? juce::String(" ") : juce::String::fromUTF8(name.c_str()), AppLookAndFeel::get().panelColour,
                scene, true);
    tabs.setCurrentTabIndex(0, true);
    if (WorkPaneRegistry* registry = WorkPaneRegistry::instance())
        registry->add(WORK_PANE_OUTLINER, this);
}

OutlinerComponent::~OutlinerComponent()
{
    // Deletes the scene component, so it must not be used after this.
    tabs.clearTabs();
    if (WorkPaneRegistry* registry = WorkPaneRegistry::instance())
        registry->remove(WORK_PANE_OUTLINER, this);
}

std::unique_ptr<juce::Component> OutlinerComponent::make(NodeGraph*)
{
    return std::make_unique<OutlinerComponent>();
}

void OutlinerComponent::paint(juce::Graphics& g)
{
    g.setColour(AppLookAndFeel::get().panelColour);
    g.fillRect(0, tabs.getBottom(), getWidth(), std::max(getHeight() - tabs.getBottom(), 0));
}

void OutlinerComponent::resized()
{
    tabs.setBounds(0, 0, getWidth(), getHeight());
}

void OutlinerComponent::collapseAll()
{
    // Acts only while the tab with the tree is the one shown, as does expandAll.
    if (tabs.getCurrentTabIndex() == 0)
        scene->collapseAll();
}

void OutlinerComponent::expandAll()
{
    if (tabs.getCurrentTabIndex() == 0)
        scene->expandAll();
}

void OutlinerComponent::showItem(NodeItem* item, NodePin* pin)
{
    scene->revealItem(item, pin);
    tabs.setCurrentTabIndex(0, true);
}
