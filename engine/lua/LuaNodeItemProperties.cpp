/*
 * Builds the table a script sees for a node or graph from one static list of entries, each holding
 * a key, its flags, a description and a function that reads the value from an item. The
 * constructor walks the whole list and adds a property per fitting entry, while the key tests and
 * readEntry look up a single entry in the same list, so both ways give the same value for a key.
 * The read functions accept a null item and then yield neutral values, which is how the
 * documentation table comes about. In the other direction applyTo takes a changed name and
 * position from the table and sets them on an item.
 */
#include "lua/LuaNodeItemProperties.h"

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "api/zizuza.h"

namespace luaNodeItemPropertiesDetail
{

// What a table tells of the pin that owns an item; the documentation values for any other.
struct PinOwnerEntries
{
    Zizuza::ApiNode* node = nullptr;
    int32_t index = 0;
    int32_t id = 0;
    std::string name;
};

// Returns the defaults unless a pin owns the item and its owner node is known, so the four
// pinOwner entries agree with each other: a null node goes with index 0, id 0 and an empty name.
PinOwnerEntries itemPinOwner(const Zizuza::ApiItem* item)
{
    PinOwnerEntries entries;
    if (item == nullptr || !item->pinOwned())
        return entries;
    unsigned int index = 0;
    // The call also fills index with the zero-based place of the pin on the owner node.
    entries.node = item->pinOwner(index);
    if (entries.node == nullptr)
        return entries;
    // Scripts count from one, so the first pin, index 0, reads as 1, and 0 is left to mean that
    // there is no owning pin.
    entries.index = int32_t(index + 1);
    // The id and the name are asked for with the zero-based index, not with the number stored for
    // scripts.
    entries.id = int32_t(entries.node->pinIdIx(index));
    const char* name = entries.node->pinNameIx(index);
    entries.name = name != nullptr ? name : "";
    return entries;
}

// An item that is not a node is taken for a graph. Node types and graph types are separate
// enumerations squeezed into one number, so a reader needs isNode or isGraph to know which one it
// holds.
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
        // Each text is copied into a string at once, so the list does not depend on how long the
        // pointer stays valid.
        const char* text = textAt(index);
        texts.emplace_back(text != nullptr ? text : "");
    }
    // The explicit element type keeps an empty list a string array, as the documentation table
    // shows it.
    return texts.empty() ? LuaValueArray(0, LuaValue::STRING) : LuaValueArray(texts);
}

// Like itemTextArray, but for ids. The element type follows from the int32_t pointer, so no
// special case is needed for an empty list: the count is then 0 and the array is still one of
// integers.
template <typename IdAt>
LuaValueArray itemIdArray(unsigned int count, IdAt idAt)
{
    std::vector<int32_t> ids;
    for (unsigned int index = 0; index < count; ++index)
        ids.push_back(int32_t(idAt(index)));
    return LuaValueArray(ids.data(), ids.size());
}

using EntryValue = std::variant<LuaValue, LuaValueArray>;

// Gives null both for a null item and for a graph, so callers need one test for "has no pins".
const Zizuza::ApiNode* itemNode(const Zizuza::ApiItem* item)
{
    return item != nullptr && item->isNode() ? item->toNode() : nullptr;
}

// The 0 for a null item also guards the attribute lists: their lambdas call through the item, and
// with a count of 0 they are never run.
unsigned int itemAttributeCount(const Zizuza::ApiItem* item)
{
    return item != nullptr ? item->attrCount() : 0;
}

unsigned int itemPinCount(const Zizuza::ApiItem* item)
{
    const Zizuza::ApiNode* node = itemNode(item);
    return node != nullptr ? node->pinCount() : 0;
}

// A test of the item that answers false for the documentation table.
template <bool (Zizuza::ApiItem::*test)() const>
EntryValue itemFlag(Zizuza::ApiItem* item)
{
    // The null test comes first and short-circuits, so the member function is never called through
    // a null item. As the test is a template argument, each instance is a plain function that fits
    // ItemEntry::read.
    return LuaValue(item != nullptr && (item->*test)());
}

EntryValue itemPosition(Zizuza::ApiItem* item)
{
    const Zizuza::Vec2<float> position = item != nullptr ? item->position() : Zizuza::Vec2<float>{0.0f, 0.0f};
    // Two floats in the order x, y; applyTo reads them back by the same indices, 0 and 1.
    const float coordinates[2] = {position.x, position.y};
    return LuaValueArray::fromFloat2(coordinates);
}

