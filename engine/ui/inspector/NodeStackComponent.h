#pragma once
// The node inspector pane: the content of a work pane of type 2 and the right half of the node
// graph window. It scrolls the stack of entries vertically (the viewport below) and stands in the
// application's work-pane registry while it exists, where the views that show an item elsewhere
// find it.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/panes/WorkPaneComponent.h"

class NodeGraph;
class NodeStackContainerComponent;

// Scrolls the stack; the stack keeps the viewport's width less the scroll bar. A "Node" drag
// released over it is taken and has no effect.
class NodeStackViewPortComponent : public juce::Viewport, public juce::DragAndDropTarget
{
public:
    NodeStackViewPortComponent();

    void resized() override;
    void visibleAreaChanged(const juce::Rectangle<int>& area) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    NodeStackContainerComponent& stack() const { return *container; }

private:
    NodeStackContainerComponent* container;
};

class NodeStackComponent : public juce::Component, public CollapsibleWorkPaneContent
{
public:
    NodeStackComponent();
    ~NodeStackComponent() override;

    // A work pane's maker of its content; the inspector shows the selection, not the graph.
    static std::unique_ptr<juce::Component> make(NodeGraph* graph);

    void resized() override;

    // The pane toolbar's "collapse all" and "expand all".
    void collapseAll() override;
    void expandAll() override;

    NodeStackViewPortComponent& viewport() const { return *view; }
    NodeStackContainerComponent& stack() const { return view->stack(); }

private:
    std::unique_ptr<NodeStackViewPortComponent> view;
};
