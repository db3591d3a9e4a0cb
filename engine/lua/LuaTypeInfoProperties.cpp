#include "lua/LuaTypeInfoProperties.h"

#include "api/zizuza.h"

namespace luaTypeInfoPropertiesDetail
{
struct Entry
{
    const char* key;
    const char* description;
    LuaValue value;
};

struct ArrayEntry
{
    const char* key;
    const char* description;
    LuaValueArray value;
};

void addReadOnly(LuaProperties& table, std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        table.add(entry.key, LuaProperties::Property(false, entry.description, entry.value, false));
}

void addReadOnly(LuaProperties& table, std::initializer_list<ArrayEntry> entries)
{
    for (const ArrayEntry& entry : entries)
        table.add(entry.key, LuaProperties::Property(false, entry.description, entry.value, false));
}

// The record, or the blank record when there is none.
template <typename Record>
const Record& recordOrBlank(const Record* record)
{
    static const Record blank{};
    return record != nullptr ? *record : blank;
}

// Bit for bit: the counts, versions and colours of the records are unsigned.
LuaValue bits(uint32_t value)
{
    return LuaValue(int32_t(value));
}

LuaValueArray floats(const float* values, size_t count)
{
    LuaValueArray array(count, LuaValue::FLOAT);
    for (size_t index = 0; index < count; ++index)
        array.set(index, LuaValue(values[index]));
    return array;
}

void addPinInfo(LuaProperties& table, const Zizuza::ApiNodePinInfo* record)
{
    const Zizuza::ApiNodePinInfo& pin = recordOrBlank(record);
    addReadOnly(table, {
                           {"id", "The static pin ID. For dynamic pins the ID is always set to P_UNKNOWN.", bits(pin.id)},
                           {"isDynamic", "true if this pin is a dynamic pin.", LuaValue(false)},
                           {"type", "Type of the pin.", bits(pin.type)},
                           {"name", "Name of the pin.", LuaValue(pin.name)},
                           {"label", "Label of the pin. For dynamic pins this is the same as the name of the pin.",
                            LuaValue(pin.label)},
                           {"description", "Description of the pin.", LuaValue(pin.description)},
                           {"colour", "Colour of the pin (ARGB encoded).", bits(pin.colour)},
                           {"defaultNodeType", "Default node type for pins of this type.", bits(pin.defaultNodeType)},
                           {"minVersion", "Zizuza version that introduces this pin.", bits(pin.minVersion)},
                           {"endVersion", "Zizuza version that dropped this pin.", bits(pin.endVersion)},
                       });
}

void addAttributeInfo(LuaProperties& table, const Zizuza::ApiAttributeInfo* record)
{
    const Zizuza::ApiAttributeInfo& attribute = recordOrBlank(record);
    const size_t defaults = record != nullptr ? 4 : 0;
    addReadOnly(table, {
                           {"id", "The identifier of the attribute.", bits(attribute.id)},
                           {"type", "The type of data stored in the attribute.", bits(attribute.type)},
                           {"isArray", "TRUE if the attribute stores an array.", LuaValue(attribute.isArray)},
                           {"description", "Description of the attribute.", LuaValue(attribute.description)},
                           {"defaultString", "Contain the default value, if this is a string/filename attribute.",
                            LuaValue(attribute.defaultString)},
                           {"minVersion", "The minimum Zizuza version that supports this attribute.",
                            bits(attribute.minVersion)},
                           {"endVersion", "The Zizuza version that dropped this attribute.", bits(attribute.endVersion)},
                       });
    addReadOnly(table, {
                           {"defaultInts", "Contains the default value, if this is an integer/bool attribute.",
                            LuaValueArray(attribute.defaultInts, defaults)},
                           {"defaultFloats", "Contains the default value, if this is a float attribute.",
                            floats(attribute.defaultFloats, defaults)},
                       });
}
} // namespace luaTypeInfoPropertiesDetail

using namespace luaTypeInfoPropertiesDetail;

LuaNodeInfoProperties::LuaNodeInfoProperties(NodeType type)
{
    const Zizuza::ApiNodeInfo& info = recordOrBlank(Zizuza::ApiInfo::nodeInfo(type));
    addReadOnly(*this, {
                           {"type", "Type of the node.", bits(info.type)},
                           {"outputType", "Output type of the node.", bits(info.outputType)},
                           {"isLinker", "TRUE if the node is a linker node.", LuaValue(info.isLinker)},
                           {"isOutputLinker", "TRUE if the node is an output linker node.",
                            LuaValue(info.isOutputLinker)},
                           {"takesPinDefaultValues", "If TRUE the default value can be set in the value attribute.",
                            LuaValue(info.takesPinDefaultValues)},
                           {"category", "The category name used to group/sort this node.", LuaValue(info.category)},
                           {"evaluatesPins",
                            "If TRUE, the node will be evaluated, if there is a change at one or more of its pins.",
                            LuaValue(info.evaluatesPins)},
                           {"defaultName", "The default name for nodes of this type.", LuaValue(info.defaultName)},
                           {"attributeCount", "The number of attributes for nodes of this type.",
                            bits(info.attributeCount)},
                           {"staticPinCount", "The number of static pins for nodes of this type.",
                            bits(info.staticPinCount)},
                       });
}

LuaNodeGraphInfoProperties::LuaNodeGraphInfoProperties(NodeGraphType type)
{
    const Zizuza::ApiNodeGraphInfo& info = recordOrBlank(Zizuza::ApiInfo::graphInfo(type));
    addReadOnly(*this, {
                           {"type", "Type of the graph.", bits(info.type)},
                           {"outputType", "Output type of the graph.", bits(info.outputType)},
                           {"category", "The category name used to sort/group this graph.", LuaValue(info.category)},
                           {"defaultName", "Default name of the graph.", LuaValue(info.defaultName)},
                           {"isInspectable", "TRUE if the graph can be inspected.", LuaValue(info.isInspectable)},
                           {"attributeCount", "The number of attributes on graphs of this type.",
                            bits(info.attributeCount)},
                       });
}

LuaNodePinInfoProperties::LuaNodePinInfoProperties()
{
    addPinInfo(*this, nullptr);
}

LuaNodePinInfoProperties::LuaNodePinInfoProperties(NodeType type, uint32_t pinIndex)
{
    addPinInfo(*this, Zizuza::ApiInfo::nodePinInfo(type, pinIndex));
}

LuaAttributeInfoProperties::LuaAttributeInfoProperties()
{
    addAttributeInfo(*this, nullptr);
}

LuaAttributeInfoProperties::LuaAttributeInfoProperties(NodeType type, uint32_t attributeIndex)
{
    addAttributeInfo(*this, Zizuza::ApiInfo::attributeInfo(type, attributeIndex));
}

LuaAttributeInfoProperties::LuaAttributeInfoProperties(NodeGraphType type, uint32_t attributeIndex)
{
    addAttributeInfo(*this, Zizuza::ApiInfo::attributeInfo(type, attributeIndex));
}
