#include "lua/LuaTypeInfoProperties.h"

#include <string>

#include "api/zizuza.h"
#include "lua/LuaReadOnlyEntries.h"

namespace {

// The record, or the blank record when there is none.
template <typename Record>
const Record& recordOrBlank(const Record* record)
{
    static const Record blank{};
    return record != nullptr ? *record : blank;
}

// Bit for bit: the counts, versions and colours of the records are unsigned.
LuaValue unsignedBits(uint32_t value)
{
    return LuaValue(int32_t(value));
}

void addPinInfo(LuaProperties& table, const Zizuza::ApiNodePinInfo* record, const char* dynamicLabel)
{
    const Zizuza::ApiNodePinInfo& pin = recordOrBlank(record);
    const bool isDynamic = dynamicLabel != nullptr;
    luaAddReadOnly(table,
                {
                    {"id", "The static pin ID. For dynamic pins the ID is always set to P_UNKNOWN.", unsignedBits(pin.id)},
                    {"isDynamic", "true if this pin is a dynamic pin.", LuaValue(isDynamic)},
                    {"type", "Type of the pin.", unsignedBits(pin.type)},
                    {"name", "Name of the pin.", LuaValue(isDynamic ? dynamicLabel : pin.name)},
                    {"label", "Label of the pin. For dynamic pins this is the same as the name of the pin.",
                     LuaValue(isDynamic ? dynamicLabel : pin.label)},
                    {"description", "Description of the pin.", LuaValue(pin.description)},
                    {"colour", "Colour of the pin (ARGB encoded).", unsignedBits(pin.colour)},
                    {"defaultNodeType", "Default node type for pins of this type.", unsignedBits(pin.defaultNodeType)},
                    {"minVersion", "Zizuza version that introduces this pin.", unsignedBits(pin.minVersion)},
                    {"endVersion", "Zizuza version that dropped this pin.", unsignedBits(pin.endVersion)},
                });
}

void addAttributeInfo(LuaProperties& table, const Zizuza::ApiAttributeInfo* record)
{
    const Zizuza::ApiAttributeInfo& attribute = recordOrBlank(record);
    luaAddReadOnly(table,
                {
                    {"id", "The identifier of the attribute.", unsignedBits(attribute.id)},
                    {"type", "The type of data stored in the attribute.", unsignedBits(attribute.type)},
                    {"isArray", "TRUE if the attribute stores an array.", LuaValue(attribute.isArray)},
                    {"description", "Description of the attribute.", LuaValue(attribute.description)},
                    {"defaultString", "Contain the default value, if this is a string/filename attribute.",
                     LuaValue(attribute.defaultString)},
                    {"minVersion", "The minimum Zizuza version that supports this attribute.",
                     unsignedBits(attribute.minVersion)},
                    {"endVersion", "The Zizuza version that dropped this attribute.", unsignedBits(attribute.endVersion)},
                });
    luaAddReadOnly(table, {
                           {"defaultInts", "Contains the default value, if this is an integer/bool attribute.",
                            LuaValueArray::fromInt4(attribute.defaultInts)},
                           {"defaultFloats", "Contains the default value, if this is a float attribute.",
                            LuaValueArray::fromFloat4(attribute.defaultFloats)},
                       });
}

} // namespace

LuaNodeInfoProperties::LuaNodeInfoProperties(NodeType type)
{
    const Zizuza::ApiNodeInfo& info = recordOrBlank(Zizuza::ApiInfo::nodeInfo(type));
    luaAddReadOnly(*this,
                {
                    {"type", "Type of the node.", unsignedBits(info.type)},
                    {"outputType", "Output type of the node.", unsignedBits(info.outputType)},
                    {"isLinker", "TRUE if the node is a linker node.", LuaValue(info.isLinker)},
                    {"isOutputLinker", "TRUE if the node is an output linker node.", LuaValue(info.isOutputLinker)},
                    {"takesPinDefaultValues", "If TRUE the default value can be set in the value attribute.",
                     LuaValue(info.takesPinDefaultValues)},
                    {"category", "The category name used to group/sort this node.", LuaValue(info.category)},
                    {"evaluatesPins",
                     "If TRUE, the node will be evaluated, if there is a change at one or more of its pins.",
                     LuaValue(info.evaluatesPins)},
                    {"defaultName", "The default name for nodes of this type.", LuaValue(info.defaultName)},
                    {"attributeCount", "The number of attributes for nodes of this type.", unsignedBits(info.attributeCount)},
                    {"staticPinCount", "The number of static pins for nodes of this type.", unsignedBits(info.staticPinCount)},
                });
}

LuaNodeGraphInfoProperties::LuaNodeGraphInfoProperties(NodeGraphType type)
{
    const Zizuza::ApiNodeGraphInfo& info = recordOrBlank(Zizuza::ApiInfo::graphInfo(type));
    luaAddReadOnly(*this,
                {
                    {"type", "Type of the graph.", unsignedBits(info.type)},
                    {"outputType", "Output type of the graph.", unsignedBits(info.outputType)},
                    {"category", "The category name used to sort/group this graph.", LuaValue(info.category)},
                    {"defaultName", "Default name of the graph.", LuaValue(info.defaultName)},
                    // The flag itself, although the help text speaks of types that can't be opened.
                    {"isInspectable", "TRUE if graphs of this type can't be inspected or opened.",
                     LuaValue(info.isInspectable)},
                    {"attributeCount", "The number of attributes on graphs of this type.", unsignedBits(info.attributeCount)},
                });
}

LuaNodePinInfoProperties::LuaNodePinInfoProperties()
{
    addPinInfo(*this, nullptr, nullptr);
}

LuaNodePinInfoProperties::LuaNodePinInfoProperties(NodeType type, uint32_t pinIndex)
{
    addPinInfo(*this, Zizuza::ApiInfo::nodePinInfo(type, pinIndex), nullptr);
}

LuaNodePinInfoProperties::LuaNodePinInfoProperties(Zizuza::ApiNode* node, uint32_t pinIndex)
{
    const bool isDynamic = node != nullptr && size_t(pinIndex) >= node->staticPinCount();
    const char* label = isDynamic ? node->pinLabelIx(pinIndex) : nullptr;
    // A dynamic pin without a label still is one.
    addPinInfo(*this, node != nullptr ? node->pinInfoIx(pinIndex) : nullptr,
               isDynamic ? (label != nullptr ? label : "") : nullptr);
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

LuaAttributeInfoProperties::LuaAttributeInfoProperties(const Zizuza::ApiAttributeInfo* info)
{
    addAttributeInfo(*this, info);
}
