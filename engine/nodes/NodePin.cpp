/*
 * Keeps a node's input pin consistent through connecting, creating, copying, replacing and
 * destroying what feeds it. A pin reads from at most one node and may own one item: an owned node
 * is itself the source, while an owned graph is read through one of its output nodes. The source
 * lists the pin among its destinations, and both sides have to change together. An edit lets the
 * old source go, enters the new one, announces the change, marks the pin changed, and lastly
 * evaluates the pin's node as the mode asks.
 */
#include "nodes/NodePin.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"

namespace nodePinDetail
{
// Counted up before use, so the first pin gets 1. Every constructor draws a fresh number, the one
// that takes over another pin included; a pin made later at the same address therefore differs in
// its serial.
std::atomic<uint64_t> pinSerialCounter{0};

// The caller provides room for text.size() + 1 characters; the last one takes the terminator.
char* copiedText(const std::string& text, char* into)
{
    std::copy(text.begin(), text.end(), into);
    into[text.size()] = '\0';
    return into;
}

// The graph that owns a linker, or the null graph when a pin owns it.
NodeGraph& graphOfLinker(const Node& linker)
{
    NodeItemOwner* owner = linker.owner();
    if (owner && !owner->isPin)
        return *static_cast<NodeGraph*>(owner);
    return NullNodeGraph::instance();
}

// Where pins can connect to the item: its owner, except that an output linker is its graph's
// face to the outside.
NodeItemOwner* scopeOfItem(const Node& item)
{
    return item.isOutputLinker() ? graphOfLinker(item).owner() : item.owner();
}

// A node gives null, since its pins own items and the node itself does not. The cast goes by way
// of NodeGraph because NodeItem and NodeItemOwner are unrelated bases, and only the graph type
// knows where its owner part lies.
NodeItemOwner* asOwner(NodeItem* item)
{
    return item && item->isGraph() ? static_cast<NodeItemOwner*>(static_cast<NodeGraph*>(item)) : nullptr;
}

// True when item is container itself or lies somewhere inside it (in its pins or as a member).
bool liesWithin(const NodeItem& item, const NodeItem& container)
{
    // Climbs from the item towards the top, so the cost is the nesting depth and not the size of
    // the container.
    for (const NodeItem* current = &item; current; current = current->ownerItem())
        if (current == &container)
            return true;
    return false;
}
} // namespace nodePinDetail

NodePin::NodePin(const NodePinInfo& info, Node& node, bool createInitial)
    : NodeItemOwner(true), pinNodeId(node.id()), pinInfo(&info), pinNode(&node), longName(nullptr),
      pinSerial(++nodePinDetail::pinSerialCounter)
{
    // These steps come after all members are set: the range is read through pinInfo, and creating
    // the initial node hands this pin out as owner and enters it among the node's destinations.
    initLogarithmic();
    if (createInitial)
        createInitialNode();
}

NodePin::NodePin(const NodePinInfo& info, Node& node, const std::string& ownText, bool createInitial)
    : NodeItemOwner(true), flags(OWN_NAME), pinNodeId(node.id()), pinInfo(&info), pinNode(&node), longName(nullptr),
      pinSerial(++nodePinDetail::pinSerialCounter)
{
    // The strict comparison leaves a place for the terminator: a text one character shorter than
    // shortNameRoom still fits in the pin, and one of exactly that length goes to the heap.
    if (ownText.size() < shortNameRoom)
    {
        flags |= SHORT_NAME;
        nodePinDetail::copiedText(ownText, shortName);
    }
    else
        longName = nodePinDetail::copiedText(ownText, new char[ownText.size() + 1]);
    initLogarithmic();
    if (createInitial)
        createInitialNode();
}

