#include "nodetypes/IntNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace intNodeDetail
{

Node* create(const NodeInfo& requested, NodeItemOwner* owner, const std::string& name, bool extra,
             bool configurePins, Vec2f position);

const AttributeInfo attributes[] = {
    AttributeInfo::makeInt3(A_VALUE, "The value of the int node.", {0, 0, 0}),
};

constexpr uint32_t flags = NodeInfo::INIT_WITH_PIN_DEFAULTS;
const NodeInfo info(NT_INT, PT_INT, "|Values|Int value", "Int value", 27, flags, create, nullptr, 0, attributes,
                    uint32_t(std::size(attributes)));
// An older id, kept so that stored items and scripts that name it still get an int node.
const NodeInfo int2Info(_NT_INT2, PT_INT, "Int2 value", "Int value", 26, flags, create, nullptr, 0, attributes,
                        uint32_t(std::size(attributes)));

Node* create(const NodeInfo&, NodeItemOwner* owner, const std::string& name, bool extra, bool configurePins,
             Vec2f position)
{
    return createNodeOfClass<IntNode>(info, owner, name, extra, configurePins, position);
}

} // namespace intNodeDetail