struct ItemEntry
{
    const char* key;
    bool writable;
    // Graphs have no pins, so their tables lack the pin lists.
    bool nodesOnly;
    const char* description;
    // A plain function pointer, so a lambda used here can't capture anything. It must accept a
    // null item, because the documentation table calls it with one.
    EntryValue (*read)(Zizuza::ApiItem* item);
};

// The one source of keys, flags and values. Keys must be unique, since a lookup stops at the first
// match. Adding or removing an entry changes the table sizes the tests expect: 23 entries, or 21
// for a graph, which lacks the two marked nodesOnly.
const ItemEntry itemEntries[] = {
    {"name", true, false,
     "Name of the item (node or graph). When left empty, the default name for the node type is used.",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(LuaNodeItemProperties::nameOf(item)); }},
    {"position", true, false, "Position of the item in the node graph editor.", itemPosition},
    {"type", true, false, "Type of the item (node type of graph type).",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(itemTypeNumber(item)); }},
    {"outputType", false, false, "Output type of the item.",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(int32_t(item != nullptr ? item->outType() : 0)); }},
    {"isGraph", false, false, "TRUE if this item is a graph.", itemFlag<&Zizuza::ApiItem::isGraph>},
    {"isNode", false, false, "TRUE if this item is a node.", itemFlag<&Zizuza::ApiItem::isNode>},
    {"isLinker", false, false, "TRUE if this item is a linker node.", itemFlag<&Zizuza::ApiItem::isLinker>},
    {"isOutputLinker", false, false, "TRUE if this item is an output linker node.",
     itemFlag<&Zizuza::ApiItem::isOutputLinker>},
    {"isInputLinker", false, false, "TRUE if this item is an input linker.", itemFlag<&Zizuza::ApiItem::isInputLinker>},
    {"graphOwned", false, false, "TRUE if this item is owned by a graph.", itemFlag<&Zizuza::ApiItem::graphOwned>},
    {"graphOwner", true, false, "The graph that owns this item (can be nil)",
     [](Zizuza::ApiItem* item) -> EntryValue {
         // A missing owner is passed as a typed null pointer, so the value still has the type
         // APINODEGRAPH and scripts can tell what the entry would hold.
         return LuaValue(item != nullptr ? item->graphOwner() : static_cast<Zizuza::ApiNodeGraph*>(nullptr));
     }},
    {"pinOwned", false, false, "TRUE if this item is owned by a pin.", itemFlag<&Zizuza::ApiItem::pinOwned>},
    {"time", false, false,
     "Time stamp of this item. To change the time call updateTime on the root graph of this item.",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(item != nullptr ? item->time() : 0.0f); }},
    {"pinOwnerNode", true, false, "The node that has the pin that owns this item (can be nil).",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(itemPinOwner(item).node); }},
    {"pinOwnerIx", true, false,
     "The index of the pin that owns this item (pin index is on the pin owner and is invalid when the owner is "
     "nil.)",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(itemPinOwner(item).index); }},
    {"pinOwnerId", true, false,
     "The id of the pin that owns this item (pin id is on the pin owner and is invalid when the owner is nil.)",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(itemPinOwner(item).id); }},
    {"pinOwnerName", true, false,
     "The name of the pin that owns this item (pin name is on the pin owner and is invalid when the owner is "
     "nil.)",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(itemPinOwner(item).name); }},
    {"attributeCount", false, false, "Number of attributes on this item.",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(int32_t(itemAttributeCount(item))); }},
    {"pinCount", false, false, "Number of pins on this item (Only on nodes).",
     [](Zizuza::ApiItem* item) -> EntryValue { return LuaValue(int32_t(itemPinCount(item))); }},
    {"attributeNames", false, false, "Array with the names of the attributes on this item.",
     [](Zizuza::ApiItem* item) -> EntryValue {
         return itemTextArray(itemAttributeCount(item), [item](unsigned int index) { return item->attrNameIx(index); });
     }},
    {"attributeIds", false, false, "Array with the ids of the attributes on this item.",
     [](Zizuza::ApiItem* item) -> EntryValue {
         return itemIdArray(itemAttributeCount(item), [item](unsigned int index) { return item->attrIdIx(index); });
     }},
    {"pinNames", false, true, "Array with the names of the pins on this item (Only on nodes).",
     [](Zizuza::ApiItem* item) -> EntryValue {
         // The node is null for a graph or a null item, but itemPinCount uses the same test and
         // then gives 0, so the lambda never runs with a null node.
         const Zizuza::ApiNode* node = itemNode(item);
         return itemTextArray(itemPinCount(item), [node](unsigned int index) { return node->pinNameIx(index); });
     }},
    {"pinIds", false, true, "Array with the ids of the pins on this item (Only on nodes).",
     [](Zizuza::ApiItem* item) -> EntryValue {
         const Zizuza::ApiNode* node = itemNode(item);
         return itemIdArray(itemPinCount(item), [node](unsigned int index) { return node->pinIdIx(index); });
     }},
};