// Takes over the item and connection of another pin without events. The name flags are left out of
// the copy, so this pin is named by its info, while the other keeps its own text and frees it
// itself.
NodePin::NodePin(const NodePinInfo& info, NodePin&& other)
    : NodeItemOwner(true),
      flags(uint8_t(other.flags & (CHANGED | LOGARITHMIC | ASPECT_SET | ASPECT_VALUE | LABEL_FROM_NODE))),
      pinNodeId(other.pinNodeId), pinInfo(&info), pinNode(other.pinNode), owned(other.owned),
      connected(other.connected), longName(nullptr), pinSerial(++nodePinDetail::pinSerialCounter)
{
    // The item still names the old pin as its owner; walks up the tree and calls through owner()
    // would go there.
    if (owned)
        owned->itemOwner = this;
    if (connected)
    {
        // The source stores pin addresses, so the old address has to be exchanged for this one.
        connected->removeDestination(&other);
        connected->addDestination(this);
    }
    // Emptied so that the other pin's destructor neither destroys the item nor strikes a
    // connection that now belongs here.
    other.owned = nullptr;
    other.connected = nullptr;
}

NodePin::NodePin(const NodePinInfo& info)
    : NodeItemOwner(true), pinNodeId(NullNode::instance().id()), pinInfo(&info),
      pinNode(&NullNode::instance()), longName(nullptr), pinSerial(++nodePinDetail::pinSerialCounter)
{
}

NodePin::~NodePin()
{
    // With an owned item the source lies inside it and goes with it. Otherwise the source lives on
    // and must forget this address.
    if (owned)
        destroyOwned();
    else
        leaveConnectedNode();
    // OWN_NAME without SHORT_NAME is the one state in which the text lies on the heap.
    if ((flags & (OWN_NAME | SHORT_NAME)) == OWN_NAME)
        delete[] longName;
}

// Leaves the pin empty, so its destructor finds nothing to destroy or to deregister. An owned item
// is given up, not deleted.
void NodePin::forgetWithoutEvents()
{
    if (owned)
    {
        Log::error("Null node pin owned some item. Leaking it to avoid crashes.");
        owned = nullptr;
    }
    if (connected)
    {
        Log::error("Null node pin was connected to some item. Disconnecting from it without sending events");
        connected->removeDestination(this);
        connected = nullptr;
    }
}

PinId NodePin::id() const
{
    return pinInfo->id;
}

NodePinType NodePin::type() const
{
    return pinInfo->type;
}

const char* NodePin::name() const
{
    if (!(flags & OWN_NAME))
        return pinInfo->name;
    return (flags & SHORT_NAME) ? shortName : longName;
}

// The node's name wins over the pin's own text, which wins over the label in the info; a missing
// label becomes an empty text, so the result is not null. A pointer into the node's name lasts no
// longer than that name does.
const char* NodePin::label() const
{
    if (flags & LABEL_FROM_NODE)
        return pinNode->name().c_str();
    if (flags & OWN_NAME)
        return name();
    return pinInfo->label ? pinInfo->label : "";
}

void NodePin::initLogarithmic()
{
    const bool logarithmic = type() == PT_FLOAT ? pinInfo->floatRange.logarithmicDefault
                             : type() == PT_INT ? pinInfo->intRange.logarithmicDefault
                                                : false;
    if (logarithmic)
        flags |= LOGARITHMIC;
}

// Fills the pin during construction, so unlike createNode it sends no event, marks no change and
// evaluates nothing. A default type that is unknown or gives another output type leaves the pin
// empty with an error line.
void NodePin::createInitialNode()
{
    if (pinInfo->defaultNodeType == NT_UNKNOWN)
        return;
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(pinInfo->defaultNodeType);
    if (!info || !info->factory || info->outType != type())
    {
        reportError("Node type %d is either unknown or incompatible to %s", int(pinInfo->defaultNodeType),
                    describeItemOwner(this).c_str());
        return;
    }
    if (Node* node = info->factory(*info, this, "", false, true, Vec2f{0.0f, 0.0f}))
    {
        owned = node;
        setConnected(node);
    }
}

// Does not strike the pin from its previous source. The caller does that first, or knows that the
// source is about to die.
void NodePin::setConnected(Node* node)
{
    connected = node;
    if (node)
        node->addDestination(this);
}

// The pointer keeps its old value here; callers overwrite or clear it right afterwards.
void NodePin::leaveConnectedNode()
{
    if (connected)
        connected->removeDestination(this);
}

