#pragma once
// A leaf of a window layout: which editor the pane shows, where its toolbar sits and whether it
// fills the window.

#include "nodes/Node.h"
#include "nodetypes/WorkPaneType.h"

// The editor a pane of the stored type shows: the windows show any other value as a graph editor.
WorkPaneType shownWorkPaneType(int32_t storedType);

// The maximized state belongs to the running window, not to a stored layout: it is hidden from
// the scene writer.
class WorkPaneNode : public Node
{
public:
    using Node::Node;

    bool isAttributeVisible(AttributeId id) const override;
};
