#include "api/ApiItemAccess.h"
#include "api/zizuza.h"
#include "nodes/Node.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"

namespace Zizuza
{
ApiNode* ApiNode::create(NodeType type, ApiNodeGraph& graph, bool configurePins)
{
    NodeGraph& owner = asGraph(&apiItemAccess::itemOf(&graph));
    if (&owner == &NullNodeGraph::instance())
        return nullptr;
    if (NodeTypeRegistry::instance().nodeInfo(type) == nullptr)
    {
        Log::error("Can't create a node of the unknown node type %d", int(type));
        return nullptr;
    }
    Node* node = owner.createNode(type, 0, "", false, configurePins, {0.0f, 0.0f});
    return reinterpret_cast<ApiNode*>(static_cast<NodeItem*>(node));
}

NodeType ApiNode::type() const
{
    return asNode(&apiItemAccess::itemOf(this)).type();
}
} // namespace Zizuza
