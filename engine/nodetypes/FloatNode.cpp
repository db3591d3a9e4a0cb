/*
 * Describes the float value node under three type ids that share one attribute and one create
 * function. Whichever id is requested, create builds the node from the main record.
 */
#include "nodetypes/FloatNode.h"

#include "nodetypes/NodeTypeDeclaration.h"

namespace floatNodeDetail
{

// Declared ahead because the records below need its address, while its body needs the main record.
Node* create(const NodeInfo& requested, NodeItemOwner* owner, const std::string& name, bool extra,
             bool configurePins, Vec2f position);

const AttributeInfo attributes[] = {
    AttributeInfo::makeFloat3(A_VALUE, "The value of the float node.", {0, 0, 0}),
};

constexpr uint32_t flags = NodeInfo::INIT_WITH_PIN_DEFAULTS;
const NodeInfo info(NT_FLOAT, PT_FLOAT, "|Values|Float value", "Float value", 26, flags, create, nullptr, 0,
                    attributes, uint32_t(std::size(attributes)));
// Older ids, kept so that stored items and scripts that name them still get a float node.
const NodeInfo float2Info(_NT_FLOAT2, PT_FLOAT, "Float2 value", "Float value", 26, flags, create, nullptr, 0,
                          attributes, uint32_t(std::size(attributes)));
const NodeInfo float3Info(_NT_FLOAT3, PT_FLOAT, "Float3 value", "Float value", 26, flags, create, nullptr, 0,
                          attributes, uint32_t(std::size(attributes)));

// The requested record stays unnamed because it is ignored: passing it on would give the node the
// older id as its type, where asking for _NT_FLOAT3 must yield NT_FLOAT.
Node* create(const NodeInfo&, NodeItemOwner* owner, const std::string& name, bool extra, bool configurePins,
             Vec2f position)
{
    return createNodeOfClass<FloatNode>(info, owner, name, extra, configurePins, position);
}

} // namespace floatNodeDetail
