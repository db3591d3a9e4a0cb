#include "nodes/NodeConversion.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "base/Log.h"
#include "nodes/EngineVersion.h"
#include "nodes/LinkerNode.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodePinInfoSet.h"
#include "nodes/NullObjects.h"

ConversionContext::PinKey ConversionContext::keyOf(const NodePin& pin)
{
    return PinKey(pin.nodeId(), pin.serial());
}

std::unique_ptr<NodePinArray> NodePinArray::upgrade(Node& node)
{
    NodePinArray& current = node.staticPins;
    if (current.pinLayout == nullptr || !current.pinLayout->differsFromCurrent())
        return nullptr;
    auto old = std::make_unique<NodePinArray>();
    std::swap(old->pinLayout, current.pinLayout);
    std::swap(old->pins, current.pins);
    std::swap(old->pinCount, current.pinCount);
    current.migrate(node.info().pinInfos.layoutForVersion(currentEngineVersion), node, *old, true);
    return old;
}

void NodePinArray::migrate(const PinLayout* layout, Node& node, NodePinArray& old, bool createInitial)
{
    clear();
    pinLayout = layout;
    const uint32_t count = layout ? layout->count() : 0;
    if (count == 0)
        return;
    pins = static_cast<NodePin*>(::operator new(sizeof(NodePin) * count));
    for (; pinCount < count; ++pinCount)
    {
        const NodePinInfo& info = *layout->info(pinCount);
        const uint32_t oldIndex = old.pinLayout ? old.pinLayout->findIndex(info.id) : PinLayout::notFound;
        if (oldIndex != PinLayout::notFound && oldIndex < old.pinCount)
            new (pins + pinCount) NodePin(info, std::move(old.pins[oldIndex]));
        else
            new (pins + pinCount) NodePin(info, node, createInitial);
    }
}

namespace nodeConversionDetail
{
bool destinationsAccept(const Node& node, const PinPredicate& accepts, const NodePin* excepted,
                        std::set<const Node*>& visitedLinkers)
{
    for (NodePin* pin : node.destinations())
    {
        if (pin == excepted)
            continue;
        const Node* reader = pin->node();
        if (reader->isLinker())
        {
            // A loop of linkers that a scene file closed is walked once.
            if (visitedLinkers.insert(reader).second &&
                !destinationsAccept(*reader, accepts, nullptr, visitedLinkers))
                return false;
        }
        else if (!accepts(*pin))
            return false;
    }
    return true;
}

NodePin& linkerInput(Node& linker)
{
    return linker.pin(P_INPUT);
}

// True when destroying the node would destroy the item too: the item is the node or lies in it.
bool containsItem(const Node& node, const NodeItem* item)
{
    while (item != nullptr && item != &node)
    {
        NodeItemOwner* owner = item->owner();
        if (owner == nullptr)
            return false;
        item = owner->isPin ? static_cast<const NodeItem*>(ownerAsPin(owner).node())
                            : static_cast<const NodeItem*>(&ownerAsGraph(owner));
    }
    return item != nullptr;
}

// What ends the walk up an input chain.
enum class ChainEnd
{
    pending,  // another conversion prepared a replacement for the reading pin
    noSource, // nothing to carry over
    refused,  // another reader of the source cannot follow the change
    source,   // a node that is not a linker
    loop,     // the chain comes back to itself or to the node being converted
};

struct ChainStep
{
    NodePin* reader;
    Node* linker;
};

struct InputChain
{
    std::vector<ChainStep> linkers; // from the old pin's source upwards
    NodePin* reader = nullptr;      // the pin that reads past the last linker
    Node* source = nullptr;         // what that pin reads
    ChainEnd end = ChainEnd::noSource;
};

// The whole chain is walked before anything changes: a loop found half-way would otherwise
// leave a half-rebuilt chain behind, and a chain rebuilt around a loop never ends.
InputChain walkInputChain(NodePin& oldPin, const Node* converted, const PinPredicate& accepts,
                          const ConversionContext& context)
{
    InputChain chain;
    chain.reader = &oldPin;
    std::set<const Node*> visited;
    for (;;)
    {
        if (context.pendingInputs.count(ConversionContext::keyOf(*chain.reader)) != 0)
        {
            chain.end = ChainEnd::pending;
            return chain;
        }
        chain.source = chain.reader->connectedItem();
        if (chain.source == nullptr)
        {
            chain.end = ChainEnd::noSource;
            return chain;
        }
        if (!visited.insert(chain.source).second || containsItem(*chain.source, converted))
        {
            chain.end = ChainEnd::loop;
            return chain;
        }
        if (!allDestinationsAccept(*chain.source, accepts, chain.reader))
        {
            chain.end = ChainEnd::refused;
            return chain;
        }
        if (!chain.source->isLinker())
        {
            chain.end = ChainEnd::source;
            return chain;
        }
        chain.linkers.push_back(ChainStep{chain.reader, chain.source});
        chain.reader = &linkerInput(*chain.source);
    }
}

// Whether the item or one of the graphs that hold it is where a level walk of this pass met a
// cycle.
bool onReportedCycle(const NodeItem* item, const ConversionContext& context)
{
    for (; item; item = item->ownerItem())
        if (context.cycleItemsReported.count(item->id()))
            return true;
    return false;
}

void reportLoop(const InputChain& chain, ConversionContext& context)
{
    auto loopStart = std::find_if(chain.linkers.begin(), chain.linkers.end(),
                                  [&](const ChainStep& step) { return step.linker == chain.source; });
    if (loopStart == chain.linkers.end())
        loopStart = chain.linkers.begin();
    int32_t smallestId = chain.source->id();
    for (auto step = loopStart; step != chain.linkers.end(); ++step)
        smallestId = std::min(smallestId, step->linker->id());
    bool alreadyTold = onReportedCycle(chain.source, context);
    for (auto step = loopStart; step != chain.linkers.end() && !alreadyTold; ++step)
        alreadyTold = onReportedCycle(step->linker, context);
    if (context.reportedLoops.insert(smallestId).second && !alreadyTold)
        reportError("Conversion met a loop of connections at %s: the input is not carried over",
                    describeItem(chain.source).c_str());
}

// The source's other readers get the replacement when their own nodes are converted.
void replaceSource(Node& source, const NodePin* reader, Node* replacement, ConversionContext& context)
{
    const std::vector<NodePin*> readers(source.destinations().begin(), source.destinations().end());
    for (NodePin* other : readers)
        if (other != reader)
            context.pendingInputs[ConversionContext::keyOf(*other)] = replacement;
    if (NodeItemOwner* owner = source.owner())
        owner->destroyItem(&source, false);
}

void connectChainEnd(const InputChain& chain, NodePin& target, NodeType defaultType, ConversionContext& context)
{
    switch (chain.end)
    {
    case ChainEnd::pending:
    {
        auto pending = context.pendingInputs.find(ConversionContext::keyOf(*chain.reader));
        target.connectTo(pending->second, 0);
        context.pendingInputs.erase(pending);
        return;
    }
    case ChainEnd::refused:
        target.createNode(defaultType, 0, "", false, true, Vec2f{0.0f, 0.0f});
        return;
    case ChainEnd::source:
    {
        Node& source = *chain.source;
        NodeItemOwner* owner = source.owner();
        if (owner == nullptr || owner->isPin)
        {
            target.createNode(defaultType, 0, "", false, true, Vec2f{0.0f, 0.0f});
            return;
        }
        Node* replacement = owner->createNode(defaultType, 0, source.name(), false, true, source.position());
        if (replacement == nullptr)
            return;
        target.connectTo(replacement, 0);
        replaceSource(source, chain.reader, replacement, context);
        return;
    }
    case ChainEnd::noSource:
    case ChainEnd::loop:
        return;
    }
}
} // namespace nodeConversionDetail

