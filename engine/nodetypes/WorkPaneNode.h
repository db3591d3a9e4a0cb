#pragma once
// A leaf of a window layout: which editor the pane shows, where its toolbar sits and whether it
// fills the window.

#include "nodes/Node.h"

// What a work pane shows; the windows show any other value as a graph editor.
enum WorkPaneType : int32_t
{
    WORK_PANE_GRAPH_EDITOR = 1,
    WORK_PANE_NODE_INSPECTOR = 2,
    WORK_PANE_RENDER_VIEWPORT = 3,
    WORK_PANE_OUTLINER = 4,
};

// The editor a pane of the stored type shows: unknown types show a graph editor.
WorkPaneType shownWorkPaneType(int32_t storedType);

// The maximized state belongs to the running window, not to a stored layout: it is hidden from
// the scene writer.
class WorkPaneNode : public Node
{
public:
    using Node::Node;

    bool isAttributeVisible(AttributeId id) const override;
};
