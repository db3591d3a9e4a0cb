/*
 * Builds a node's pins from its type record, looks them up, walks what the node feeds and copies
 * it. Indices count the static pins first and then the dynamic ones, and the index lookup, the
 * copy and the filling of empty pins all rely on that order. Static pins are found through the pin
 * layout, dynamic ones by position or name. One walk over the destinations passes through linkers
 * to the pins behind them; the combined range, enum, transform and string queries merge what it
 * finds, and a value node made behind a linker takes its default from the first such pin.
 */
#include "nodes/Node.h"

#include <algorithm>
#include <new>

#include "base/IconSet.h"
#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeEvent.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"

#include <juce_graphics/juce_graphics.h>

namespace nodeDetail
{
const IconSet& iconSet()
{
    // Constructed at the first request for an icon, not at program start, and shared by every node
    // from then on.
    static const IconSet icons;
    return icons;
}
} // namespace nodeDetail

NodePinArray::~NodePinArray()
{
    clear();
}

void NodePinArray::build(Node& node, const PinLayout* layout, bool configurePins)
{
    // An array without a layout offers nothing to move over, so migrate constructs each pin
    // afresh.
    NodePinArray none;
    migrate(layout, node, none, configurePins);
}

void NodePinArray::clear()
{
    // migrate places the pins one by one in raw storage, so their destructors must be called by
    // hand before the block is released; pinCount covers just those already constructed.
    for (uint32_t i = 0; i < pinCount; ++i)
        pins[i].~NodePin();
    ::operator delete(pins);
    // The reset makes a second call harmless: ~Node clears the array, and the array's own
    // destructor then clears it again.
    pins = nullptr;
    pinCount = 0;
}

Node::Node(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins, Vec2f position)
    : NodeItem(true, owner, name.empty() ? std::string(info.defaultName) : name, info.attributeInfos, position),
      nodeInfo(&info)
{
    setLinkerKind(info.isLinker, info.isOutputLinker);
    staticPins.build(*this, info.pinInfos.layoutForVersion(uint32_t(version())), configurePins);
    if (configurePins && owner && owner->isPin && info.initWithPinDefaults)
        initialiseFromPinDefault();
}

Node::Node(const NodeInfo& info) : NodeItem(true, info.attributeInfos, "", 0), nodeInfo(&info)
{
    setLinkerKind(info.isLinker, info.isOutputLinker);
    staticPins.build(*this, info.pinInfos.layoutForVersion(0), false);
}

Node::~Node()
{
    // The pins go here and not with the members, because destinationPins is declared after
    // staticPins and would be destroyed before it. This way the node's other members still exist
    // while the pin destructors run.
    for (NodePin* pin : dynamicPins)
        delete pin;
    dynamicPins.clear();
    staticPins.clear();
}

NodeType Node::type() const
{
    return nodeInfo->type;
}

NodePinType Node::outType() const
{
    return nodeInfo->outType;
}

uint32_t Node::colour() const
{
    return nodeInfo->colour;
}

juce::Image Node::icon() const
{
    return nodeDetail::iconSet().icon(nodeInfo->iconId);
}

void Node::initialiseFromPinDefault()
{
    // The cast relies on the constructor having checked owner->isPin.
    const NodePin* source = static_cast<NodePin*>(owner());
    // A pin of a linker only passes the value on, so the default comes from the first real reader
    // behind it. When the linker feeds none yet, the value stays as it was constructed.
    if (source->node()->isLinker())
    {
        source = source->node()->firstNonLinkerDestination();
        if (!source)
            return;
    }
    AttributeValue* value = attributes().find(A_VALUE);
    if (!value)
    {
        reportInvalidAttributeId(A_VALUE);
        return;
    }
    const NodePinInfo& pinInfo = source->info();
    switch (nodeInfo->outType)
    {
    case PT_BOOL: value->setBool(pinInfo.boolDefaultValue); break;
    case PT_FLOAT:
    {
        const float* d = pinInfo.floatRange.defaultValue;
        value->setFloat3({d[0], d[1], d[2]});
        break;
    }
    case PT_INT:
    {
        const int32_t* d = pinInfo.intRange.defaultValue;
        value->setInt3({d[0], d[1], d[2]});
        break;
    }
    case PT_TEXTURE:
    {
        const float* d = pinInfo.textureDefault.value;
        value->setFloat3({d[0], d[1], d[2]});
        break;
    }
    case PT_ENUM: value->setInt(pinInfo.enumeration.defaultValue); break;
    case PT_STRING: value->setString(pinInfo.stringSettings.defaultText); break;
    // Other output types return before the value is marked dirty or noted as written.
    default: return;
    }
    value->dirty = true;
    attributes().noteWrite(*value);
}

