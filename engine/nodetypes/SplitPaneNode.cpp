/*
 * Declares the split pane node type: two pins for the child panes, two attributes for the position
 * and direction of the split, and the NodeInfo that ties them to SplitPaneNode.
 */
#include "nodetypes/SplitPaneNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace splitPaneNodeDetail
{

// A layout is built by connecting panes: an empty side stays empty.
const NodePinInfo pins[] = {
    NodePinInfo(P_LEFT_WORK_PANE, PT_WORK_PANE, "Left work pane", "Work pane on the left (top) of the split.",
                NT_UNKNOWN),
    NodePinInfo(P_RIGHT_WORK_PANE, PT_WORK_PANE, "Right work pane", "Work pane on the right (bottom) of the split",
                NT_UNKNOWN),
};

// The left pane's share grows with the value, and 0.5 divides the area evenly. For a horizontal
// split, left and right stand for top and bottom.
const AttributeInfo attributes[] = {
    AttributeInfo::makeFloat(A_SPLIT_VALUE,
                             "The split placement between the 2 work panes, value in [0, 1]. 0 means the right child "
                             "is maximized, 1 means the left child is maximized.",
                             0.5f),
    AttributeInfo::makeBool(A_VERTICAL_SPLIT, "TRUE for a vertical split, FALSE for a horizontal split.", false),
};

// The node's own type is PT_WORK_PANE, the same as that of its pins, which is what lets one split
// be the child of another.
const NodeInfo info(NT_SPLIT_PANE, PT_WORK_PANE, "Split pane", "Split pane", 0, NodeInfo::EVALUATES_PINS,
                    createNodeOfClass<SplitPaneNode>, pins, uint32_t(std::size(pins)), attributes,
                    uint32_t(std::size(attributes)));

} // namespace splitPaneNodeDetail
