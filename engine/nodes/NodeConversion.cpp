#include "nodes/NodeConversion.h"

#include <new>
#include <string>
#include <vector>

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
    auto pending = context.pendingInputs.find(ConversionContext::keyOf(oldPin));
    if (pending != context.pendingInputs.end())
    {
        newPin.connectTo(pending->second, 0);
        context.pendingInputs.erase(pending);
        return;
    }
    Node* source = oldPin.connectedItem();
    if (source == nullptr)
        return;
    if (!allDestinationsAccept(*source, accepts, &oldPin))
    {
        newPin.createNode(defaultType, 0, "", false, true, Vec2f{0.0f, 0.0f});
        return;
    }
    NodeItemOwner* owner = source->owner();
    Node* replacement = nullptr;
    if (source->isLinker())
    {
        const std::string name = source->name() == source->info().defaultName ? std::string() : source->name();
        replacement = ownerAsGraph(owner).createNode(linkerType(source->isOutputLinker(), newType), 0, name, false,
                                                      true, source->position());
        if (replacement == nullptr)
            return;
        newPin.connectTo(replacement, 0);
        retypeInputChain(nodeConversionDetail::linkerInput(*source), nodeConversionDetail::linkerInput(*replacement),
                         newType, defaultType, accepts, context);
    }
    else
    {
        if (owner == nullptr || owner->isPin)
        {
            newPin.createNode(defaultType, 0, "", false, true, Vec2f{0.0f, 0.0f});
            return;
        }
        replacement = owner->createNode(defaultType, 0, source->name(), false, true, source->position());
        if (replacement == nullptr)
            return;
        newPin.connectTo(replacement, 0);
    }
    const std::vector<NodePin*> readers(source->destinations().begin(), source->destinations().end());
    for (NodePin* reader : readers)
        if (reader != &oldPin)
            context.pendingInputs[ConversionContext::keyOf(*reader)] = replacement;
    owner->destroyItem(source, false);
}
