#pragma once
// A leaf of a window layout: one work-pane node shown as its content (graph editor, node
// inspector, render viewport or outliner, by the node's A_TYPE) beside its toolbar. The pane
// follows its node (kind, toolbar placement), the toolbar layout of its kind in the local
// preferences (shared by every pane of the kind) and the project settings, and carries out the
// commands of its toolbar's items.
//
// Threads: observations are delivered on the editing thread; one that arrives off the message
// thread is posted there, and only the message thread touches the components.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "nodes/ChangeEvent.h"

class Node;
class NodeGraph;
class ToolbarComboBox;
class WorkPaneToolbar;
class WorkPaneToolbarItemFactory;

// Content whose entries the collapse and expand items act on (the node inspector's stack, the
// outliner's rows).
class CollapsibleWorkPaneContent
{
public:
    virtual void collapseAll() = 0;
    virtual void expandAll() = 0;

protected:
    ~CollapsibleWorkPaneContent() = default;
};

class WorkPaneComponent;

// Content that keeps its pane's items in step and carries out their commands itself (the render
// viewport's).
class CommandedWorkPaneContent
{
public:
    // The pane took the content.
    virtual void attachToPane(WorkPaneComponent& pane) = 0;
    virtual void updatePaneToolbar(WorkPaneComponent& pane) = 0;
    virtual void paneButtonClicked(WorkPaneComponent& pane, juce::ToolbarItemComponent& item) = 0;
    virtual void paneComboChanged(WorkPaneComponent& pane, int itemId, int selectedId) = 0;

protected:
    ~CommandedWorkPaneContent() = default;
};

class WorkPaneComponent : public juce::Component, public juce::Button::Listener, public NodeItemObserver
{
public:
    // What a pane of a kind shows. The graph editor is built in; the views of the other kinds
    // register their makers at start. A kind without a maker shows an empty pane.
    using ContentMaker = std::unique_ptr<juce::Component> (*)(NodeGraph* graph);
    static void setContentMaker(int paneKind, ContentMaker maker);

    // The graph is shown by a graph editor pane; null shows none.
    WorkPaneComponent(Node* node, NodeGraph* graph);
    ~WorkPaneComponent() override;

    Node* node() const { return paneNode; }
    juce::Component* content() const { return paneContent.get(); }
    WorkPaneToolbar& toolbar() const { return *paneToolbar; }
    WorkPaneToolbarItemFactory& itemFactory() const { return *factory; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    // A pane built before it joined an area that shows one pane alone offers the maximise item
    // from then on (a stored layout that holds it is read again).
    void parentHierarchyChanged() override;
    void notify(const ChangeEvent& event, void* userData) override;
    void buttonClicked(juce::Button* button) override;

    // The toggle, enabled and selection states of the items.
    void updateToolbar();
    int toolbarPlacement() const;
    void setToolbarPlacement(int placement);
    // Runs the customisation dialog modally, then stores the layout for every pane of the kind.
    void customiseToolbar();
    // Inside an area that shows one pane alone: shows this pane alone, or the whole layout again
    // when it already is, and records that in A_MAXIMIZED. Elsewhere nothing happens.
    void toggleMaximised();
    void toolbarComboChanged(ToolbarComboBox& combo);

    // An item's toggle (a combo: its selected id) and enabled state; items not shown are skipped.
    void setItemState(int itemId, bool toggled, bool enabled);
    void setItemSelection(int itemId, int selectedId, bool enabled);
    void setItemTooltip(int itemId, const juce::String& tooltip);

    // The current project's settings node, or the null node.
    static Node& projectSettings();

    static constexpr int toolbarThickness = 26;

private:
    Node* paneNode;
    std::unique_ptr<WorkPaneToolbarItemFactory> factory;
    std::unique_ptr<WorkPaneToolbar> paneToolbar;
    std::unique_ptr<juce::Component> paneContent;
    // The work-pane type the content stands under in the registry; 0 for none.
    int registeredKind = 0;
    bool offersMaximise = false;
    // Compared with events only, never read.
    const NodeItem* observedPreferences = nullptr;
    const NodeItem* observedProjectSettings = nullptr;

    int kind() const;
    void createContent(int paneKind, NodeGraph* graph);
    void removeContent();
    void reloadToolbar();
    CommandedWorkPaneContent* commandedContent() const;
    void applyChange(const NodeItem* item, bool kindChanged);
};
