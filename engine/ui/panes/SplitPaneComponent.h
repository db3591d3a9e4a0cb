#pragma once
// A split of a window layout: a split-pane node's area shared between its two children (each a
// split or a work pane, built once from the nodes), side by side or stacked, with a 4-pixel
// divider kept at least 29 pixels from either edge. Dragging the divider writes the split value
// into the node; the pane lays itself out again only from the node's change, never directly.
//
// Threads: a change delivered off the message thread is posted there.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "nodes/ChangeEvent.h"

class Node;
class NodeGraph;

class SplitPaneComponent : public juce::Component, public NodeItemObserver
{
public:
    // A work pane for a work-pane node, a split for any other node, null for none. The graph
    // goes down the tree to every graph editor pane.
    static std::unique_ptr<juce::Component> create(Node* node, NodeGraph* graph);

    SplitPaneComponent(Node* node, NodeGraph* graph);
    ~SplitPaneComponent() override;

    juce::Component* firstChild() const { return first.get(); }
    juce::Component* secondChild() const { return second.get(); }
    // Where the divider's gap begins, along the split.
    int dividerPosition() const;
    // Takes back one of its own two children, shown alone elsewhere meanwhile, and writes false
    // to its node's A_MAXIMIZED; any other component is refused with "invalid restore". The split
    // owns its children throughout, so one that is shown elsewhere is still deleted with it.
    bool restoreChild(juce::Component* child);

    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void notify(const ChangeEvent& event, void* userData) override;

    static constexpr int edgeDistance = 29;
    static constexpr int dividerHalfWidth = 2;

private:
    Node* splitNode;
    bool vertical;
    std::unique_ptr<juce::Component> first;
    std::unique_ptr<juce::Component> second;
    float dragStartValue = -1.0f;

    Node& shownNode() const;
    int extent() const { return vertical ? getWidth() : getHeight(); }
};
