#pragma once
// The scene outliner: the current project's scene as a tree. Under the root graph its items in
// name order; under an item one row per input pin with the item that feeds it; under a graph its
// contents ("Node Graph Contents", when it is inspectable) and its input pins. Rows build their
// children when first opened and remember, per item and per pin, whether they were open. The
// tree's selection follows the change manager's, and a plain click on a row sets it.
//
// Rows of items deleted inside an edit batch of the change manager (the deletion of a selection)
// go deaf at once and leave the tree together when the batch ends.
//
// Threads: rows change only on the message thread. An event or a selection change delivered on
// another thread (a client editing the graph) marks the tree stale at once, so no click reaches
// an item through it, and rebuilds it on the message thread, open states kept.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/ChangeEvent.h"
#include "project/ProjectManager.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/panes/WorkPaneComponent.h"

class Node;
class NodeGraph;
class NodeItem;
class NodePin;
class NodeItemTreeItem;
class NodeGraphTreeItem;
class SceneOutlinerComponent;

// One row of the outliner.
class TreeViewSceneItem : public juce::TreeViewItem, public NodeItemObserver
{
public:
    TreeViewSceneItem(SceneOutlinerComponent& outliner, std::string label, juce::Image icon);

    juce::String getUniqueName() const override;
    int getItemWidth() const override;
    void paintItem(juce::Graphics& g, int width, int height) override;
    virtual juce::Image getIcon() const { return icon; }
    const std::string& getLabel() const { return label; }

protected:
    SceneOutlinerComponent* outliner;
    std::string label;
    juce::Image icon;

    // A right-button or Ctrl click.
    static bool isPopupClick(const juce::MouseEvent& event);
};

// A row of an item (listed in its graph, or shown under a pin it feeds), or of an empty pin.
class NodeItemTreeItem : public TreeViewSceneItem
{
public:
    NodeItemTreeItem(SceneOutlinerComponent& outliner, NodeItem* item, NodePin* pin);
    ~NodeItemTreeItem() override;

    bool mightContainSubItems() override;
    void itemOpennessChanged(bool isNowOpen) override;
    void itemClicked(const juce::MouseEvent& event) override;
    juce::Image getIcon() const override { return itemIcon; }
    void notify(const ChangeEvent& event, void* userData) override;

    NodeItem* getItem() const { return item; }
    NodePin* getPin() const { return pin; }
    void updateLabel();
    void rebuildPinRows();

private:
    NodeItem* item;
    NodePin* pin;
    juce::Image itemIcon;

    void moveToNamePosition();
};

// The root row, and the "Node Graph Contents" row of an inspectable graph.
class NodeGraphTreeItem : public TreeViewSceneItem
{
public:
    NodeGraphTreeItem(SceneOutlinerComponent& outliner, NodeGraph* graph, std::string label, juce::Image icon);
    ~NodeGraphTreeItem() override;

    bool mightContainSubItems() override;
    void itemOpennessChanged(bool isNowOpen) override;
    void itemClicked(const juce::MouseEvent& event) override;
    void notify(const ChangeEvent& event, void* userData) override;

    NodeGraph* getGraph() const { return graph; }

private:
    NodeGraph* graph;
};

class SceneOutlinerComponent : public juce::Component,
                               public SelectionObserver,
                               public EditEndObserver,
                               private ProjectObserver
{
public:
    // Bits of the remembered states.
    static constexpr uint8_t rowOpen = 2;
    static constexpr uint8_t contentsOpen = 4;

    SceneOutlinerComponent();
    ~SceneOutlinerComponent() override;

    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void selectionChanged(bool flag) override;
    void editEnded() override;
    // Inside an edit batch: the row (whose item was deleted) and the rows below it stop observing
    // and the row leaves the tree at the batch's end; false outside one.
    bool removeRowAtEditEnd(NodeItemTreeItem& row);

    // Builds the rows down to the item (or the pin, when the item is null), opens them, scrolls
    // to the row and selects it in the tree only.
    void revealItem(NodeItem* item, NodePin* pin);
    void collapseAll();
    void expandAll();

    juce::TreeView& getTree() { return tree; }
    NodeGraphTreeItem* getRootRow() const { return rootRow; }
    // The rows of an item, or of a pin, in no particular order.
    std::vector<NodeItemTreeItem*> rowsOf(const NodeItem* item) const;
    std::vector<NodeItemTreeItem*> rowsOfPin(const NodePin* pin) const;
    size_t rememberedStateCount() const { return itemRowState.size() + pinRowState.size(); }

    // For the rows.
    void fillGraphRow(NodeGraphTreeItem& row);
    void fillItemRow(NodeItemTreeItem* row);
    void addPinRows(NodeItemTreeItem& row, NodeItem* item);
    // A new row of the item (under the pin) appended to the parent, or inserted at the index;
    // opened when its item or pin was open before.
    NodeItemTreeItem* createItemRow(juce::TreeViewItem& parent, NodePin* pin, NodeItem* item, int index = -1);
    void enterRow(NodeItemTreeItem& row);
    void leaveRow(NodeItemTreeItem& row);
    uint8_t& itemState(const NodeItem* item);
    uint8_t& pinState(const NodePin* pin);
    // Whether events are arriving off the message thread: the rows leave them to a rebuild.
    bool handlesEventsHere();
    bool isStale() const { return stale; }

private:
    class StateKeeper;

    bool built = false;
    bool stale = false;
    std::atomic<bool> rebuildPosted{false};
    juce::TreeView tree{"tree"};
    NodeGraphTreeItem* rootRow = nullptr;
    std::set<std::pair<const NodeItem*, NodeItemTreeItem*>> rowsByItem;
    std::set<std::pair<const NodePin*, NodeItemTreeItem*>> rowsByPin;
    std::map<const NodeItem*, uint8_t> itemRowState;
    // With the node each pin belongs to, so that a node's deletion drops its pins' states.
    std::map<const NodePin*, std::pair<const Node*, uint8_t>> pinRowState;
    std::unique_ptr<StateKeeper> stateKeeper;
    // Rows waiting for the end of the edit batch; a row that dies before leaves the list.
    std::unordered_set<NodeItemTreeItem*> goneRows;

    void buildTree();
    void clearTree();
    void postRebuild();
    void forgetItem(const NodeItem* item);
    void forgetPinsOf(const Node* node, bool allOfThem);
    void projectClosing() override;
    void projectOpened() override;
};

class OutlineTabComponent : public juce::TabbedComponent
{
public:
    OutlineTabComponent() : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop) {}
    void currentTabChanged(int, const juce::String&) override {}
};

class OutlinerComponent : public OutlinerPane, public CollapsibleWorkPaneContent
{
public:
    OutlinerComponent();
    ~OutlinerComponent() override;
    // A work pane's maker of its content; the outliner shows the project's scene, not the graph.
    static std::unique_ptr<juce::Component> make(NodeGraph* graph);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void reveal(NodeItem* item, NodePin* pin) override { showItem(item, pin); }

    void collapseAll() override;
    void expandAll() override;
    void showItem(NodeItem* item, NodePin* pin);
    SceneOutlinerComponent& getScene() { return *scene; }
    OutlineTabComponent& getTabs() { return tabs; }

private:
    OutlineTabComponent tabs;
    SceneOutlinerComponent* scene;
};