void reportInvalidPinId(PinId id)
{
    reportError("Tried to access pin via an invalid ID %s (%d)", IdNameRegistry::instance().pinIdName(id), int(id));
}

void reportInvalidPinIndex(uint32_t index)
{
    reportError("Tried to access pin via an invalid index %u", index);
}

NodePin* Node::pinById(PinId id)
{
    // A node without a layout has no static pins. The count is checked as well because migrate
    // sets the layout first and raises the count after each pin it constructs, so a lookup during
    // the building can't reach raw storage.
    const PinLayout* layout = staticPins.layout();
    const uint32_t index = layout ? layout->findIndex(id) : PinLayout::notFound;
    if (index == PinLayout::notFound || index >= staticPins.count())
    {
        reportInvalidPinId(id);
        return nullptr;
    }
    return &staticPins[index];
}

NodePin* Node::findPin(PinId id)
{
    const PinLayout* layout = staticPins.layout();
    const uint32_t index = layout ? layout->findIndex(id) : PinLayout::notFound;
    return index == PinLayout::notFound || index >= staticPins.count() ? nullptr : &staticPins[index];
}

NodePin* Node::pinByIndex(uint32_t index)
{
    if (index < staticPins.count())
        return &staticPins[index];
    // The subtraction can't wrap, since smaller indices have returned above. With 5 static and 2
    // dynamic pins, index 6 gives dynamic pin 1, while 7 gives 2 and is refused.
    if (index - staticPins.count() < dynamicPins.size())
        return dynamicPins[index - staticPins.count()];
    reportInvalidPinIndex(index);
    return nullptr;
}

NodePin* Node::pinByName(const char* name)
{
    if (!name)
        return nullptr;
    // Static names are tried first, so a static pin hides a dynamic pin of the same name.
    const PinLayout* layout = staticPins.layout();
    const uint32_t index = layout ? layout->findIndexByName(name) : PinLayout::notFound;
    if (index != PinLayout::notFound && index < staticPins.count())
        return &staticPins[index];
    return dynamicPinNamed(name);
}

NodePin& Node::pin(PinId id)
{
    NodePin* found = pinById(id);
    return found ? *found : nullNodePin();
}

NodePin& Node::pinAt(uint32_t index)
{
    NodePin* found = pinByIndex(index);
    return found ? *found : nullNodePin();
}

NodePin& Node::pinNamed(const char* name)
{
    NodePin* found = pinByName(name);
    return found ? *found : nullNodePin();
}

namespace nodeDetail
{
// Depth first over the pins a node feeds, entering linker nodes instead of stopping at them; a
// loop of linkers that a scene file closed ends where it repeats. visit(pin, throughLinker)
// returns true to stop the walk, which then answers that pin.
template <typename Visit>
NodePin* walkDestinations(const Node& start, Visit visit)
{
    // The start counts as visited, so a loop of linkers leading back to it doesn't walk its
    // destinations a second time.
    std::vector<const Node*> visited{&start};
    std::vector<std::pair<const Node*, Node::DestinationSet::const_iterator>> stack{
        {&start, start.destinations().begin()}};
    while (!stack.empty())
    {
        auto& [node, it] = stack.back();
        if (it == node->destinations().end())
        {
            stack.pop_back();
            continue;
        }
        // The iterator moves on before anything is pushed: emplace_back below may reallocate the
        // stack, after which node and it would dangle.
        NodePin* pin = *it++;
        Node* target = pin->node();
        // The visit comes before the check for repeats. A linker reached over two paths is
        // therefore reported twice, but its own destinations are walked once.
        if (visit(pin, target->isLinker()))
            return pin;
        if (target->isLinker() && std::find(visited.begin(), visited.end(), target) == visited.end())
        {
            visited.push_back(target);
            stack.emplace_back(target, target->destinations().begin());
        }
    }
    return nullptr;
}
} // namespace nodeDetail

