/*
 * Registers a node type with three string attributes and no pins, and reports a change on
 * evaluation once each string has text.
 */
#include "nodetypes/NIMVersionNode.h"

#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace nimVersionNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeString(A_NIM_GUID, "GUID of the scene on NIM.", ""),
    AttributeInfo::makeString(A_NIM_PARENT_GUID, "GUID of the parent scene version on NIM.", ""),
    AttributeInfo::makeString(A_NIM_ROOT_GUID, "GUID of the root scene version on NIM.", ""),
};

const NodeInfo info(NT_NIM_VERSION, PT_UNKNOWN, "NIM Version", "NIM Version", 0, 0, createNodeOfClass<NIMVersionNode>,
                    nullptr, 0, attributes, uint32_t(std::size(attributes)));

} // namespace nimVersionNodeDetail

bool NIMVersionNode::onEvaluate()
{
    for (AttributeId id : {A_NIM_GUID, A_NIM_PARENT_GUID, A_NIM_ROOT_GUID})
    {
        const char* text = attributes().valueById(id).getString();
        // Null is ruled out before the first character is read. Nothing is compared with earlier
        // values, so a complete node returns true at every evaluation.
        if (text == nullptr || text[0] == '\0')
            return false;
    }
    return true;
}
