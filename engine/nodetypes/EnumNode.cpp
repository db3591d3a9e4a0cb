#include "nodetypes/EnumNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace enumNodeDetail
{

// A new enum node holds 0 even where 0 is no item of the pins it feeds; taking a pin's default
// on creation inside a pin is what gives it a valid item.
const AttributeInfo attributes[] = {
    AttributeInfo::makeInt(A_VALUE, "The value of the enum node.", 0),
};

const NodeInfo info(NT_ENUM, PT_ENUM, "|Values|Enum value", "Enum value", 27, NodeInfo::INIT_WITH_PIN_DEFAULTS,
                    createNodeOfClass<EnumNode>, nullptr, 0, attributes, uint32_t(std::size(attributes)));

} // namespace enumNodeDetail
