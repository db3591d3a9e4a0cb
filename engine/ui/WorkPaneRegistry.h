#pragma once
// The work panes of the window layout, by work-pane type: the graph editors, node inspectors and
// outliners that are open. Panes register themselves while they exist. The application creates
// the registry at start with the layout's root split-pane node and deletes it at stop.

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <utility>

#include "base/ApiRecords.h"
#include "nodetypes/WorkPaneType.h"

class Node;
class NodeGraph;
class NodeItem;
class NodePin;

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
    // A pane stands under a type once, however often it is added; one pane may stand under
    // several types.
    void add(int type, juce::Component* pane);
    // Removes exactly that pair; a missing one is no error.
    void remove(int type, juce::Component* pane);
    // The pane of the type at the lowest address, or null.
    juce::Component* findFirst(int type) const;
    // The panes of the type, by address.
    std::set<juce::Component*> findAll(int type) const;

private:
    Node* root;
    // By type, then by address.
    std::set<std::pair<int, juce::Component*>> panes;
};
