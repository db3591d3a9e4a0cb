#pragma once
// The scene's one selection: items (with or without their outgoing connections) and
// connections, named by their input pin. It lives in the change manager and shares its lock;
// the operations here only change the sets and say whether observers must be told.

#include <map>
#include <vector>

#include "nodes/NodeItem.h"
#include "nodes/NodePin.h"

class Node;

struct SelectedConnection
{
    NodePin* pin;
    Node* node;
    // The item through whose selection the connection was selected; null when selected itself.
    NodeItem* sourceItem;
};

class Selection
{
public:
    bool isSelected(const NodeItem* item) const;
    bool isPinSelected(const NodePin* pin) const;
    size_t itemCount() const { return items.size(); }
    size_t pinCount() const { return connections.size(); }
    void selectedItems(std::vector<NodeItem*>& out) const;
    void selectedPins(std::vector<NodePin*>& out) const;

    // Each returns whether something changed that observers must learn of.
    bool clear();
    bool addToSelection(NodeItem* item, bool withConnections);
    // Whether the item was selected; flag receives its withConnections flag.
    bool removeFromSelection(NodeItem* item, bool* flag = nullptr);
    bool addPin(NodePin* pin, NodeItem* sourceItem);
    bool removePin(NodePin* pin);
    // selectPin: the pin's connection itself, and with alsoSource the item it reads.
    bool selectPin(NodePin* pin, bool alsoSource);
    bool replaceItem(NodeItem* oldItem, NodeItem* newItem);

    bool afterItemDeleted(NodeItem* item);
    bool afterConnectionChanged(NodePin* pin);
    bool afterPinsChanged(Node* node);

private:
    std::map<NodeItem*, bool, ItemIdLess> items;
    std::map<NodePin*, SelectedConnection, PinOrder> connections;

    NodeItem* selectedSourceOf(const NodePin* pin) const;
    bool eraseConnectionsFrom(const NodeItem* source);
    bool eraseConnectionsOfNode(const Node* node);
};