void NodePin::releaseReaders(NodeItem& item)
{
    // Besides this pin, an owned item is read only by pins at this pin's level: its own pins
    // (a node reading itself) or those of a node that took over its connections. They must not
    // keep the address once the item is deleted.
    std::vector<NodePin*> readers;
    if (item.isNode())
        readers.assign(static_cast<Node&>(item).destinations().begin(), static_cast<Node&>(item).destinations().end());
    else
        for (Node* linker : static_cast<NodeGraph&>(item).outputLinkers())
            readers.insert(readers.end(), linker->destinations().begin(), linker->destinations().end());
    // This pin is skipped because its state is already settled: in adoptReplacement it points at
    // the new source by now, and dropping the connection would wipe that out. The others are
    // dropped without a mark, so nothing evaluates while the item is being taken down.
    for (NodePin* pin : readers)
        if (pin != this)
            pin->dropConnection(false);
}

// The pin is emptied before the event goes out and the item is deleted after it, so observers see
// a pin that no longer refers to the item and an item that still exists. Marking the pin as
// changed is left to the caller.
void NodePin::destroyOwned()
{
    NodeItem* item = owned;
    item->markDestroyed();
    owned = nullptr;
    connected = nullptr;
    releaseReaders(*item);
    ChangeManager::sendItemDeleted(item);
    delete item;
}

// Modes 0 to 2 end here without touching the pin's node; 3 evaluates it, and 4 also flushes.
void NodePin::evaluateNodeForMode(EvaluationMode mode)
{
    if (mode < 3)
        return;
    pinNode->evaluate(false);
    if (mode == 4)
        ChangeManager::update();
}

// Walks forward from the pin's node through everything that reads it. If item turns up, item
// already depends on this node, and reading it would close a loop. With a feeding b and b feeding
// c, asking whether a may read c starts at a, goes on to b, finds c and gives true.
bool NodePin::wouldCloseCycle(const Node* item) const
{
    if (item == pinNode)
        return true;
    // A node that nothing reads closes no cycle: the common case while a scene is read.
    if (pinNode->destinations().empty() && !pinNode->isInputLinker())
        return false;
    std::vector<const Node*> stack{pinNode};
    // Besides saving work, this set lets the walk end in a graph that already contains a cycle.
    std::unordered_set<const Node*> visited{pinNode};
    while (!stack.empty())
    {
        const Node* current = stack.back();
        stack.pop_back();
        if (current == item)
            return true;
        // A graph is a block whose every input reaches every output. The input linker's own
        // destinations are followed as well: a source inside the graph that the linker feeds
        // is reached from outside through it.
        if (current->isInputLinker() && current->owner() && !current->owner()->isPin)
            for (Node* output : static_cast<NodeGraph*>(current->owner())->outputLinkers())
                if (visited.insert(output).second)
                    stack.push_back(output);
        for (NodePin* pin : current->destinations())
            if (visited.insert(pin->node()).second)
                stack.push_back(pin->node());
    }
    return false;
}

bool NodePin::canConnectTo(Node* item, bool checkCycle) const
{
    // Null stands for disconnecting, which is possible for any pin.
    if (!item)
        return true;
    const NodeItemOwner* itemScope = nodePinDetail::scopeOfItem(*item);
    // The item hangs directly on this pin: the owned node, or an output linker of the owned graph.
    // That is how the pin changes from one output of its graph to another, and no cycle check is
    // made for it.
    if (itemScope == this)
        return type() != PT_UNKNOWN && type() == item->outType() && item != connected;
    // An input linker's pin faces outwards. For a linker in graph sub, itself a member of root,
    // the pin belongs to the level of root and can read root's nodes, not those of sub.
    const NodeItemOwner* pinScope =
        pinNode->isInputLinker() ? nodePinDetail::graphOfLinker(*pinNode).owner() : pinNode->owner();
    if (type() == PT_UNKNOWN || type() != item->outType() || !itemScope || itemScope != pinScope)
        return false;
    // Both linkers belong to the same graph and so share the outer level; joining them would feed
    // the graph's output straight into its own input.
    if (item->isOutputLinker() && pinNode->isInputLinker() && item->owner() == pinNode->owner())
        return false;
    if (item == connected)
        return false;
    return !checkCycle || !wouldCloseCycle(item);
}

