#pragma once
// The canvas of the node graph editor: one node graph shown as boxes, pins and wires that follow
// every change event of the graph, the change manager's selection mirrored, wheel zoom and
// scroll, an overview square in the top-left corner, the delete keys and pin tooltips; the mouse
// gestures (select, move, connect, cut, lasso, pan, open sub-graphs, connect one output to many
// inputs), the right-button menus, and drops of nodes and files.
//
// Gestures: a press chooses a state and the drags and the release act by it. Wire drags, cuts
// and multi-connect change connections without undo steps; an item drag is one mergeable undo
// step; menu commands and drops are one transaction each.
//
// Graph units map to panel pixels as pixel = graph * zoom + view offset. The drawn elements
// (NGEComponent) are owned here and painted inside this component's paint call.
//
// Threads: change events arrive on whatever thread edits the graph, inside the change manager's
// delivery and under its lock. The component lists change only there (or on the message thread
// holding that lock), and painting, hit tests and the wheel hold the same lock, so a client
// thread's edit never meets a paint half-way. A delivery off the message thread never takes the
// toolkit's message-manager lock (the message thread may be waiting for the change manager's
// lock): it posts one coalesced repaint to the message thread instead.
//
// Inside an edit batch of the change manager (the deletion of a selection) removed boxes and
// wires are only marked: the lists are compacted, the overview laid out and the panel repainted
// once, when the batch ends. Outside one, each change is applied at once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "nodes/ChangeEvent.h"
#include "nodes/ChangeManager.h"
#include "ui/WorkPaneRegistry.h"

class ConnectionCutter;
class ConnectorComponent;
class NodeItemComponent;
class NodeLasso;
class OurToolTipWindow;
class PinComponent;

enum InteractionState : int
{
    UNKNOWN_STATE,
    MAP_STATE,
    CONNECTOR_STATE,
    ITEM_STATE,
    CUTTER_STATE,
    LASSO_STATE,
    PAN_STATE,
    RMB_STATE,
};

