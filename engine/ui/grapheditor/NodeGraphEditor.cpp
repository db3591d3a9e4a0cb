/*
 * Keeps a set of tabs, each holding a panel that shows one graph, and passes view requests on to
 * the panel of the current tab. The editor either follows the project's scene graph, dropping its
 * tabs when the project closes and making a root tab when one opens, or stays with the graph it
 * was given. It observes the graphs it opens: a rename changes the tab's title and a deletion
 * removes the tab. Those events may come from any thread, but tabs are touched only on the message
 * thread, so elsewhere the panel first lets go of the graph and the tab work is posted.
 */
#include "ui/grapheditor/NodeGraphEditor.h"

#include <algorithm>

#include "base/ResourceData.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeGraph.h"
#include "nodes/RootNodeGraph.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"

namespace nodeGraphEditorDetail
{
// The observation of a tab's graph: ITEM_DELETE + ITEM_NAME_CHANGED.
constexpr int tabGraphMask = ITEM_DELETE | ITEM_NAME_CHANGED;
constexpr int closeIconSlot = 54;

// False as well when there is no message manager.
bool editorOnMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// Null when there is no project manager, no open project or no scene graph.
NodeGraph* currentRootGraph()
{
    ProjectManager* projects = ProjectManager::instance();
    return projects != nullptr && projects->project ? projects->project->sceneGraph.get() : nullptr;
}

void observeGraph(NodeGraph* shown, NodeItemObserver* observer)
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(shown, observer, tabGraphMask, nullptr);
}

void stopObservingGraph(NodeGraph* shown, NodeItemObserver* observer)
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(shown, observer);
}
} // namespace nodeGraphEditorDetail

using namespace nodeGraphEditorDetail;

// A null graph makes the editor follow the project. This is settled here for its whole life and
// not changed when the graph pointer is cleared later.
NodeGraphEditor::NodeGraphEditor(NodeGraph* shown) : graph(shown), followsProject(shown == nullptr)
{
    tabs.setTabBarDepth(tabBarDepth);
    tabs.setOutline(0);
    tabs.getTabbedButtonBar().addChangeListener(this);
    addAndMakeVisible(tabs);
    addRootTab();
    if (ProjectManager* projects = ProjectManager::instance())
        projects->addProjectObserver(this);
    if (WorkPaneRegistry* registry = WorkPaneRegistry::instance())
        registry->add(WORK_PANE_GRAPH_EDITOR, this);
}

NodeGraphEditor::~NodeGraphEditor()
{
    // The tab bar, the project manager and the change manager are told to stop calling before the
    // tabs go, so that removing the panels finds no listener in an editor being destroyed. The
    // managers are looked up again because they may already be gone.
    tabs.getTabbedButtonBar().removeChangeListener(this);
    if (ProjectManager* projects = ProjectManager::instance())
        projects->removeProjectObserver(this);
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    if (WorkPaneRegistry* registry = WorkPaneRegistry::instance())
        registry->remove(WORK_PANE_GRAPH_EDITOR, this);
    tabs.clearTabs();
}

void NodeGraphEditor::addRootTab()
{
    if (currentRootGraph() == nullptr)
    {
        if (followsProject)
            graph = nullptr;
        return;
    }
    if (followsProject)
        graph = currentRootGraph();
    // The root tab gets no close button, unlike tabs made by openGraph.
    addGraphTab(graph, graph->name().empty() ? juce::String(" ") : juce::String(graph->name()));
}

void NodeGraphEditor::addGraphTab(NodeGraph* shown, const juce::String& title)
{
    // The last argument gives the panel to the tab component, which deletes it with its tab.
    // Pointers from panelAt are therefore good only until that tab is removed.
    tabs.addTab(title, AppLookAndFeel::get().panelColour, new NodeGraphEditorPanel(shown), true);
    observeGraph(shown, this);
}

void NodeGraphEditor::openGraph(NodeGraph* shown)
{
    if (shown == nullptr)
        return;
    // A graph has at most one tab through this path: opening it again only brings its tab forward.
    if (const int existing = tabOf(shown); existing >= 0)
    {
        tabs.setCurrentTabIndex(existing, true);
        return;
    }
    addGraphTab(shown, shown->name().empty() ? juce::String("Node Graph") : juce::String(shown->name()));
    // New tabs are appended, so the last index is the one just made.
    const int index = tabs.getNumTabs() - 1;
    tabs.setCurrentTabIndex(index, true);
    if (juce::TabBarButton* button = tabs.getTabbedButtonBar().getTabButton(index))
        button->setExtraComponent(new TabCloseButton(), juce::TabBarButton::beforeText);
}

