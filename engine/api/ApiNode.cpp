/*
 * Carries out the client's node calls by turning handles into the engine's nodes and addressing
 * their pins by id, name or index. Each pin operation is written once as a template over the
 * address, and the public overloads only wrap their argument in PinById, PinByName or PinByIndex.
 * Calls that change the graph hold the edit lock from their first statement to their return, and
 * refuse an internal type before they look for the pin. Queries take no lock here and answer from
 * whatever pin the address resolves to. Engine items leave as handles through toHandle, which also
 * carries the null of a failed operation.
 */
#include <cstdio>
#include <set>
#include <vector>

#include "api/ApiEditLock.h"
#include "api/ApiPinAccess.h"
#include "api/zizuza.h"
#include "nodes/GraphEditing.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"

using namespace apiPinAccess;
using apiItemAccess::describeHandle;
using apiItemAccess::loggingWrites;

namespace Zizuza
{
namespace apiNodeDetail
{
// Used for connecting and creating. Copying does not go through it: copyInto passes 0 to the copy
// and evaluates the node itself afterwards.
EvaluationMode pinChangeMode(bool evaluate)
{
    return evaluate ? 3 : 0;
}

// Callers ask this before they resolve a pin or an owner, so a refused type changes nothing. The
// error line is written whatever the log flag says, unlike the lines for a creation that fails
// later.
bool creatableNodeType(NodeType type)
{
    if (NodeTypeRegistry::instance().isCreatableNode(type))
        return true;
    Log::error("Cannot create node of type %s (%d), because it's internal to Zizuza",
               IdNameRegistry::instance().nodeTypeName(type), int(type));
    return false;
}

bool creatableGraphType(NodeGraphType type)
{
    if (NodeTypeRegistry::instance().isCreatableGraph(type))
        return true;
    Log::error("Cannot create graph of type %s (%d), because it's internal to Zizuza",
               IdNameRegistry::instance().graphTypeName(type), int(type));
    return false;
}

// Shared by connect, where the source is the node to be linked, and copyInto, where it is the item
// whose own tree holds the cycle.
void reportCycle(const NodeItem* source, const ApiNode* target)
{
    Log::error("Could not connect %s with %s, because the connection would creates a node cycle",
               describeItem(source).c_str(), describeHandle(target).c_str());
}

// True when a connection inside the item's tree (the items its pins and graphs own, at any
// depth) already closes a cycle: a copy of it would carry the cycle into the pin.
bool holdsCycle(const NodeItem& item)
{
    std::vector<const NodeItem*> tree;
    GraphEditing::collectOwnedTree(item, tree);
    for (const NodeItem* member : tree)
    {
        // A graph has no pins to test. The nodes it owns are members of the tree in their own
        // right and get their turn in this loop.
        if (!member->isNode())
            continue;
        // The cast only gives access to the pins; nothing below changes the node.
        Node& node = const_cast<Node&>(static_cast<const Node&>(*member));
        for (uint32_t i = 0; i < node.pinCount(); ++i)
        {
            const NodePin* pin = node.pinByIndex(i);
            // A pin that owns its item is passed over, because that item is in the tree and its
            // own pins are tested. What remains are links to items owned elsewhere. If A is linked
            // to B and B back to A, asking A's pin about B finds the cycle.
            if (pin->connectedItem() != nullptr && pin->ownedItem() == nullptr &&
                pin->wouldCloseCycle(pin->connectedItem()))
                return true;
        }
    }
    return false;
}

// The pin a creating or copying operation fills: null, after the node system's line and, with
// the log flag, the missing-pin line, when the node lacks it.
template <typename Address>
NodePin* pinToChange(ApiNode* self, Address address)
{
    NodePin& pin = resolvePin(nodeOf(self), address);
    if (!isNullPin(pin))
        return &pin;
    if (loggingWrites())
        reportMissingPin(self, address);
    return nullptr;
}

template <typename Address>
bool canConnect(const ApiNode* self, Address address, const ApiNode* source, bool doCycleCheck)
{
    // The source handle goes through sourceNode just as in connect, so the question and the later
    // connection concern the same node.
    NodePin& pin = queriedPin(self, address);
    return pin.canConnectTo(sourceNode(source), doCycleCheck);
}

template <typename Address>
void connect(ApiNode* self, Address address, ApiNode* source, bool evaluate, bool doCycleCheck)
{
    // Held until the function returns, so that resolving the pin, the cycle check and the
    // connection form one edit.
    const auto edit = apiEditLock::hold();
    NodePin& pin = resolvePin(nodeOf(self), address);
    // This can be null. On a pin that was found, a null source is still passed on to connectTo
    // below, so it is not an error at this level.
    Node* from = sourceNode(source);
    const bool found = !isNullPin(pin);
    if (loggingWrites())
    {
        // Written before the attempt, so the line also appears for a connection that the cycle
        // check then turns down.
        if (found)
            ZIZUZA_API_WRITE_LINE("connecting %s with %s", describeItem(from).c_str(), describeItemOwner(&pin).c_str());
        else
            reportMissingPin(self, address);
    }
    // Without doCycleCheck the pin is not asked at all here, and the source goes straight to
    // connectTo.
    if (doCycleCheck && !pin.canConnectTo(from, true))
    {
        reportCycle(from, self);
        return;
    }
    // The null pin takes nothing; a non-null source still earns the node system's refusal line.
    if (found || from != nullptr)
        pin.connectTo(from, pinChangeMode(evaluate));
}

template <typename Address>
ApiNode* connected(const ApiNode* self, Address address)
{
    return toHandle(queriedPin(self, address).connectedItem());
}

template <typename Address>
ApiNode* input(const ApiNode* self, Address address)
{
    return toHandle(queriedPin(self, address).inputNode());
}

template <typename Address>
ApiItem* owned(const ApiNode* self, Address address)
{
    return toHandle(queriedPin(self, address).ownedItem());
}

template <typename Address>
ApiNode* createNodeIn(ApiNode* self, Address address, NodeType type, bool configurePins, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    // The type is checked first and the pin second. An internal type therefore gives only the type
    // error, even when the pin is missing too.
    if (!creatableNodeType(type))
        return nullptr;
    NodePin* found = pinToChange(self, address);
    if (found == nullptr)
        return nullptr;
    NodePin& pin = *found;
    Node* node = pin.createNode(type, pinChangeMode(evaluate), "", false, configurePins, {0.0f, 0.0f});
    // Success can describe the new node. On failure there is no node to describe, so the error
    // names the requested type instead, and it is written only with the log flag.
    if (node != nullptr)
        ZIZUZA_API_WRITE_LINE("created %s in %s", describeItem(node).c_str(), describeItemOwner(&pin).c_str());
    else if (loggingWrites())
        Log::error("could not create node %s in %s", IdNameRegistry::instance().nodeTypeName(type),
                   describeItemOwner(&pin).c_str());
    return toHandle(node);
}

template <typename Address>
ApiNodeGraph* createGraphIn(ApiNode* self, Address address, NodeGraphType type, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    // Same order as for nodes: type, pin, creation. A null answer can come from any of the three,
    // and only the log tells them apart.
    if (!creatableGraphType(type))
        return nullptr;
    NodePin* found = pinToChange(self, address);
    if (found == nullptr)
        return nullptr;
    NodePin& pin = *found;
    NodeGraph* graph = pin.createGraph(type, pinChangeMode(evaluate), "", false, {0.0f, 0.0f});
    if (graph != nullptr)
        ZIZUZA_API_WRITE_LINE("created %s in %s", describeItem(graph).c_str(), describeItemOwner(&pin).c_str());
    else if (loggingWrites())
        Log::error("could not create graph %s in %s", IdNameRegistry::instance().graphTypeName(type),
                   describeItemOwner(&pin).c_str());
    return toHandle(graph);
}

template <typename Address>
ApiItem* copyInto(ApiNode* self, Address address, const ApiItem* source, bool evaluate)
{
    const auto edit = apiEditLock::hold();
    NodePin* found = pinToChange(self, address);
    if (found == nullptr)
        return nullptr;
    NodePin& pin = *found;
    // Taken before the copy because the evaluation at the end needs the node whether or not a copy
    // was made. pinToChange has ruled out the null pin by now.
    Node& node = *pin.node();
    // A null source becomes the shared null item, so the copy call and the log lines below have an
    // item to work with.
    const NodeItem* from = source != nullptr ? apiItemAccess::itemPointer(source) : &nullItem();
    NodeItem* copy = nullptr;
    // The tree is searched before anything is copied, because the links inside it would be
    // repeated in the copy. A null source has no tree and skips the search. With the log flag a
    // refused source leaves two errors: the cycle and the failed copy.
    if (source != nullptr && holdsCycle(*from))
        reportCycle(from, self);
    else
        copy = pin.copyItem(from, 0, nullptr, false);
    if (copy != nullptr)
    {
        ZIZUZA_API_WRITE_LINE("copied %s into %s", describeItem(from).c_str(), describeItemOwner(&pin).c_str());
        ZIZUZA_API_WRITE_LINE("copy is %s", describeItem(copy).c_str());
    }
    else if (loggingWrites())
        Log::error("could not copy %s into %s", describeItem(from).c_str(), describeItemOwner(&pin).c_str());
    // The copy itself ran with mode 0, so the node is evaluated once here, after the pin has its
    // final content. This also happens when nothing was copied.
    if (evaluate)
        node.evaluate(false);
    return toHandle(copy);
}

// Shared by every call of destinationNodes, as the names it hands out must outlive the call.
std::vector<const char*>& destinationPinNames()
{
    static std::vector<const char*> names;
    return names;
}
} // namespace apiNodeDetail

using namespace apiNodeDetail;

ApiNode* ApiNode::create(NodeType type, ApiNodeGraph& ownerGraph, bool configurePins)
{
    const auto edit = apiEditLock::hold();
    if (!creatableNodeType(type))
        return nullptr;
    const ApiNodeGraph* ownerHandle = &ownerGraph;
    NodeGraph& owner = ownerHandle != nullptr ? asGraph(apiItemAccess::itemPointer(ownerHandle)) : nullNodeGraph();
    Node* node = owner.createNode(type, 3, "", false, configurePins, {0.0f, 0.0f});
    // Only a node created straight into a graph is marked so; createNodeIn, which fills a pin,
    // leaves the mark out.
    if (node != nullptr)
        node->markWithoutPlace();
    // Written for a failed creation as well, with the null node in place of the new one. No
    // separate error line follows here, unlike in createNodeIn.
    ZIZUZA_API_WRITE_LINE("created %s in %s", describeItem(node).c_str(), describeHandle(ownerHandle).c_str());
    return toHandle(node);
}

bool ApiNode::addDynamicPinForLoading(NodePinType type, const char* name)
{
    const auto edit = apiEditLock::hold();
    // A null name is shown as "(null)" in the log, but the pin is created with an empty name.
    ZIZUZA_API_WRITE_LINE("adding dynamic pin '%s' to %s", name ? name : "(null)", describeHandle(this).c_str());
    return nodeOf(this).createDynamicPin(type, name ? name : "") != nullptr;
}

const ApiNodeInfo* ApiNode::info() const
{
    return apiNodeInfoOf(nodeOf(this).info());
}

NodeType ApiNode::type() const
{
    return nodeOf(this).type();
}

void ApiNode::configureEmptyPins()
{
    const auto edit = apiEditLock::hold();
    ZIZUZA_API_WRITE_LINE("configuring empty pins of %s", describeHandle(this).c_str());
    Node& node = nodeOf(this);
    // The null node is shared by every handle without a real node, so configuring it would show up
    // in unrelated calls.
    if (&node != &NullNode::instance())
        node.configureEmptyPins(3);
}

unsigned int ApiNode::pinCount() const
{
    return nodeOf(this).pinCount();
}

size_t ApiNode::staticPinCount() const
{
    return nodeOf(this).staticPinCount();
}

size_t ApiNode::dynPinCount() const
{
    return nodeOf(this).dynamicPinList().size();
}

bool ApiNode::hasPin(PinId id) const
{
    // findPin answers null for a missing pin, which gives a plain yes or no. The resolving
    // functions return a reference and cannot say that directly.
    return apiPinAccess::findPin(nodeOf(this), PinById{id}) != nullptr;
}

bool ApiNode::hasPin(const char* pinName) const
{
    return apiPinAccess::findPin(nodeOf(this), PinByName{pinName}) != nullptr;
}

bool ApiNode::hasPinIx(unsigned int index) const
{
    // The index is unsigned, so the upper bound is enough: with 3 pins, 2 is accepted and 3 is
    // not.
    return index < nodeOf(this).pinCount();
}

bool ApiNode::findPin(PinId id, unsigned int& index) const
{
    Node& node = nodeOf(this);
    const NodePin* pin = apiPinAccess::findPin(node, PinById{id});
    // The index is written only for a pin that was found. Otherwise the caller's variable keeps
    // its old value, so the answer must be checked before the index is used.
    if (pin != nullptr)
        index = indexOf(node, *pin);
    return pin != nullptr;
}

bool ApiNode::findPin(const char* pinName, unsigned int& index) const
{
    Node& node = nodeOf(this);
    const NodePin* pin = apiPinAccess::findPin(node, PinByName{pinName});
    if (pin != nullptr)
        index = indexOf(node, *pin);
    return pin != nullptr;
}

PinId ApiNode::pinId(const char* pinName) const
{
    // There is no sign of a missing pin in this answer. A caller that must tell the cases apart
    // asks hasPin or findPin first.
    return queriedPin(this, PinByName{pinName}).id();
}

PinId ApiNode::pinIdIx(unsigned int index) const
{
    return queriedPin(this, PinByIndex{index}).id();
}

const char* ApiNode::pinName(PinId id) const
{
    return queriedPin(this, PinById{id}).name();
}

const char* ApiNode::pinNameIx(unsigned int index) const
{
    return queriedPin(this, PinByIndex{index}).name();
}

// Defines one query in its three address forms. Body is pasted into each function after the local
// pin is declared, so it must use exactly that name. For pinLabel this yields pinLabel(PinId),
// pinLabel(const char*) and pinLabelIx(unsigned int). pinId and pinName are written out above
// because each lacks one form: asking for the id by id, or the name by name.
#define ZIZUZA_PIN_FORMS(Result, Name, Body)                                                           \
    Result ApiNode::Name(PinId id) const                                                               \
    {                                                                                                  \
        NodePin& pin = queriedPin(this, PinById{id});                                                     \
        return Body;                                                                                   \
    }                                                                                                  \
    Result ApiNode::Name(const char* pinName) const                                                    \
    {                                                                                                  \
        NodePin& pin = queriedPin(this, PinByName{pinName});                                              \
        return Body;                                                                                   \
    }                                                                                                  \
    Result ApiNode::Name##Ix(unsigned int index) const                                                 \
    {                                                                                                  \
        NodePin& pin = queriedPin(this, PinByIndex{index});                                               \
        return Body;                                                                                   \
    }

// The item queries pass through toHandle, so an engine pointer never reaches the client as such.
// pinInfo hands out the address of the pin's own info, without a copy.
ZIZUZA_PIN_FORMS(const char*, pinLabel, pin.label())
ZIZUZA_PIN_FORMS(NodePinType, pinType, pin.type())
ZIZUZA_PIN_FORMS(const ApiNodePinInfo*, pinInfo, static_cast<const ApiNodePinInfo*>(&pin.info()))
ZIZUZA_PIN_FORMS(ApiNode*, connectedNode, toHandle(pin.connectedItem()))
ZIZUZA_PIN_FORMS(ApiNode*, inputNode, toHandle(pin.inputNode()))
ZIZUZA_PIN_FORMS(ApiItem*, ownedItem, toHandle(pin.ownedItem()))
#undef ZIZUZA_PIN_FORMS

bool ApiNode::canConnectTo(PinId id, const ApiNode* sourceNode, bool doCycleCheck) const
{
    // The parameter hides the function sourceNode in this scope, so the handle is passed on as it
    // is and canConnect converts it.
    return canConnect(this, PinById{id}, sourceNode, doCycleCheck);
}

bool ApiNode::canConnectTo(const char* pinName, const ApiNode* sourceNode, bool doCycleCheck) const
{
    return canConnect(this, PinByName{pinName}, sourceNode, doCycleCheck);
}

bool ApiNode::canConnectToIx(unsigned int index, const ApiNode* sourceNode, bool doCycleCheck) const
{
    return canConnect(this, PinByIndex{index}, sourceNode, doCycleCheck);
}

void ApiNode::connectTo(PinId id, ApiNode* sourceNode, bool evaluate, bool doCycleCheck)
{
    connect(this, PinById{id}, sourceNode, evaluate, doCycleCheck);
}

void ApiNode::connectTo(const char* pinName, ApiNode* sourceNode, bool evaluate, bool doCycleCheck)
{
    connect(this, PinByName{pinName}, sourceNode, evaluate, doCycleCheck);
}

void ApiNode::connectToIx(unsigned int index, ApiNode* sourceNode, bool evaluate, bool doCycleCheck)
{
    connect(this, PinByIndex{index}, sourceNode, evaluate, doCycleCheck);
}

ApiNode* ApiNode::createInternal(PinId id, NodeType type, bool configurePins, bool evaluate)
{
    return createNodeIn(this, PinById{id}, type, configurePins, evaluate);
}

ApiNode* ApiNode::createInternal(const char* pinName, NodeType type, bool configurePins, bool evaluate)
{
    return createNodeIn(this, PinByName{pinName}, type, configurePins, evaluate);
}

ApiNode* ApiNode::createInternalIx(unsigned int index, NodeType type, bool configurePins, bool evaluate)
{
    return createNodeIn(this, PinByIndex{index}, type, configurePins, evaluate);
}

ApiNodeGraph* ApiNode::createInternal(PinId id, NodeGraphType type, bool evaluate)
{
    // The type argument decides between the overloads of createInternal: NodeType makes a node,
    // NodeGraphType a graph. Only the node forms have configurePins.
    return createGraphIn(this, PinById{id}, type, evaluate);
}

ApiNodeGraph* ApiNode::createInternal(const char* pinName, NodeGraphType type, bool evaluate)
{
    return createGraphIn(this, PinByName{pinName}, type, evaluate);
}

ApiNodeGraph* ApiNode::createInternalIx(unsigned int index, NodeGraphType type, bool evaluate)
{
    return createGraphIn(this, PinByIndex{index}, type, evaluate);
}

ApiItem* ApiNode::copyFrom(PinId id, const ApiItem* sourceItem, bool evaluate)
{
    return copyInto(this, PinById{id}, sourceItem, evaluate);
}

ApiItem* ApiNode::copyFrom(const char* pinName, const ApiItem* sourceItem, bool evaluate)
{
    return copyInto(this, PinByName{pinName}, sourceItem, evaluate);
}

ApiItem* ApiNode::copyFromIx(unsigned int index, const ApiItem* sourceItem, bool evaluate)
{
    return copyInto(this, PinByIndex{index}, sourceItem, evaluate);
}

void ApiNode::destinationNodes(ApiNodeArray& nodes, const char**& pinNames) const
{
    const Node::DestinationSet& destinations = nodeOf(this).destinations();
    std::vector<const char*>& names = destinationPinNames();
    // This ends the life of the array an earlier call handed out, for whichever node it was. A
    // client that needs the names longer must copy them before it calls again.
    names.clear();
    ApiNode** buffer = nodes.init(destinations.size());
    // A null buffer matters only when there is something to store. Without destinations the loop
    // does not run, and the end of the function sets the null answer.
    if (buffer == nullptr && !destinations.empty())
    {
        pinNames = nullptr;
        return;
    }
    for (NodePin* pin : destinations)
    {
        // The count of names so far is the write position, so the node must be stored before its
        // name is pushed. The first pin writes buffer[0] and raises the count to 1, and nodes and
        // names stay parallel.
        buffer[names.size()] = toHandle(pin->node());
        names.push_back(pin->name());
    }
    // Read only after the loop, because push_back can move the array. An empty list answers null,
    // so the client gets no pointer to zero names.
    pinNames = names.empty() ? nullptr : names.data();
}

void ApiNode::storeToDb()
{
}
} // namespace Zizuza