class NodeGraphEditorPanel : public GraphEditorPane,
                             public SelectionObserver,
                             public juce::TooltipClient,
                             public NodeItemObserver,
                             public EditEndObserver,
                             public juce::DragAndDropTarget,
                             public juce::FileDragAndDropTarget
{
public:
    // A null graph shows the node system's empty null graph.
    explicit NodeGraphEditorPanel(NodeGraph* graph);
    ~NodeGraphEditorPanel() override;

    // What the delete keys do (the application's "delete the selected items"); registered by the
    // application at start, since it lies above this layer. Null: the keys do nothing.
    static void setDeleteAction(std::function<void()> action);
    // The widest a row of boxes may be to show whole at zoom 1 in a panel of the size when it
    // first scrolls its items into view: beside the overview square, within the scroll margins.
    static float rowWidthShownWhole(float width, float height);

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override { repaint(); }
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    juce::String getTooltip() override;
    void notify(const ChangeEvent& event, void* userData) override;
    void editEnded() override;
    void selectionChanged(bool flag) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    // Posts the import to the message thread; nothing else happens during the drop.
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    // Creates the files' items in a column below the view point, one undo step for the drop.
    void importFiles(const juce::StringArray& files, juce::Point<int> viewPosition);

    NodeGraph* shownGraph() const override { return graph; }
    Zizuza::Vec2<float> mouseGraphPosition() const override;
    Zizuza::Vec2<float> visibleCentre() const override;
    void showItem(NodeGraph* shown, NodeItem* item) override;

    float getZoom() const { return zoom; }
    juce::Point<float> getViewOffset() const { return viewOffset; }
    juce::AffineTransform getViewTransform() const;
    // Sets zoom and offset (the gestures' pan and zoom) and repaints.
    void setView(float newZoom, juce::Point<float> newOffset);
    NodeGraph* getGraph() const { return graph; }
    juce::Point<float> viewToGraph(juce::Point<float> view) const;
    juce::Point<float> graphToView(juce::Point<float> graphPoint) const;
    NodeItemComponent* findComponent(const NodeItem* item) const;
    // The box that a graph point hits; boxes drawn later (selected ones) are hit first.
    NodeItemComponent* findComponentAt(juce::Point<float> graphPoint) const;

    void zoomToFit();
    void arrangeItems(bool unfold);
    void showItem(NodeItem* item);
    // The shown graph was deleted (on another thread): the panel shows the empty null graph until
    // its tab goes.
    void forgetGraph();
    bool graphWasDeleted() const { return deletedGraph; }

    // The right-button menus, shown at the event.
    void showPanelMenu(const juce::MouseEvent& event);
    void showItemMenu(const juce::MouseEvent& event, NodeItem* item);
    // What the menus' entries do at a graph point (for the menus, and for tests).
    void performPanelMenuEntry(int id, juce::Point<float> graphPoint);
    void performItemMenuCommand(int id, NodeItem* item, juce::Point<float> graphPoint);

    // The gestures' parts.
    void selectByClick(NodeItem* item, const juce::MouseEvent& event);
    void startWireDrag(PinComponent& pin);
    void updateWireDrag(const juce::MouseEvent& event);
    void finishWireDrag();
    void moveSelectedItems(juce::Point<float> graphPoint);
    void autoScroll(const juce::MouseEvent& event);
    void openGraph(NodeItemComponent& component);

    InteractionState getState() const { return state; }
    ConnectorComponent* getPendingConnector() const { return pendingConnector; }
    // The dashed wires the multi-connect menu shows; painted over the others.
    std::vector<ConnectorComponent*>& getPreviewConnectors() { return previewConnectors; }
    OurToolTipWindow& getDragTooltip() { return *dragTooltip; }

    // For the drawn elements.
    void updateConnectorEnds(const NodeItemComponent& component);
    void removeConnectorsOfPin(const PinComponent& pin);
    void refreshConnectorsOfItem(const NodeItem* item);
    // The rectangle now when on the message thread; else the whole panel, later, on it.
    void repaintArea(juce::Rectangle<int> area);
    void repaintFromAnyThread();

    // Boxes in paint order and wires, for the gestures and tests. Outside an edit batch no entry
    // is a removed one (an item entry with a null item, a wire entry with a null connector).
    struct ConnectorEntry
    {
        std::unique_ptr<ConnectorComponent> connector;
        PinComponent* input;
        PinComponent* output;
    };
    std::vector<NodeItemComponent*> itemComponents() const;
    const std::vector<ConnectorEntry>& connectors() const { return connectorEntries; }
    ConnectorComponent* findConnector(const NodePin* input) const;
    float getOverviewSize() const { return overviewSize; }
    float getOverviewScale() const { return overviewScale; }
    juce::Point<float> getOverviewOffset() const { return overviewOffset; }
    NodeLasso& getLasso() { return *lasso; }
    ConnectionCutter& getCutter() { return *cutter; }

protected:
    // The image question of a drop: the node type for its images (colour, grayscale or alpha
    // image texture), or 0 when dismissed. A menu at the mouse.
    virtual int askImageNodeType();

private:
    juce::Point<float> viewOffset{100.0f, 0.0f};
    bool needsFirstScroll = true;
    float overviewSize = 100.0f;
    float overviewScale = 1.0f;
    juce::Point<float> overviewOffset;
    NodeGraph* graph;
    std::vector<std::pair<NodeItem*, std::unique_ptr<NodeItemComponent>>> itemEntries;
    std::unordered_map<const NodeItem*, size_t> itemIndex;
    std::vector<ConnectorEntry> connectorEntries;
    std::unordered_map<const NodePin*, size_t> connectorIndex;
    // The wires (by input pin) that end at each box, so a box's wires are found without a walk
    // over all of them.
    std::unordered_map<const NodeItemComponent*, std::unordered_set<const NodePin*>> wiresOfBox;
    // Removed entries wait in the lists until the end of the edit batch.
    bool removedEntries = false;
    bool repaintAtEditEnd = false;
    std::unique_ptr<NodeLasso> lasso;
    std::unique_ptr<ConnectionCutter> cutter;
    float zoom = 1.0f;
    std::atomic<bool> repaintPosted{false};
    bool deletedGraph = false;

    InteractionState state = UNKNOWN_STATE;
    juce::Point<float> dragStart;
    NodeItemComponent* pressedItem = nullptr;
    bool pressedItemWasSelected = false;
    juce::Point<int> lastMousePosition;
    ConnectorComponent* pendingConnector = nullptr;
    std::unique_ptr<ConnectorComponent> ownedPendingConnector;
    PinComponent* pendingInputPin = nullptr;
    PinComponent* pendingOutputPin = nullptr;
    bool multiConnectUsed = false;
    std::set<NodeItem*> lassoKeptItems;
    std::vector<NodePin*> cutPins;
    std::vector<ConnectorComponent*> previewConnectors;
    std::unique_ptr<OurToolTipWindow> dragTooltip;
    // The lock a drag holds, which a modal loop inside it lets go.
    ChangeManager::LockHold* gestureLock = nullptr;

    std::unique_ptr<NodeItemComponent> createComponentFor(NodeItem* item);
    void addItem(NodeItem* item);
    void addConnector(PinComponent& input, PinComponent& output);
    NodeItemComponent* componentForSource(NodeItem* source) const;
    NodeItemComponent* componentForReader(NodeItem* reader) const;
    void connectInputs(NodeItemComponent& component);
    void connectOutputs(NodeItemComponent& component);
    ConnectorEntry* wireAt(const NodePin* input);
    void removeConnector(const NodePin* input);
    // Marks the wire removed; compactSoon() drops it from the list.
    void markConnectorRemoved(const NodePin* input);
    // The box's wires, or only those at one of its pins.
    void markConnectorsRemoved(const NodeItemComponent& component, const PinComponent* onlyPin);
    // Drops the removed entries now, or at the end of the open edit batch; true when deferred.
    bool compactSoon();
    void compactNow();
    bool deferToEditEnd();
    void removeConnectorsOf(const NodeItemComponent& component);
    void removeItem(NodeItem* item);
    void connectionChanged(NodePin* pin);
    void itemMoved(NodeItem* item);
    void syncSelection();
    void reindexItems(size_t from);
    void reindexConnectors(size_t from);
    juce::Rectangle<float> itemsBox() const;
    void scrollToShow(juce::Rectangle<float> box);
    void updateOverview();
    void repaintOverview();
    void paintOverview(juce::Graphics& g);
    bool scrollWheelZooms(const juce::ModifierKeys& mods) const;

    bool pressOnOverview(const juce::MouseEvent& event);
    bool pressOnConnector(const juce::MouseEvent& event, juce::Point<float> at);
    bool pressOnItemOrPin(const juce::MouseEvent& event, juce::Point<float> at);
    void pressOnCanvas(const juce::MouseEvent& event, juce::Point<float> at);
    void popupPress(const juce::MouseEvent& event, juce::Point<float> at);
    void centreOnOverviewPoint(juce::Point<float> at);
    void wireStep(const juce::MouseEvent& event);
    void takeConnectionOff(juce::Point<float> at);
    void runMultiConnect(NodeItemComponent& target);
    void cutterStep(juce::Point<float> at);
    void lassoStep(juce::Point<float> at);
    void panStep(const juce::MouseEvent& event);
    void itemDragEnd(const juce::MouseEvent& event);
    void cutterEnd();
    void setPendingConnector(std::unique_ptr<ConnectorComponent> connector);
    // A gesture lets go of a box, its pins or a wire that goes away under it.
    void forgetGestureParts(const NodeItemComponent& component);
    bool pinsTakePresses() const;
    // One dropped file's item (null when it gives none); imageType holds the drop's answer to the
    // image question.
    NodeItem* importFile(const juce::String& path, juce::Point<float> at, int& imageType);
};
