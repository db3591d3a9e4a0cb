#include "nodetypes/WorkPaneNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace workPaneNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeInt(A_TOOLBAR_PLACEMENT, "The toolbar placement position on the workpane.", 3),
    AttributeInfo::makeInt(A_TYPE, "The type of the workpane, i.e. a value of WorkPaneType.", WORK_PANE_GRAPH_EDITOR),
    AttributeInfo::makeBool(A_MAXIMIZED, "True if this work pane is maximized.", false),
};

const NodeInfo info(NT_WORK_PANE, PT_WORK_PANE, "Work pane", "Work pane", 0, 0, createNodeOfClass<WorkPaneNode>,
                    nullptr, 0, attributes, uint32_t(std::size(attributes)));

} // namespace workPaneNodeDetail

bool WorkPaneNode::isAttributeVisible(AttributeId id) const
{
    return id != A_MAXIMIZED;
}

WorkPaneType shownWorkPaneType(int32_t storedType)
{
    return storedType >= WORK_PANE_GRAPH_EDITOR && storedType <= WORK_PANE_OUTLINER ? WorkPaneType(storedType)
                                                                                     : WORK_PANE_GRAPH_EDITOR;
}
