/*
 * Declares the string value type: it has no pins, hence the null array with count 0, and takes its
 * text from one attribute.
 */
#include "nodetypes/StringNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace stringNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeString(A_VALUE, "The value of the string node", ""),
};

const NodeInfo info(NT_STRING, PT_STRING, "|Values|String value", "String value", 29,
                    NodeInfo::INIT_WITH_PIN_DEFAULTS, createNodeOfClass<StringNode>, nullptr, 0, attributes,
                    uint32_t(std::size(attributes)));

} // namespace stringNodeDetail