void NodePin::connectTo(Node* item, EvaluationMode mode)
{
    // Asking for the present source changes nothing and sends no event, yet the evaluation at the
    // end still follows the mode. A refused item returns before it.
    if (item != connected)
    {
        // Cycles are not looked for here; a caller that must rule them out asks canConnectTo with
        // the check first.
        if (item && !canConnectTo(item, false))
        {
            reportError("Can't connect %s to %s", describeItem(item).c_str(), describeItemOwner(this).c_str());
            return;
        }
        if (item)
        {
            // The owned item survives only if it is a graph and the new source is one of its
            // members. Any other source replaces it, and it is destroyed.
            if (owned && (owned->isNode() || item->owner() != nodePinDetail::asOwner(owned)))
                destroyOwned();
            else
                leaveConnectedNode();
            setConnected(item);
            ChangeManager::sendConnectionChanged(this, item);
        }
        else if (owned)
            destroyOwned();
        else
        {
            leaveConnectedNode();
            connected = nullptr;
            ChangeManager::sendConnectionChanged(this, nullptr);
        }
        markChanged();
    }
    evaluateNodeForMode(mode);
}

// Follows linkers back through their first pin to the node that really supplies the value. An
// unconnected linker on the way gives null, and so does a loop, which is noticed when a linker
// comes up a second time.
Node* NodePin::inputNode() const
{
    Node* current = connected;
    std::vector<const Node*> visitedLinkers;
    while (current && current->isLinker())
    {
        if (std::find(visitedLinkers.begin(), visitedLinkers.end(), current) != visitedLinkers.end())
        {
            reportError("Linkers feeding %s form a loop", describeItemOwner(this).c_str());
            return nullptr;
        }
        visitedLinkers.push_back(current);
        NodePin* first = current->pinByIndex(0);
        current = first ? first->connectedItem() : nullptr;
    }
    return current;
}

Node* NodePin::createDefaultNode(EvaluationMode mode)
{
    // A pin that already has a source is left alone, so this never replaces anything.
    if (connected || pinInfo->defaultNodeType == NT_UNKNOWN)
        return nullptr;
    return createNode(pinInfo->defaultNodeType, mode, "", false, true, Vec2f{0.0f, 0.0f});
}

void NodePin::copyConnectionFrom(const NodePin& other, EvaluationMode mode)
{
    // An owned item belongs to one pin and therefore has to be copied, while a foreign source is
    // simply shared. If the other pin is empty, this one keeps what it has and nothing evaluates.
    if (other.owned)
        copyItem(other.owned, mode, nullptr, false);
    else if (other.connected)
        connectTo(other.connected, mode);
}

Node* NodePin::createNode(NodeType nodeType, EvaluationMode mode, const std::string& name, bool extra,
                          bool configurePins, Vec2f position)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(nodeType);
    if (!info || !info->factory || info->outType != type() || info->isLinker)
    {
        reportError("Node type %d is either unknown, a linker or incompatible to %s", int(nodeType),
                    describeItemOwner(this).c_str());
        return nullptr;
    }
    NodeItem* old = owned;
    // When there is an old item, its state is to be copied below, so the factory is told not to
    // fill the pins; configureEmptyPins then supplies what the copy left open. If the factory
    // fails, the old item stays in place.
    Node* node = info->factory(*info, this, name, extra, configurePins && !old, position);
    if (node)
    {
        if (old && configurePins)
        {
            node->copyFrom(*old);
            node->configureEmptyPins(3);
        }
        adoptReplacement(node, node);
    }
    evaluateNodeForMode(mode);
    return node;
}

NodeGraph* NodePin::createGraph(NodeGraphType graphType, EvaluationMode mode, const std::string& name, bool extra,
                                Vec2f position)
{
    const NodeGraphInfo* info = NodeTypeRegistry::instance().graphInfo(graphType);
    if (!info || !info->factory)
    {
        reportError("Node graph type %d is unknown", int(graphType));
        return nullptr;
    }
    NodeGraph* graph = info->factory(*info, this, name, extra, position);
    // The first output of the pin's type becomes the source. Where the graph has none, the pin
    // owns it but reads nothing.
    if (graph)
        adoptReplacement(graph, graph->findFirstOutputNode(type()));
    evaluateNodeForMode(mode);
    return graph;
}

