#pragma once
// The work panes of the window layout, by work-pane type: the graph editors, node inspectors and
// outliners that are open. Panes register themselves while they exist. The application creates
// the registry at start with the layout's root split-pane node and deletes it at stop.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "base/ApiRecords.h"

class Node;
class NodeGraph;
class NodeItem;
class NodePin;

enum WorkPaneType : int
{
    WORK_PANE_GRAPH_EDITOR = 1,
    WORK_PANE_INSPECTOR = 2,
    WORK_PANE_OUTLINER = 4,
};

// What the editing actions ask of a graph editor pane.
class GraphEditorPane : public juce::Component
{
public:
    virtual NodeGraph* shownGraph() const = 0;
    // The mouse position, and the centre of the visible area, in the shown graph's coordinates.
    virtual Zizuza::Vec2<float> mouseGraphPosition() const = 0;
    virtual Zizuza::Vec2<float> visibleCentre() const = 0;
    // Shows the graph and brings the item into view.
    virtual void showItem(NodeGraph* graph, NodeItem* item) = 0;
};

// What the editing actions ask of an outliner pane.
class OutlinerPane : public juce::Component
{
public:
    // Selects and reveals the item or pin and takes the keyboard focus.
    virtual void reveal(NodeItem* item, NodePin* pin) = 0;
};

class WorkPaneRegistry
{
public:
    explicit WorkPaneRegistry(Node* rootSplitPane) : root(rootSplitPane) {}
    WorkPaneRegistry(const WorkPaneRegistry&) = delete;
    WorkPaneRegistry& operator=(const WorkPaneRegistry&) = delete;

    // The application's registry while it runs, or null.
    static WorkPaneRegistry* instance();
    static void setInstance(WorkPaneRegistry* registry);

    Node* rootSplitPaneNode() const { return root; }
    // A pane stands under a type once, however often it is added.
    void add(int type, juce::Component* pane);
    void remove(juce::Component* pane);
    // The first pane registered under the type, or null.
    juce::Component* findFirst(int type) const;

private:
    Node* root;
    std::vector<std::pair<int, juce::Component*>> panes;
};