void NodeGraphEditor::showItem(NodeGraph* shown, NodeItem* item)
{
    openGraph(shown);
    // The panel is checked because openGraph does nothing for a null graph, and the current tab
    // may then show another one.
    if (NodeGraphEditorPanel* panel = currentPanel(); panel != nullptr && panel->getGraph() == shown)
        panel->showItem(item);
}

void NodeGraphEditor::zoomToFit()
{
    if (NodeGraphEditorPanel* panel = currentPanel())
        panel->zoomToFit();
}

void NodeGraphEditor::arrangeItems(bool unfold)
{
    if (NodeGraphEditorPanel* panel = currentPanel())
        panel->arrangeItems(unfold);
}

// Null for an index without a tab, such as the -1 the toolkit gives when no tab is current.
NodeGraphEditorPanel* NodeGraphEditor::panelAt(int index) const
{
    return dynamic_cast<NodeGraphEditorPanel*>(tabs.getTabContentComponent(index));
}

NodeGraphEditorPanel* NodeGraphEditor::currentPanel() const
{
    return tabs.getNumTabs() > 0 ? panelAt(tabs.getCurrentTabIndex()) : nullptr;
}

NodeGraph* NodeGraphEditor::shownGraph() const
{
    NodeGraphEditorPanel* panel = currentPanel();
    return panel != nullptr ? panel->getGraph() : nullptr;
}

Zizuza::Vec2<float> NodeGraphEditor::mouseGraphPosition() const
{
    NodeGraphEditorPanel* panel = currentPanel();
    return panel != nullptr ? panel->mouseGraphPosition() : Zizuza::Vec2<float>{0.0f, 0.0f};
}

Zizuza::Vec2<float> NodeGraphEditor::visibleCentre() const
{
    NodeGraphEditorPanel* panel = currentPanel();
    return panel != nullptr ? panel->visibleCentre() : Zizuza::Vec2<float>{0.0f, 0.0f};
}

void NodeGraphEditor::closeTab(int index)
{
    if (index < 0 || index >= tabs.getNumTabs())
        return;
    // Has to come before the removal, which deletes the panel that knows the graph.
    if (NodeGraphEditorPanel* panel = panelAt(index))
        stopObservingGraph(panel->getGraph(), this);
    removeTab(index);
}

void NodeGraphEditor::resized()
{
    tabs.setBounds(0, 0, getWidth(), getHeight());
}

void NodeGraphEditor::paint(juce::Graphics& g)
{
    // The tabs normally fill the editor, so the strip is empty: with both 400 high, it has 400 -
    // 400 = 0 rows. The maximum keeps the height from going negative.
    const int below = tabs.getBottom();
    g.setColour(AppLookAndFeel::get().panelColour);
    g.fillRect(0, below, getWidth(), std::max(getHeight() - below, 0));
}

// Compares addresses only and never reads the item, so the pointer may belong to an item that has
// since been deleted.
int NodeGraphEditor::tabOf(const NodeItem* item) const
{
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (NodeGraphEditorPanel* panel = panelAt(i); panel != nullptr && panel->getGraph() == item)
            return i;
    return -1;
}

void NodeGraphEditor::removeTab(int index)
{
    // Read before the removal, which changes the current index. Closing current tab 2 selects tab
    // 1; closing current tab 0 selects the tab that moved up to 0.
    const bool wasCurrent = index == tabs.getCurrentTabIndex();
    tabs.removeTab(index);
    // The toolkit leaves no tab current when the current one goes.
    if (wasCurrent && tabs.getNumTabs() > 0)
        tabs.setCurrentTabIndex(std::max(index - 1, 0), true);
}

void NodeGraphEditor::removeTabOfDeletedGraph(NodeGraph* deleted)
{
    const int index = tabOf(deleted);
    if (index < 0)
        return;
    stopObservingGraph(deleted, this);
    if (deleted == graph)
        graph = nullptr;
    removeTab(index);
}

