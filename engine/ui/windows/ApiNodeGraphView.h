#pragma once
// The node graph window a client of the exported interface opens: one graph in a graph editor
// pane with a node inspector pane on its right, both with their toolbars on their left edges.
// The layout is data: a split-pane node with two work-pane nodes in a private root graph of the
// window, which the split pane component builds the panes from. The window runs modally; it
// remembers its last place and size (full screen too) for the next one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "nodes/RootNodeGraph.h"
#include "ui/windows/WindowStateRestore.h"

class NodeItem;

class ApiNodeGraphView : public juce::DocumentWindow
{
public:
    // With unfold the shown graph is laid out first, its bottom row wrapped to the editor's width;
// items made without a place (through the exported interface) are placed either way. A node
// instead of a graph shows no graph.
    ApiNodeGraphView(NodeItem& item, bool unfold);
    ~ApiNodeGraphView() override;

    // Stores the window's state for the next window, then hides it, which ends its modal loop.
    void closeButtonPressed() override;

    RootNodeGraph& layout() { return layoutGraph; }

    // The state text of the last window closed through its close button; empty until then.
    static juce::String& windowState();

private:
    RootNodeGraph layoutGraph;
    std::unique_ptr<WindowStateRestore> restore;

    void buildLayout(NodeGraph* graph, bool unfold);
    // The width the graph's rows wrap to: what the graph editor shows whole at zoom 1 in the
    // window's opening size.
    float openingRowWidth();
};
