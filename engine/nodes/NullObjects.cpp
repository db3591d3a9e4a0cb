/*
 * Hands out one shared null node, null graph and null pin, so that a caller with a null or wrongly
 * kinded pointer still gets a reference it can use. The accessors log a line and then return the
 * instance; the casting helpers at the end check the kind and fall back to those accessors. Each
 * instance is a function static, built on first use and destroyed at program exit.
 */
#include "nodes/NullObjects.h"

#include "base/Log.h"
#include "nodes/NodeTypeRegistry.h"

namespace nullObjectsDetail
{
const NodeInfo& nullNodeInfo()
{
    static const NodeInfo info(NT_UNKNOWN, PT_UNKNOWN, "", "", 0, 0, nullptr, nullptr, 0, nullptr, 0);
    return info;
}

const NodeGraphInfo& nullGraphInfo()
{
    static const NodeGraphInfo info(NodeGraphType(0), PT_UNKNOWN, "", "", 0, 0, nullptr, nullptr, 0);
    return info;
}

const NodePinInfo& nullPinInfo()
{
    static const NodePinInfo info(P_UNKNOWN, PT_UNKNOWN, "", "Fallback pin in case someone tries to access a null pin",
                                  NT_UNKNOWN, 0, NodePinInfo::allVersionsEnd, "");
    return info;
}
} // namespace nullObjectsDetail

// The info static is complete before the node is, so it is destroyed later and stays valid through
// the node's own destruction.
NullNode::NullNode() : Node(nullObjectsDetail::nullNodeInfo()) {}

NullNode& NullNode::instance()
{
    static NullNode node;
    return node;
}

NullNodeGraph::NullNodeGraph() : NodeGraph(nullObjectsDetail::nullGraphInfo(), "", 0) {}

NullNodeGraph& NullNodeGraph::instance()
{
    static NullNodeGraph graph;
    return graph;
}

NullNodeGraph::~NullNodeGraph()
{
    if (ownedItems().empty())
        return;
    Log::error("Null node graph owned some items. Leaking them to avoid crashes.");
    leakItems();
}

NullNodePin::NullNodePin() : NodePin(nullObjectsDetail::nullPinInfo()) {}

NullNodePin& NullNodePin::instance()
{
    static NullNodePin pin;
    return pin;
}

NullNodePin::~NullNodePin()
{
    forgetWithoutEvents();
}

NodeItem& nullItem()
{
    reportError("Tried to access null item");
    return NullNode::instance();
}

NodeItemOwner& nullItemOwner()
{
    reportError("Tried to access null item owner");
    return NullNodeGraph::instance();
}

Node& nullNode()
{
    reportError("Tried to access null node");
    return NullNode::instance();
}

NodeGraph& nullNodeGraph()
{
    reportError("Tried to access null node graph");
    return NullNodeGraph::instance();
}

NodePin& nullNodePin()
{
    reportError("Tried to access null node pin");
    return NullNodePin::instance();
}

void reportCantDestroyNullHandle()
{
    reportError("Can't destroy null handle");
}

Node& asNode(NodeItem* item)
{
    // The accessor runs only in the failing branch, so a valid node logs nothing, while a graph
    // passed here logs "Tried to access null node" although the pointer is not null.
    return item && item->isNode() ? static_cast<Node&>(*item) : nullNode();
}

NodeGraph& asGraph(NodeItem* item)
{
    return item && item->isGraph() ? static_cast<NodeGraph&>(*item) : nullNodeGraph();
}

NodeGraph& ownerAsGraph(NodeItemOwner* owner)
{
    return owner && !owner->isPin ? static_cast<NodeGraph&>(*owner) : nullNodeGraph();
}

NodePin& ownerAsPin(NodeItemOwner* owner)
{
    return owner && owner->isPin ? static_cast<NodePin&>(*owner) : nullNodePin();
}