void NodeGraphEditor::removeForgottenTabs()
{
    // Counts down because a removal shifts the later tabs. With tabs 1 and 2 forgotten, going up
    // would remove 1, move the other into its place and step past it.
    for (int i = tabs.getNumTabs(); i-- > 0;)
        if (NodeGraphEditorPanel* panel = panelAt(i); panel != nullptr && panel->graphWasDeleted())
            removeTab(i);
}

void NodeGraphEditor::notify(const ChangeEvent& event, void*)
{
    if (event.type != ITEM_DELETE && event.type != ITEM_NAME_CHANGED)
        return;
    if (!editorOnMessageThread())
    {
        // A client thread's edit: the panel lets go of the graph now, under the change manager's
        // lock, and the tab follows on the message thread.
        if (event.type == ITEM_DELETE)
        {
            // The graph is gone once this callback is over, so waiting for the message thread
            // would leave the panel with a dangling pointer.
            for (int i = 0; i < tabs.getNumTabs(); ++i)
                if (NodeGraphEditorPanel* panel = panelAt(i); panel != nullptr && panel->getGraph() == event.item)
                    panel->forgetGraph();
            if (event.item == graph)
                graph = nullptr;
            // The editor may be closed before the message arrives; the safe pointer is null then
            // and the call does nothing.
            juce::MessageManager::callAsync([editor = juce::Component::SafePointer<NodeGraphEditor>(this)] {
                if (editor != nullptr)
                    editor->removeForgottenTabs();
            });
        }
        else
        {
            NodeItem* renamed = event.item;
            // The name is copied now, while the item is sure to exist. The posted call uses the
            // item's pointer only to find the tab, and does nothing if that tab has closed
            // meanwhile.
            const juce::String name(renamed->name());
            juce::MessageManager::callAsync([editor = juce::Component::SafePointer<NodeGraphEditor>(this), renamed, name] {
                if (editor != nullptr)
                    if (const int index = editor->tabOf(renamed); index >= 0)
                        editor->tabs.setTabName(index, name);
            });
        }
        return;
    }
    const int index = tabOf(event.item);
    if (index < 0)
        return;
    if (event.type == ITEM_DELETE)
        removeTabOfDeletedGraph(static_cast<NodeGraph*>(event.item));
    else
        tabs.setTabName(index, juce::String(event.item->name()));
}

// The tab bar reports a change of the current tab here. Only the current tab shows its close
// button; tabs without one are passed over.
void NodeGraphEditor::changeListenerCallback(juce::ChangeBroadcaster*)
{
    juce::TabbedButtonBar& bar = tabs.getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (juce::TabBarButton* button = bar.getTabButton(i))
            if (juce::Component* extra = button->getExtraComponent())
                extra->setVisible(i == bar.getCurrentTabIndex());
}

void NodeGraphEditor::projectClosing()
{
    // An editor made for a given graph keeps its tabs when the project closes.
    if (!followsProject)
        return;
    // Observation ends before the panels are deleted and the graph pointer is cleared, so the
    // closing project's deletions no longer reach this editor.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    tabs.clearTabs();
    graph = nullptr;
}

void NodeGraphEditor::projectOpened()
{
    // The count guards against a second root tab when the editor already shows something.
    if (followsProject && tabs.getNumTabs() == 0)
        addRootTab();
}

TabCloseButton::TabCloseButton()
{
    const juce::Image icon = resourceImage(closeIconSlot);
    // The button takes the icon's size and draws it at half opacity until the mouse is over it or
    // presses it. The alpha threshold of 0 makes the icon's transparent parts clickable too.
    setImages(true, false, true, icon, 0.5f, juce::Colours::transparentBlack, icon, 1.0f,
              juce::Colours::transparentBlack, icon, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

void TabCloseButton::clicked()
{
    auto* tabButton = findParentComponentOfClass<juce::TabBarButton>();
    auto* tabbed = findParentComponentOfClass<juce::TabbedComponent>();
    if (tabButton == nullptr || tabbed == nullptr)
        return;
    // Asked for at the click, because a tab's index moves when an earlier one closes, and held in
    // a local for use after the removal.
    const int index = tabButton->getIndex();
    // Deletes this button with its tab.
    tabbed->removeTab(index);
    // Only locals may be used from here on, as this button no longer exists. Closing tab 2 selects
    // tab 1.
    if (index > 0)
        tabbed->setCurrentTabIndex(index - 1, true);
}
