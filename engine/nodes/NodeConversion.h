#pragma once
// Upgrading nodes stored by older versions: the record shared by all node upgrades of one
// root-graph conversion, and the helpers node types use to carry connections from an old pin
// to a new pin of another pin type.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "nodes/NodeTypes.h"

class Node;
class NodePin;

class ConversionContext
{
public:
    // A pin is named by its node's id and its process-wide creation number, never by its
    // address: a pin freed during the conversion cannot be mistaken for a new one at the same
    // address.
    using PinKey = std::pair<int32_t, uint64_t>;

    static PinKey keyOf(const NodePin& pin);

    // Pins of nodes not yet converted that get connected to a replacement item when their own
    // node is converted.
    std::map<PinKey, Node*> pendingInputs;
    // Nodes (by id) an upgrade step has already handled.
    std::set<int32_t> visitedNodes;
    // Loops of connections that a carry-over met, each named by the smallest id on it, so that
    // every loop is reported once however many readers reach it.
    std::set<int32_t> reportedLoops;
    // Ids of the items at which a level walk of this pass met a cycle and reported it: a loop
    // through one of them (or through an item inside one) is the same cycle, told once.
    std::set<int32_t> cycleItemsReported;
};

using PinPredicate = std::function<bool(const NodePin&)>;

// Carries the input of oldPin over to newPin, whose pin type is newType: a chain of linker
// nodes is rebuilt for the new type, a source is replaced by a node of defaultType, and other
// readers of a replaced source are connected to the replacement when they are converted. When
// a reader of the source does not accept the change, newPin gets a default node and the old
// chain stays. A chain that loops back on itself or to the node being converted has no source
// to carry over: it is reported once and left as it is, and newPin keeps what it holds.
void retypeInputChain(NodePin& oldPin, NodePin& newPin, NodePinType newType, NodeType defaultType,
                      const PinPredicate& accepts, ConversionContext& context);

// True when every destination pin of the node other than excepted accepts; a pin of a linker
// node stands for all destination pins of that linker.
bool allDestinationsAccept(const Node& node, const PinPredicate& accepts, const NodePin* excepted);

// The node the pin reads when it is its only reader (through linker nodes), else null.
Node* exclusiveSourceNode(const NodePin& pin);

// True the first time for a node (and always for a null node).
bool markVisited(ConversionContext& context, const Node* node);
