/*
 * Declares the bool value node: a single attribute that starts as false, no pins, and no behaviour
 * added by the class.
 */
#include "nodetypes/BoolNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace boolNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeBool(A_VALUE, "The value of the bool node", false),
};

const NodeInfo info(NT_BOOL, PT_BOOL, "|Values|Bool value", "Bool value", 25, NodeInfo::INIT_WITH_PIN_DEFAULTS,
                    createNodeOfClass<BoolNode>, nullptr, 0, attributes, uint32_t(std::size(attributes)));

} // namespace boolNodeDetail
