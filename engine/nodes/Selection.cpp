#include "nodes/Selection.h"

#include "nodes/Node.h"
#include "nodes/NodeGraph.h"

namespace selectionDetail
{
// The graph an output linker stands for, or null when it is not owned by a graph.
NodeGraph* graphOfLinker(const NodeItem* linker)
{
    NodeItemOwner* owner = linker->owner();
    return owner && !owner->isPin ? static_cast<NodeGraph*>(owner) : nullptr;
}

// The item a connection is drawn from: the connected node, or the graph of an output linker.
NodeItem* drawnSource(Node* connected)
{
    if (connected && connected->isOutputLinker())
        if (NodeGraph* graph = graphOfLinker(connected))
            return graph;
    return connected;
}
} // namespace selectionDetail

bool Selection::isSelected(const NodeItem* item) const
{
    return item && items.count(const_cast<NodeItem*>(item)) != 0;
}

bool Selection::isPinSelected(const NodePin* pin) const
{
    return pin && connections.count(const_cast<NodePin*>(pin)) != 0;
}

void Selection::selectedItems(std::vector<NodeItem*>& out) const
{
    out.clear();
    for (const auto& entry : items)
        out.push_back(entry.first);
}

void Selection::selectedPins(std::vector<NodePin*>& out) const
{
    out.clear();
    for (const auto& entry : connections)
        out.push_back(entry.first);
}

bool Selection::clear()
{
    const bool hadAny = !items.empty() || !connections.empty();
    items.clear();
    connections.clear();
    return hadAny;
}

bool Selection::addPin(NodePin* pin, NodeItem* sourceItem)
{
    return connections.emplace(pin, SelectedConnection{pin, pin->node(), sourceItem}).second;
}

bool Selection::removePin(NodePin* pin)
{
    return connections.erase(pin) != 0;
}

bool Selection::addToSelection(NodeItem* item, bool withConnections)
{
    auto inserted = items.emplace(item, withConnections);
    bool added = inserted.second;
    if (!added)
        inserted.first->second = withConnections;
    if (!withConnections)
        return added;
    auto addOutgoing = [&](Node& source) {
        for (NodePin* pin : source.destinations())
            added = addPin(pin, &source) || added;
    };
    if (item->isNode())
        addOutgoing(static_cast<Node&>(*item));
    else
        for (Node* linker : static_cast<NodeGraph*>(item)->outputLinkers())
            addOutgoing(*linker);
    return added;
}

bool Selection::eraseConnectionsFrom(const NodeItem* source)
{
    bool erased = false;
    for (auto it = connections.begin(); it != connections.end();)
    {
        if (it->second.sourceItem == source)
        {
            it = connections.erase(it);
            erased = true;
        }
        else
            ++it;
    }
    return erased;
}

bool Selection::eraseConnectionsOfNode(const Node* node)
{
    bool erased = false;
    for (auto it = connections.begin(); it != connections.end();)
    {
        if (it->second.node == node)
        {
            it = connections.erase(it);
            erased = true;
        }
        else
            ++it;
    }
    return erased;
}

bool Selection::removeFromSelection(NodeItem* item, bool* flag)
{
    auto found = items.find(item);
    if (found == items.end())
    {
        if (item->isOutputLinker())
            eraseConnectionsFrom(item);
        return false;
    }
    const bool withConnections = found->second;
    items.erase(found);
    if (flag)
        *flag = withConnections;
    if (withConnections)
    {
        if (item->isNode())
            eraseConnectionsFrom(item);
        else
            for (Node* linker : static_cast<NodeGraph*>(item)->outputLinkers())
                eraseConnectionsFrom(linker);
    }
    return true;
}

bool Selection::selectPin(NodePin* pin, bool alsoSource)
{
    bool added = addPin(pin, nullptr);
    if (!added)
        connections.at(pin).sourceItem = nullptr;
    if (alsoSource && pin->connectedItem())
        added = addToSelection(selectionDetail::drawnSource(pin->connectedItem()), false) || added;
    return added;
}

bool Selection::replaceItem(NodeItem* oldItem, NodeItem* newItem)
{
    bool withConnections = false;
    if (!removeFromSelection(oldItem, &withConnections))
        return false;
    addToSelection(newItem, withConnections);
    return true;
}

NodeItem* Selection::selectedSourceOf(const NodePin* pin) const
{
    Node* connected = pin->connectedItem();
    if (!connected)
        return nullptr;
    auto found = items.find(selectionDetail::drawnSource(connected));
    return found != items.end() && found->second ? connected : nullptr;
}

bool Selection::afterItemDeleted(NodeItem* item)
{
    bool removed = false;
    if (!items.empty())
        removed = removeFromSelection(item);
    if (!connections.empty() && item->isNode())
        removed = eraseConnectionsOfNode(static_cast<Node*>(item)) || removed;
    return removed;
}

bool Selection::afterConnectionChanged(NodePin* pin)
{
    if (items.empty())
        return false;
    auto found = connections.find(pin);
    if (found == connections.end())
    {
        NodeItem* source = selectedSourceOf(pin);
        return source && addPin(pin, source);
    }
    if (!found->second.sourceItem)
        return false;
    if (NodeItem* source = selectedSourceOf(pin))
        found->second.sourceItem = source;
    else
        connections.erase(found);
    return true;
}

bool Selection::afterPinsChanged(Node* node)
{
    if (connections.empty())
        return false;
    bool changed = eraseConnectionsOfNode(node);
    if (items.empty())
        return changed;
    for (uint32_t i = 0; i < node->pinCount(); ++i)
    {
        NodePin* pin = node->pinByIndex(i);
        if (NodeItem* source = selectedSourceOf(pin))
            changed = addPin(pin, source) || changed;
    }
    return changed;
}
