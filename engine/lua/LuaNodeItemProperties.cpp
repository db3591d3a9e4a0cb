#include "lua/LuaNodeItemProperties.h"

#include <vector>

#include "api/zizuza.h"

namespace {

// What a table tells of the pin that owns an item; the documentation values for any other.
struct PinOwnerEntries
{
    Zizuza::ApiNode* node = nullptr;
    int32_t index = 0;
    int32_t id = 0;
    std::string name;
};

PinOwnerEntries itemPinOwner(const Zizuza::ApiItem* item)
{
    PinOwnerEntries entries;
    if (item == nullptr || !item->pinOwned())
        return entries;
    unsigned int index = 0;
    entries.node = item->pinOwner(index);
    if (entries.node == nullptr)
        return entries;
    entries.index = int32_t(index + 1);
    entries.id = int32_t(entries.node->pinIdIx(index));
    const char* name = entries.node->pinNameIx(index);
    entries.name = name != nullptr ? name : "";
    return entries;
}

int32_t itemTypeNumber(Zizuza::ApiItem* item)
{
    if (item == nullptr)
        return 0;
    return item->isNode() ? int32_t(item->toNode()->type()) : int32_t(item->toGraph()->type());
}

// One text per index below count; a null text is the empty text.
template <typename TextAt>
LuaValueArray itemTextArray(unsigned int count, TextAt textAt)
{
    std::vector<std::string> texts;
    for (unsigned int index = 0; index < count; ++index)
    {
        const char* text = textAt(index);
        texts.emplace_back(text != nullptr ? text : "");
    }
    return texts.empty() ? LuaValueArray(0, LuaValue::STRING) : LuaValueArray(texts);
}

template <typename IdAt>
LuaValueArray itemIdArray(unsigned int count, IdAt idAt)
{
    std::vector<int32_t> ids;
    for (unsigned int index = 0; index < count; ++index)
        ids.push_back(int32_t(idAt(index)));
    return LuaValueArray(ids.data(), ids.size());
}

} // namespace

LuaNodeItemProperties::LuaNodeItemProperties() : LuaNodeItemProperties(nullptr) {}

LuaNodeItemProperties::LuaNodeItemProperties(Zizuza::ApiItem* item)
{
    const bool isItem = item != nullptr;
    const char* name = isItem ? item->name() : nullptr;
    const Zizuza::Vec2<float> position = isItem ? item->position() : Zizuza::Vec2<float>{0.0f, 0.0f};
    const float coordinates[2] = {position.x, position.y};
    const Zizuza::ApiNode* node = isItem && item->isNode() ? item->toNode() : nullptr;
    const PinOwnerEntries owner = itemPinOwner(item);
    const unsigned int attributeCount = isItem ? item->attrCount() : 0;
    const unsigned int pinCount = node != nullptr ? node->pinCount() : 0;

    add("name", Property(true, "Name of the item (node or graph). When left empty, the default name for the node type "
                               "is used.",
                         LuaValue(name), false));
    add("position", Property(true, "Position of the item in the node graph editor.", LuaValueArray::fromFloat2(coordinates),
                             false));
    add("type", Property(true, "Type of the item (node type of graph type).", LuaValue(itemTypeNumber(item)), false));
    add("outputType", Property(false, "Output type of the item.", LuaValue(int32_t(isItem ? item->outType() : 0)), false));
    add("isGraph", Property(false, "TRUE if this item is a graph.", LuaValue(isItem && item->isGraph()), false));
    add("isNode", Property(false, "TRUE if this item is a node.", LuaValue(isItem && item->isNode()), false));
    add("isLinker", Property(false, "TRUE if this item is a linker node.", LuaValue(isItem && item->isLinker()), false));
    add("isOutputLinker", Property(false, "TRUE if this item is an output linker node.",
                                   LuaValue(isItem && item->isOutputLinker()), false));
    add("isInputLinker", Property(false, "TRUE if this item is an input linker.",
                                  LuaValue(isItem && item->isInputLinker()), false));
    add("graphOwned", Property(false, "TRUE if this item is owned by a graph.", LuaValue(isItem && item->graphOwned()),
                               false));
    add("graphOwner", Property(true, "The graph that owns this item (can be nil)",
                               LuaValue(isItem ? item->graphOwner() : static_cast<Zizuza::ApiNodeGraph*>(nullptr)), false));
    add("pinOwned", Property(false, "TRUE if this item is owned by a pin.", LuaValue(isItem && item->pinOwned()), false));
    add("time", Property(false, "Time stamp of this item. To change the time call updateTime on the root graph of this "
                                "item.",
                         LuaValue(isItem ? item->time() : 0.0f), false));
    add("pinOwnerNode", Property(true, "The node that has the pin that owns this item (can be nil).", LuaValue(owner.node),
                                 false));
    add("pinOwnerIx", Property(true, "The index of the pin that owns this item (pin index is on the pin owner and is "
                                     "invalid when the owner is nil.)",
                               LuaValue(owner.index), false));
    add("pinOwnerId", Property(true, "The id of the pin that owns this item (pin id is on the pin owner and is invalid "
                                     "when the owner is nil.)",
                               LuaValue(owner.id), false));
    add("pinOwnerName", Property(true, "The name of the pin that owns this item (pin name is on the pin owner and is "
                                       "invalid when the owner is nil.)",
                                 LuaValue(owner.name), false));
    add("attributeCount", Property(false, "Number of attributes on this item.",
                                   LuaValue(int32_t(attributeCount)), false));
    add("pinCount", Property(false, "Number of pins on this item (Only on nodes).",
                             LuaValue(int32_t(pinCount)), false));
    add("attributeNames", Property(false, "Array with the names of the attributes on this item.", itemTextArray(attributeCount, [item](unsigned int index) { return item->attrNameIx(index); }),
                                   false));
    add("attributeIds", Property(false, "Array with the ids of the attributes on this item.", itemIdArray(attributeCount, [item](unsigned int index) { return item->attrIdIx(index); }), false));
    if (isItem && item->isGraph())
        return;
    add("pinNames", Property(false, "Array with the names of the pins on this item (Only on nodes).", itemTextArray(pinCount, [node](unsigned int index) { return node->pinNameIx(index); }),
                             false));
    add("pinIds", Property(false, "Array with the ids of the pins on this item (Only on nodes).", itemIdArray(pinCount, [node](unsigned int index) { return node->pinIdIx(index); }), false));
}

void LuaNodeItemProperties::applyTo(Zizuza::ApiItem* item) const
{
    if (item == nullptr)
        return;
    const Property& name = get("name");
    if (name.isChanged())
        item->setName(name.value().getString());
    const Property& position = get("position");
    if (!position.isChanged())
        return;
    const LuaValueArray& coordinates = position.arrayValue();
    const auto coordinate = [&coordinates](size_t index) {
        return index < coordinates.size() ? coordinates.at(index).getFloat() : 0.0f;
    };
    item->setPosition({coordinate(0), coordinate(1)});
}
