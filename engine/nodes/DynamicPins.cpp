#include "nodes/DynamicPins.h"

#include <cstdio>

#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePinInfo.h"

namespace dynamicPinsDetail
{
void finish(Node& node, bool flush)
{
    ChangeManager::sendPinsChanged(&node);
    if (flush)
        ChangeManager::update();
}

// The position of the pin of that name, or DynamicPinIndex::notFound. A name can be registered
// without a pin (uniqueDynamicPinName on its own), and its position may then be past the end or
// hold a pin of another name.
uint32_t indexedPosition(const DynamicPinIndex& index, const std::vector<NodePin*>& pins, const std::string& name)
{
    return index.find(name, [&pins](uint32_t position) { return position < pins.size() ? pins[position]->name() : nullptr; });
}

// The pin the index names, or null.
NodePin* indexedPin(const DynamicPinIndex& index, const std::vector<NodePin*>& pins, const std::string& name)
{
    const uint32_t position = indexedPosition(index, pins, name);
    return position == DynamicPinIndex::notFound ? nullptr : pins[position];
}

// Registers the name at the position unless a pin already has it; a name registered without a
// pin is free.
bool claimName(DynamicPinIndex& index, const std::vector<NodePin*>& pins, const std::string& name, uint32_t position)
{
    if (indexedPin(index, pins, name) != nullptr)
        return false;
    index.set(name, position);
    return true;
}
} // namespace dynamicPinsDetail

std::string Node::uniqueDynamicPinName(const std::string& requested)
{
    const uint32_t position = uint32_t(dynamicPins.size());
    if (dynamicPinsDetail::claimName(dynamicPinIndex, dynamicPins, requested, position))
        return requested;
    for (unsigned suffix = 2;; ++suffix)
    {
        char number[16];
        std::snprintf(number, sizeof number, "_%u", suffix);
        const std::string candidate = requested + number;
        if (dynamicPinsDetail::claimName(dynamicPinIndex, dynamicPins, candidate, position))
            return candidate;
    }
}

NodePin* Node::dynamicPinNamed(const std::string& name) const
{
    return dynamicPinsDetail::indexedPin(dynamicPinIndex, dynamicPins, name);
}

NodePin* Node::addDynamicPin(const NodePinInfo& info, const std::string& name, bool createInitial, bool flush)
{
    const std::string unique = uniqueDynamicPinName(name);
    dynamicPins.push_back(new DynamicNodePin(info, unique, *this, createInitial));
    NodePin* pin = dynamicPins.back();
    dynamicPinsDetail::finish(*this, flush);
    return pin;
}

void Node::removeDynamicPins(uint32_t count, bool flush)
{
    if (count == 0 || dynamicPins.empty())
        return;
    for (uint32_t removed = 0; removed < count && !dynamicPins.empty(); ++removed)
    {
        NodePin* pin = dynamicPins.back();
        dynamicPins.pop_back();
        dynamicPinIndex.erase(pin->name(), uint32_t(dynamicPins.size()));
        delete pin;
    }
    dynamicPinsDetail::finish(*this, flush);
}

void Node::setDynamicPins(const std::vector<DynamicPinDescription>& descriptions, bool flush)
{
    if (descriptions.empty() && dynamicPins.empty())
        return;
    std::vector<NodePin*> oldPins;
    oldPins.swap(dynamicPins);
    DynamicPinIndex oldIndex;
    oldIndex.swap(dynamicPinIndex);
    std::vector<bool> kept(oldPins.size(), false);
    for (const DynamicPinDescription& description : descriptions)
    {
        const std::string name = uniqueDynamicPinName(description.name);
        const uint32_t oldPosition = dynamicPinsDetail::indexedPosition(oldIndex, oldPins, name);
        NodePin* oldPin = oldPosition == DynamicPinIndex::notFound ? nullptr : oldPins[oldPosition];
        // Unique names make each old pin the match of one description at most.
        if (oldPin != nullptr && &oldPin->info() == description.info)
        {
            kept[oldPosition] = true;
            dynamicPins.push_back(oldPin);
        }
        else if (oldPin != nullptr && oldPin->ownedItem() == nullptr && oldPin->type() == description.info->type)
        {
            NodePin* pin = new DynamicNodePin(*description.info, name, *this, false);
            dynamicPins.push_back(pin);
            if (Node* source = oldPin->connectedItem())
                pin->connectTo(source, 3);
        }
        else
            dynamicPins.push_back(new DynamicNodePin(*description.info, name, *this, description.createInitial));
    }
    for (size_t i = 0; i < oldPins.size(); ++i)
        if (!kept[i])
            delete oldPins[i];
    dynamicPinsDetail::finish(*this, flush);
}

bool Node::reorderDynamicPins(const std::vector<uint32_t>& positions, bool flush)
{
    // Checked before anything changes: a repeated position would keep one pin twice and a
    // position past the end would name no pin.
    std::vector<bool> listed(dynamicPins.size(), false);
    for (uint32_t position : positions)
    {
        if (position >= dynamicPins.size() || listed[position])
        {
            reportError("Invalid dynamic pin position %u for %s", position, describeItem(this).c_str());
            return false;
        }
        listed[position] = true;
    }
    std::vector<NodePin*> reordered;
    dynamicPinIndex.clear();
    for (uint32_t position : positions)
    {
        dynamicPinIndex.set(dynamicPins[position]->name(), uint32_t(reordered.size()));
        reordered.push_back(dynamicPins[position]);
    }
    std::vector<NodePin*> dropped;
    for (size_t i = 0; i < dynamicPins.size(); ++i)
        if (!listed[i])
            dropped.push_back(dynamicPins[i]);
    // Deleting a pin deletes the item it owns, and observers of that deletion may walk the pin
    // list: it must hold only live pins by then.
    dynamicPins.swap(reordered);
    for (NodePin* pin : dropped)
        delete pin;
    dynamicPinsDetail::finish(*this, flush);
    return true;
}

void Node::dynamicPinNames(std::set<std::string>& names) const
{
    names.clear();
    for (const NodePin* pin : dynamicPins)
        names.insert(pin->name());
}