// Puts a finished item in place of the owned one, if there is one. The old item stays alive until
// observers have heard of the replacement and of the deletion, and the pin already refers to the
// new item when they do.
void NodePin::adoptReplacement(NodeItem* item, Node* source)
{
    // Without an owned item the source is foreign and has to forget this pin; with one, the source
    // goes down together with the old item.
    NodeItem* old = owned;
    if (!old)
        leaveConnectedNode();
    owned = item;
    setConnected(source);
    if (old)
    {
        ChangeManager::itemReplaced(old, item);
        old->markDestroyed();
        releaseReaders(*old);
        ChangeManager::sendItemDeleted(old);
        delete old;
    }
    ChangeManager::sendItemAdded(item);
    markChanged();
}

NodeItem* NodePin::copyItem(const NodeItem* item, EvaluationMode mode, ItemCopyMap* copyMap, bool extra)
{
    if (!item)
        item = &nullItem();
    // Copying the owned item onto its own pin would destroy the source before it is read, as in
    // the check below.
    if (item == owned)
    {
        reportError("Tried to copy %s twice into %s", describeItem(item).c_str(), describeItemOwner(this).c_str());
        return nullptr;
    }
    // The owned item is destroyed before the copy is made: a source inside it would be freed
    // before it is read.
    if (owned && nodePinDetail::liesWithin(*item, *owned))
    {
        reportError("Can't copy %s into %s: it lies inside the item the pin owns", describeItem(item).c_str(),
                    describeItemOwner(this).c_str());
        return nullptr;
    }
    // Checked before anything is torn down, so a node of the wrong type leaves the pin as it was.
    if (item->isNode() && static_cast<const Node*>(item)->outType() != type())
        return nullptr;
    // From here on the pin is empty; if the copy fails, it stays empty and null is returned.
    if (owned)
        destroyOwned();
    else
    {
        leaveConnectedNode();
        connected = nullptr;
    }
    NodeItem* copy = nullptr;
    if (item->isNode())
    {
        Node* node = static_cast<const Node*>(item)->copy(this, mode, extra, copyMap);
        if (!node)
            return nullptr;
        owned = node;
        // The copy evaluates before it is connected, so its push does not yet reach this pin's
        // node. That node is evaluated at the end, when the mode is 3 or 4.
        if (mode >= 2)
            node->evaluate(false);
        setConnected(node);
        copy = node;
    }
    else
    {
        const NodeGraph& source = static_cast<const NodeGraph&>(*item);
        NodeGraph* graph = source.copyInto(this, mode, copyMap, extra);
        if (!graph)
            return nullptr;
        owned = graph;
        if (mode >= 2)
            graph->evaluate(false);
        Node* chosen = graph->findFirstOutputNode(type());
        NodeItemOwner* sourceOwner = source.owner();
        // A graph copied from another pin should be read through the same output as there. If the
        // source pin reads the output linker at index 1, this pin takes index 1 of the copy. With
        // differing pin types, or a source pin that reads none of the linkers, the first matching
        // output stays chosen.
        if (sourceOwner && sourceOwner->isPin)
        {
            const NodePin& sourcePin = *static_cast<const NodePin*>(sourceOwner);
            const auto& sourceOutputs = source.outputLinkers();
            auto at = std::find(sourceOutputs.begin(), sourceOutputs.end(), sourcePin.connected);
            const size_t index = size_t(at - sourceOutputs.begin());
            if (sourcePin.type() == type() && at != sourceOutputs.end() && index < graph->outputLinkers().size())
                chosen = graph->outputLinkers()[index];
        }
        setConnected(chosen);
        copy = graph;
    }
    if (copyMap)
    {
        // Only an entry that already exists is pointed at the copy; none is added here.
        auto found = copyMap->find(item);
        if (found != copyMap->end())
            found->second = copy;
    }
    ChangeManager::sendItemAdded(copy);
    markChanged();
    evaluateNodeForMode(mode);
    return copy;
}

bool NodePin::acceptsItem(const NodeItem* item) const
{
    if (!item)
    {
        reportError("Can't copy null item.");
        return false;
    }
    if (item->isNode())
        return static_cast<const Node*>(item)->outType() == type();
    // A graph is acceptable as soon as one of its outputs has the pin's type.
    return static_cast<const NodeGraph*>(item)->findFirstOutputNode(type()) != nullptr;
}

