#include "api/ApiItemAccess.h"
#include "api/zizuza.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"

namespace Zizuza
{
ApiNodeGraph* ApiNodeGraph::create(NodeGraphType type, ApiNodeGraph& owner)
{
    NodeGraph& graph = asGraph(&apiItemAccess::itemOf(&owner));
    if (&graph == &NullNodeGraph::instance())
        return nullptr;
    if (NodeTypeRegistry::instance().graphInfo(type) == nullptr)
    {
        Log::error("Can't create a graph of the unknown graph type %d", int(type));
        return nullptr;
    }
    NodeGraph* created = graph.createGraph(type, 0, "", false, {0.0f, 0.0f});
    return reinterpret_cast<ApiNodeGraph*>(static_cast<NodeItem*>(created));
}

NodeGraphType ApiNodeGraph::type() const
{
    return asGraph(&apiItemAccess::itemOf(this)).type();
}
} // namespace Zizuza