bool allDestinationsAccept(const Node& node, const PinPredicate& accepts, const NodePin* excepted)
{
    std::set<const Node*> visitedLinkers;
    return nodeConversionDetail::destinationsAccept(node, accepts, excepted, visitedLinkers);
}

Node* exclusiveSourceNode(const NodePin& pin)
{
    std::set<const Node*> visited;
    Node* node = pin.connectedItem();
    while (node != nullptr && node->destinations().size() <= 1 && visited.insert(node).second)
    {
        if (!node->isLinker())
            return node;
        node = nodeConversionDetail::linkerInput(*node).connectedItem();
    }
    return nullptr;
}

bool markVisited(ConversionContext& context, const Node* node)
{
    return node == nullptr || context.visitedNodes.insert(node->id()).second;
}

void retypeInputChain(NodePin& oldPin, NodePin& newPin, NodePinType newType, NodeType defaultType,
                      const PinPredicate& accepts, ConversionContext& context)
{
    using namespace nodeConversionDetail;
    const InputChain chain = walkInputChain(oldPin, newPin.node(), accepts, context);
    if (chain.end == ChainEnd::loop)
    {
        reportLoop(chain, context);
        return;
    }
    // Rebuilt from the reading end: every new linker is connected before the one it reads is
    // made, and the old ones are destroyed from the source end once the new chain stands.
    NodePin* target = &newPin;
    std::vector<Node*> replacements;
    for (const ChainStep& step : chain.linkers)
    {
        const Node& old = *step.linker;
        const std::string name = old.name() == old.info().defaultName ? std::string() : old.name();
        Node* made = ownerAsGraph(old.owner()).createNode(linkerType(old.isOutputLinker(), newType), 0, name, false,
                                                           true, old.position());
        if (made == nullptr)
            break;
        target->connectTo(made, 0);
        replacements.push_back(made);
        target = &linkerInput(*made);
    }
    if (replacements.size() == chain.linkers.size())
        connectChainEnd(chain, *target, defaultType, context);
    for (size_t i = replacements.size(); i-- > 0;)
        replaceSource(*chain.linkers[i].linker, chain.linkers[i].reader, replacements[i], context);
}