void NodePin::destroyItem(NodeItem* item, bool flush)
{
    // An item the pin does not own is passed over without an error line, and then flush has no
    // effect either.
    if (!item || item != owned)
        return;
    item->markDestroyed();
    connected = nullptr;
    owned = nullptr;
    ChangeManager::sendItemDeleted(item);
    delete item;
    // The node evaluates after the deletion, so it already sees the pin without a source.
    if (markChanged())
        pinNode->evaluate(false);
    if (flush)
        ChangeManager::update();
}

Node* NodePin::replaceItemWithNode(NodeItem* item, NodeType nodeType, bool flush, bool extra, bool configurePins)
{
    if (!item)
        item = &nullItem();
    // The item lends its name and position to the successor. Without flush the mode is still 3, so
    // the pin's node is evaluated in either case.
    return createNode(nodeType, flush ? 4 : 3, item->name(), extra, configurePins, item->position());
}

NodeGraph* NodePin::replaceItemWithGraph(NodeItem* item, NodeGraphType graphType, bool flush, bool extra)
{
    if (!item)
        item = &nullItem();
    return createGraph(graphType, flush ? 4 : 3, item->name(), extra, item->position());
}

// Tells the caller whether the pin's node has to be evaluated. Types that do not evaluate pins
// never keep the mark; of these, linkers still give true, because they pass the push on to their
// readers.
bool NodePin::markChanged()
{
    const NodeInfo& info = pinNode->info();
    if (info.evaluatesPins)
    {
        flags |= CHANGED;
        pinNode->notePinChanged();
    }
    else
        flags &= uint8_t(~CHANGED);
    return isChanged() || info.isLinker;
}

// Leaves the source's destination list untouched, for callers that are dealing with that list or
// deleting the source. detach below is the counterpart that does strike the pin from it, without
// marking a change.
void NodePin::dropConnection(bool mark)
{
    connected = nullptr;
    if (mark && markChanged())
        pinNode->evaluate(false);
}

void NodePin::detach()
{
    leaveConnectedNode();
    connected = nullptr;
}

void NodePin::setLogarithmic(bool on)
{
    const bool allowed = type() == PT_FLOAT ? pinInfo->floatRange.logarithmicAllowed
                         : type() == PT_INT ? pinInfo->intRange.logarithmicAllowed
                                            : false;
    // Where the info does not allow a choice, the call has no effect in either direction, and the
    // state from construction remains.
    if (!allowed)
        return;
    flags = uint8_t(on ? flags | LOGARITHMIC : flags & ~LOGARITHMIC);
}

// Has three answers: 2 while no choice was ever made, then 1 or 0 for on or off. Once set, a pin
// does not return to 2.
int NodePin::aspectRatioLock() const
{
    if (!(flags & ASPECT_SET))
        return 2;
    return (flags & ASPECT_VALUE) ? 1 : 0;
}

void NodePin::setAspectRatioLock(bool on)
{
    flags = uint8_t((flags | ASPECT_SET) & ~ASPECT_VALUE);
    if (on)
        flags |= ASPECT_VALUE;
}

void NodePin::useNodeNameAsLabel()
{
    flags |= LABEL_FROM_NODE;
}

// Counts static pins first and dynamic ones after them: with 4 static pins, the third dynamic pin
// gets 4 + 2 = 6. A pin that is not found gives 0, the same as the first pin, so the result cannot
// serve as a test for membership.
int NodePin::index() const
{
    const uint32_t staticCount = pinNode->staticPinCount();
    if (!hasOwnName())
    {
        const PinLayout* layout = pinNode->staticPinArray().layout();
        const uint32_t found = layout ? layout->findIndex(id()) : PinLayout::notFound;
        return found == PinLayout::notFound ? 0 : int(found);
    }
    const auto& dynamic = pinNode->dynamicPinList();
    auto at = std::find(dynamic.begin(), dynamic.end(), this);
    return at == dynamic.end() ? 0 : int(staticCount + (at - dynamic.begin()));
}

// A large scene holds a few pins an object: eight bytes more would take them a size class up.
static_assert(sizeof(void*) != 8 || sizeof(NodePin) <= 72, "a pin grew past its size class");