NodePin* Node::firstNonLinkerDestination() const
{
    return nodeDetail::walkDestinations(*this, [](NodePin*, bool throughLinker) { return !throughLinker; });
}

void Node::collectDestinationPins(std::vector<NodePin*>& pins, ItemObservationList& observations) const
{
    nodeDetail::walkDestinations(*this, [&](NodePin* pin, bool throughLinker) {
        // A linker is also watched for added destinations, because a new pin behind it would
        // extend the result. Both lists are appended to, not cleared.
        if (throughLinker)
            observations.emplace_back(pin->node(), ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED | DESTINATION_ADDED);
        else
        {
            observations.emplace_back(pin->node(), ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED);
            pins.push_back(pin);
        }
        // Never stops the walk, so every reachable pin is collected.
        return false;
    });
}

namespace nodeDetail
{
// The given part of the pin info of every pin the node feeds.
template <typename Part, typename Select>
std::vector<const Part*> destinationPinParts(const Node& node, ItemObservationList& observations, Select select)
{
    observations.clear();
    // The node itself is watched too, so that its first connection is noticed even while it feeds
    // nothing.
    observations.emplace_back(const_cast<Node*>(&node), DESTINATION_ADDED);
    std::vector<NodePin*> pins;
    node.collectDestinationPins(pins, observations);
    std::vector<const Part*> parts;
    // Takes an address inside the pin info, not a copy. The selectors spell out a reference return
    // type for this; a deduced one would return a temporary.
    for (const NodePin* pin : pins)
        parts.push_back(&select(pin->info()));
    return parts;
}
} // namespace nodeDetail

void Node::combinedFloatRange(FloatRangeInfo& out, ItemObservationList& observations) const
{
    out.merge(nodeDetail::destinationPinParts<FloatRangeInfo>(
        *this, observations, [](const NodePinInfo& info) -> const FloatRangeInfo& { return info.floatRange; }));
}

void Node::combinedIntRange(IntRangeInfo& out, ItemObservationList& observations) const
{
    out.merge(nodeDetail::destinationPinParts<IntRangeInfo>(
        *this, observations, [](const NodePinInfo& info) -> const IntRangeInfo& { return info.intRange; }));
}

void Node::combinedEnumInfo(EnumPinInfo& out, ItemObservationList& observations) const
{
    out = EnumPinInfo(nodeDetail::destinationPinParts<EnumPinInfo>(
        *this, observations, [](const NodePinInfo& info) -> const EnumPinInfo& { return info.enumeration; }));
}

void Node::combinedTransformInfo(ValueRangeDefaults& out, ItemObservationList& observations) const
{
    out.resetFromPins(nodeDetail::destinationPinParts<ValueRangeDefaults>(
        *this, observations, [](const NodePinInfo& info) -> const ValueRangeDefaults& { return info.transformDefault; }));
}

void Node::combinedStringInfo(StringPinSettings& out, ItemObservationList& observations) const
{
    out.merge(nodeDetail::destinationPinParts<StringPinSettings>(
        *this, observations, [](const NodePinInfo& info) -> const StringPinSettings& { return info.stringSettings; }));
}

void Node::clearPinChanges()
{
    // The node's flag stands for all its pins, so a pin marked as changed without notePinChanged
    // would be passed over here.
    if (!pinsChanged())
        return;
    for (uint32_t i = 0; i < staticPins.count(); ++i)
        staticPins[i].clearChanged();
    for (NodePin* pin : dynamicPins)
        pin->clearChanged();
    // Clears one bit and keeps the others: ~1 is the int -2, which the cast turns into 254.
    nodeFlags &= uint8_t(~PINS_CHANGED_FLAG);
}

