#pragma once
// Stand-ins for null or wrongly kinded items, owners, nodes, graphs and pins: the accessors write
// one error line and return an ordinary object of the right class whose version is 0, so the
// operation goes on harmlessly.

#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"

class NullNode : public Node
{
public:
    static NullNode& instance();

    NodePin* createDynamicPin(NodePinType, const std::string&) override { return nullptr; }

private:
    NullNode();
};

class NullNodeGraph : public NodeGraph
{
public:
    static NullNodeGraph& instance();

    ~NullNodeGraph() override;
    void destroyItem(NodeItem*, bool) override {}
    Node* replaceItemWithNode(NodeItem*, NodeType, bool, bool, bool) override { return nullptr; }
    NodeGraph* replaceItemWithGraph(NodeItem*, NodeGraphType, bool, bool) override { return nullptr; }

private:
    NullNodeGraph();
};

class NullNodePin : public NodePin
{
public:
    static NullNodePin& instance();

    ~NullNodePin() override;
    void destroyItem(NodeItem*, bool) override {}
    Node* replaceItemWithNode(NodeItem*, NodeType, bool, bool, bool) override { return nullptr; }
    NodeGraph* replaceItemWithGraph(NodeItem*, NodeGraphType, bool, bool) override { return nullptr; }

private:
    NullNodePin();
};

NodeItem& nullItem();
NodeItemOwner& nullItemOwner();
Node& nullNode();
NodeGraph& nullNodeGraph();
NodePin& nullNodePin();
void reportCantDestroyNullHandle();

// The item as a node or graph, or the null object after its line.
Node& asNode(NodeItem* item);
NodeGraph& asGraph(NodeItem* item);
// The owner as a graph or pin, or the null object after its line.
NodeGraph& ownerAsGraph(NodeItemOwner* owner);
NodePin& ownerAsPin(NodeItemOwner* owner);
