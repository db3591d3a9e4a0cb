#pragma once
// The graph editor of a work pane: a row of tabs, one panel each. The first tab shows the
// project's root graph (or the graph the editor was made for); further tabs show the nested
// graphs the user opened and carry a close button while they are current. Tabs follow their
// graphs: a rename retitles the tab, a deletion closes it. The editor stands in the work-pane
// registry as the graph editor while it exists.
//
// An editor made for the project's root graph follows the project: when the project closes, its
// tabs go (no panel keeps a pointer into the old graphs), and when a new one opens, a root tab
// for the new root graph comes back.

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"
#include "project/ProjectManager.h"
#include "ui/WorkPaneRegistry.h"

class NodeGraph;
class NodeGraphEditorPanel;

class NodeGraphEditor : public GraphEditorPane,
                        public NodeItemObserver,
                        public juce::ChangeListener,
                        private ProjectObserver
{
public:
    static constexpr int tabBarDepth = 22;

    // Null: the current project's root graph, following the project.
    explicit NodeGraphEditor(NodeGraph* graph = nullptr);
    ~NodeGraphEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void notify(const ChangeEvent& event, void* userData) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    virtual void closeTab(int index);

    // Selects the graph's tab, or opens one (titled "Node Graph" for an empty name).
    void openGraph(NodeGraph* graph);
    void showItem(NodeGraph* graph, NodeItem* item) override;
    void zoomToFit();
    void arrangeItems(bool unfold);
    // The panel of the current tab, or null.
    NodeGraphEditorPanel* currentPanel() const;
    NodeGraphEditorPanel* panelAt(int index) const;
    NodeGraph* firstGraph() const { return graph; }
    juce::TabbedComponent& getTabs() { return tabs; }

    NodeGraph* shownGraph() const override;
    Zizuza::Vec2<float> mouseGraphPosition() const override;
    Zizuza::Vec2<float> visibleCentre() const override;

private:
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
    NodeGraph* graph = nullptr;
    bool followsProject;

    void addRootTab();
    void addGraphTab(NodeGraph* shown, const juce::String& title);
    int tabOf(const NodeItem* item) const;
    // Removes the tab; when it was the current one, the tab before it becomes current.
    void removeTab(int index);
    void removeTabOfDeletedGraph(NodeGraph* deleted);
    void removeForgottenTabs();
    void projectClosing() override;
    void projectOpened() override;
};

// The close button of a nested tab.
class TabCloseButton : public juce::ImageButton
{
public:
    TabCloseButton();
    void clicked() override;
};