int Node::pinGroupState(const std::string& group) const
{
    const PinGroupStates* states = pinGroupStatesOrNull();
    if (!states)
        return 0;
    auto found = states->find(group);
    // A group that was never stored reads the same as one stored with state 0.
    return found == states->end() ? 0 : found->second;
}

void Node::setPinGroupState(const std::string& group, int state)
{
    pinGroupStates()[group] = state;
}

const std::map<std::string, int>& Node::pinGroupStateMap() const
{
    // Static, so that the returned reference stays valid for a node that has no stored states.
    static const PinGroupStates none;
    const PinGroupStates* states = pinGroupStatesOrNull();
    return states ? *states : none;
}

NodePin* Node::createDynamicPin(NodePinType, const std::string&)
{
    return nullptr;
}

void Node::upgradeFromVersion(int32_t, const AttributeContainer*, const NodePinArray*, ConversionContext&) {}

void Node::configureEmptyPins(EvaluationMode mode)
{
    for (uint32_t i = 0; i < pinCount(); ++i)
    {
        NodePin* pin = pinByIndex(i);
        if (!pin->connectedItem())
            pin->createDefaultNode(0);
    }
    // Modes below 3 only fill the pins; 3 and above also evaluate, and just mode 4 passes true.
    if (mode >= 3)
        evaluate(mode == 4);
}

void Node::copyFrom(const NodeItem& other)
{
    if (!other.isNode())
        return;
    Node& source = const_cast<Node&>(static_cast<const Node&>(other));
    const PinLayout* sourceLayout = source.staticPins.layout();
    // Pins are matched by id, not by position, since the two nodes may have different layouts. A
    // pin that already has a connection or an owned item keeps it, and one whose counterpart has
    // another type is left alone. Dynamic pins are not touched.
    for (uint32_t i = 0; i < staticPins.count(); ++i)
    {
        NodePin& pin = staticPins[i];
        if (pin.connectedItem() || pin.ownedItem() || !sourceLayout)
            continue;
        const uint32_t index = sourceLayout->findIndex(pin.id());
        if (index == PinLayout::notFound || index >= source.staticPins.count())
            continue;
        const NodePin& sourcePin = source.staticPins[index];
        if (sourcePin.type() == pin.type())
            pin.copyConnectionFrom(sourcePin, 0);
    }
}

Node* Node::copy(NodeItemOwner* newOwner, EvaluationMode mode, bool extra, ItemCopyMap* copyMap) const
{
    if (!nodeInfo->factory)
        return nullptr;
    Node* result = nodeInfo->factory(*nodeInfo, newOwner, name(), false, false, position());
    if (!result)
        return nullptr;
    result->copyAttributes(*this);
    // The dynamic pins must exist before the loop below, which pairs the pins of both nodes by
    // index.
    for (const NodePin* pin : dynamicPins)
        result->addDynamicPin(pin->info(), pin->name(), false, false);
    // Bounded by both counts, as the copy may end up with fewer pins than this node.
    for (uint32_t i = 0; i < pinCount() && i < result->pinCount(); ++i)
    {
        NodePin* pin = const_cast<Node*>(this)->pinByIndex(i);
        // Only owned items are copied along. Any mode other than 0 reaches them as 2, so a copy
        // made with mode 4 copies its nested items with 2.
        if (NodeItem* owned = pin->ownedItem())
            result->pinByIndex(i)->copyItem(owned, mode != 0 ? 2 : 0, copyMap, extra);
    }
    // The factory names the copy (a render target takes the next name free in its tree); only an
    // empty name, which construction replaces by the default name, is put back.
    if (name().empty())
        result->storeName(name());
    // The client text stays with the item the client gave it to.
    if (fileData())
        result->setFileData(fileData());
    // Comes last, when the attributes, pins and owned items of the copy are in place.
    result->copyInternalState(*this);
    return result;
}