// A null item passes, so the documentation table lists the pin entries too; a graph is the one
// case that loses them.
bool entryApplies(const ItemEntry& entry, const Zizuza::ApiItem* item)
{
    return !entry.nodesOnly || item == nullptr || !item->isGraph();
}

// Compares exactly, letter case included, and needs a key that is not null. The result points into
// the static list, so it stays valid and is not owned by the caller.
const ItemEntry* findEntry(const char* key)
{
    for (const ItemEntry& entry : itemEntries)
        if (std::strcmp(key, entry.key) == 0)
            return &entry;
    return nullptr;
}

} // namespace luaNodeItemPropertiesDetail

namespace nodeItemDetail = luaNodeItemPropertiesDetail;

LuaNodeItemProperties::LuaNodeItemProperties() : LuaNodeItemProperties(nullptr) {}

LuaNodeItemProperties::LuaNodeItemProperties(Zizuza::ApiItem* item)
{
    for (const nodeItemDetail::ItemEntry& entry : nodeItemDetail::itemEntries)
    {
        // The key is then absent from the table instead of present with an empty list.
        if (!nodeItemDetail::entryApplies(entry, item))
            continue;
        const nodeItemDetail::EntryValue value = entry.read(item);
        // The kind of value a read function returns decides which Property is built, so the list
        // needs no separate marker for single values and arrays.
        if (const LuaValue* single = std::get_if<LuaValue>(&value))
            add(entry.key, Property(entry.writable, entry.description, *single, false));
        else
            add(entry.key, Property(entry.writable, entry.description, std::get<LuaValueArray>(value), false));
    }
}

// Knows no item, so it answers true for "pinNames" even where the table of a graph lacks it. Use
// readEntry to learn whether a given item has the entry.
bool LuaNodeItemProperties::hasKey(const char* key)
{
    return nodeItemDetail::findEntry(key) != nullptr;
}

bool LuaNodeItemProperties::isWritableKey(const char* key)
{
    const nodeItemDetail::ItemEntry* entry = nodeItemDetail::findEntry(key);
    return entry != nullptr && entry->writable;
}

// On false the value is left as it was. A null item reads the documentation value, as in the
// constructor.
bool LuaNodeItemProperties::readEntry(Zizuza::ApiItem* item, const char* key,
                                      std::variant<LuaValue, LuaValueArray>& value)
{
    const nodeItemDetail::ItemEntry* entry = nodeItemDetail::findEntry(key);
    if (entry == nullptr || !nodeItemDetail::entryApplies(*entry, item))
        return false;
    value = entry->read(item);
    return true;
}

// Passes on the pointer the item gave without copying the text, and turns both a null item and a
// null name into the empty text.
const char* LuaNodeItemProperties::nameOf(const Zizuza::ApiItem* item)
{
    const char* name = item != nullptr ? item->name() : nullptr;
    return name != nullptr ? name : "";
}

size_t LuaNodeItemProperties::changedNameLength() const
{
    const Property& name = get("name");
    // Uses the same changed flag as applyTo, so the length is 0 exactly when no name or an empty
    // one would be written.
    const char* text = name.isChanged() ? name.value().getString() : nullptr;
    return text != nullptr ? std::strlen(text) : 0;
}

// The changed flags decide what is written. A newly built table counts every entry as changed, so
// applying it without clearChanged before also writes its name and position; with the
// documentation table that means an empty name and the origin.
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
    // A script may give a list of any length. Missing coordinates become 0 and extra ones are
    // ignored: {3} sets (3, 0), {1, 2, 9} sets (1, 2) and an empty list sets (0, 0).
    const auto coordinate = [&coordinates](size_t index) {
        return index < coordinates.size() ? coordinates.at(index).getFloat() : 0.0f;
    };
    item->setPosition({coordinate(0), coordinate(1)});
}
