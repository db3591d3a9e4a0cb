#pragma once
// How the exported node interface reaches pins: the node behind a handle (the null node for a
// null handle), the three addressings of a pin with their quiet finds and reporting lookups, and
// the "doesn't have a pin" lines of the log flag apiNodeSystem.

#include <cstdint>
#include <string>

#include "api/ApiItemAccess.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"

class NodeInfo;
class NodeGraphInfo;

namespace apiPinAccess
{
// The node behind the handle; the null node after its line for a null handle or a graph.
Node& nodeOf(const Zizuza::ApiNode* handle);
// The node handle of an engine node, null for none.
Zizuza::ApiNode* toHandle(Node* node);
Zizuza::ApiItem* toHandle(NodeItem* item);
Zizuza::ApiNodeGraph* toHandle(NodeGraph* graph);
// The node a source handle names: null for null, the null node (which nothing accepts) after
// its line for a graph.
Node* sourceNode(const Zizuza::ApiNode* handle);
bool isNullPin(const NodePin& pin);

struct PinById
{
    PinId id;
};

struct PinByName
{
    const char* name;
};

struct PinByIndex
{
    uint32_t index;
};

// The pin without any line; null when the node lacks it. An id finds static pins only.
NodePin* findPin(Node& node, PinById address);
NodePin* findPin(Node& node, PinByName address);
NodePin* findPin(Node& node, PinByIndex address);
// The pin, or the null pin after the node system's lines (none of its own for a name).
NodePin& resolvePin(Node& node, PinById address);
NodePin& resolvePin(Node& node, PinByName address);
NodePin& resolvePin(Node& node, PinByIndex address);
// "P_DIFFUSE (12)", "'name'" or "[3]", as the missing-pin lines name pins.
std::string pinAddressText(PinById address);
std::string pinAddressText(PinByName address);
std::string pinAddressText(PinByIndex address);
// The pin's place in the node's index space: static pins first, then dynamic pins.
uint32_t indexOf(const Node& node, const NodePin& pin);

template <typename Address>
void reportMissingPin(const Zizuza::ApiNode* handle, Address address)
{
    Log::error("%s doesn't have a pin %s", apiItemAccess::describeHandle(handle).c_str(),
               pinAddressText(address).c_str());
}

// With the log flag on: the missing-pin line when the node lacks the pin.
template <typename Address>
void checkPinPresence(const Zizuza::ApiNode* handle, Address address)
{
    if (apiItemAccess::loggingWrites() && findPin(nodeOf(handle), address) == nullptr)
        reportMissingPin(handle, address);
}

// The pin of a query: the presence line under the flag, then the resolution.
template <typename Address>
NodePin& queriedPin(const Zizuza::ApiNode* handle, Address address)
{
    checkPinPresence(handle, address);
    return resolvePin(nodeOf(handle), address);
}
} // namespace apiPinAccess

// The client records of the engine's type records, kept for the library's life.
const Zizuza::ApiNodeInfo* apiNodeInfoOf(const NodeInfo& info);
const Zizuza::ApiNodeGraphInfo* apiGraphInfoOf(const NodeGraphInfo& info);
