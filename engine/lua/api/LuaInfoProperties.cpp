/*
 * Fills read-only property tables from engine records, so that scripts can look up node, graph,
 * attribute, pin and system information by key. The four record constructors work alike: each
 * copies its record, or takes a value-initialised one for null, and adds its entries through
 * addReadOnly, with textOf standing in for absent strings. The system table takes two steps
 * instead: its constructor adds the keys with blank values, then query() asks the engine and
 * overwrites those values through set(). The constructor therefore settles the keys and
 * descriptions, and query() changes values only.
 */
#include "lua/api/LuaInfoProperties.h"

#include <string>

namespace luaInfoPropertiesDetail
{
// Adds one entry that starts out unwritable. A later change from C++ goes through setWritable, as
// LuaSystemInfoProperties::set does.
void addReadOnly(LuaProperties& properties, const char* key, const char* description, const LuaValue& value)
{
    properties.add(key, LuaProperties::Property(false, description, value, false));
}

void addReadOnly(LuaProperties& properties, const char* key, const char* description, const LuaValueArray& array)
{
    properties.add(key, LuaProperties::Property(false, description, array, false));
}

// The text pointers of a record may be null, as they are in the record made up for a null
// argument. Turning null into an empty text here keeps it away from LuaValue, so scripts read ""
// for an absent category or label.
const char* textOf(const char* text)
{
    return text != nullptr ? text : "";
}

// Each float is wrapped in a LuaValue of its own. With count 0 the loop never runs and values is
// not read, which leaves an empty array that is still typed FLOAT.
LuaValueArray floatArray(const float* values, size_t count)
{
    LuaValueArray array(count, LuaValue::FLOAT);
    for (size_t index = 0; index < count; ++index)
        array.set(index, LuaValue(values[index]));
    return array;
}
} // namespace luaInfoPropertiesDetail

namespace infoDetail = luaInfoPropertiesDetail;

LuaNodeInfoProperties::LuaNodeInfoProperties(const Zizuza::ApiNodeInfo* info)
{
    // Working on a copy lets one list of entries serve both cases: a null info gives
    // Zizuza::ApiNodeInfo{}, whose numbers are 0 and flags false. The keys are thus the same with
    // and without a record, so a prototype lists what a filled table lists.
    const Zizuza::ApiNodeInfo record = info != nullptr ? *info : Zizuza::ApiNodeInfo{};
    // The explicit cast settles which LuaValue constructor is used, so the script gets a plain
    // 32-bit number.
    infoDetail::addReadOnly(*this, "type", "Type of the node.", LuaValue(int32_t(record.type)));
    infoDetail::addReadOnly(*this, "outputType", "Output type of the node.", LuaValue(int32_t(record.outputType)));
    infoDetail::addReadOnly(*this, "isLinker", "TRUE if the node is a linker node.", LuaValue(record.isLinker));
    infoDetail::addReadOnly(*this, "isOutputLinker", "TRUE if the node is an output linker node.",
                        LuaValue(record.isOutputLinker));
    infoDetail::addReadOnly(*this, "takesPinDefaultValues", "If TRUE the default value can be set in the value attribute.",
                        LuaValue(record.takesPinDefaultValues));
    infoDetail::addReadOnly(*this, "category", "The category name used to group/sort this node.",
                        LuaValue(infoDetail::textOf(record.category)));
    infoDetail::addReadOnly(*this, "evaluatesPins",
                        "If TRUE, the node will be evaluated, if there is a change at one or more of its pins.",
                        LuaValue(record.evaluatesPins));
    infoDetail::addReadOnly(*this, "defaultName", "The default name for nodes of this type.",
                        LuaValue(infoDetail::textOf(record.defaultName)));
    infoDetail::addReadOnly(*this, "attributeCount", "The number of attributes for nodes of this type.",
                        LuaValue(record.attributeCount));
    infoDetail::addReadOnly(*this, "staticPinCount", "The number of static pins for nodes of this type.",
                        LuaValue(record.staticPinCount));
}

LuaNodeGraphInfoProperties::LuaNodeGraphInfoProperties(const Zizuza::ApiNodeGraphInfo* info)
{
    const Zizuza::ApiNodeGraphInfo record = info != nullptr ? *info : Zizuza::ApiNodeGraphInfo{};
    infoDetail::addReadOnly(*this, "type", "Type of the graph.", LuaValue(int32_t(record.type)));
    infoDetail::addReadOnly(*this, "outputType", "Output type of the graph.", LuaValue(int32_t(record.outputType)));
    infoDetail::addReadOnly(*this, "category", "The category name used to sort/group this graph.",
                        LuaValue(infoDetail::textOf(record.category)));
    infoDetail::addReadOnly(*this, "defaultName", "Default name of the graph.",
                        LuaValue(infoDetail::textOf(record.defaultName)));
    infoDetail::addReadOnly(*this, "isInspectable", "TRUE if the graph can be inspected.", LuaValue(record.isInspectable));
    infoDetail::addReadOnly(*this, "attributeCount", "The number of attributes on graphs of this type.",
                        LuaValue(record.attributeCount));
}

LuaAttributeInfoProperties::LuaAttributeInfoProperties(const Zizuza::ApiAttributeInfo* info)
{
    const Zizuza::ApiAttributeInfo record = info != nullptr ? *info : Zizuza::ApiAttributeInfo{};
    // The default arrays have four elements for a given record and none for null. Without this
    // count a null info would show four zeros, which a script could not tell from a real default
    // of 0, 0, 0, 0.
    const size_t defaults = info != nullptr ? 4 : 0;
    infoDetail::addReadOnly(*this, "id", "The identifier of the attribute.", LuaValue(int32_t(record.id)));
    infoDetail::addReadOnly(*this, "type", "The type of data stored in the attribute.", LuaValue(int32_t(record.type)));
    infoDetail::addReadOnly(*this, "isArray", "TRUE if the attribute stores an array.", LuaValue(record.isArray));
    infoDetail::addReadOnly(*this, "description", "Description of the attribute.",
                        LuaValue(infoDetail::textOf(record.description)));
    infoDetail::addReadOnly(*this, "defaultInts", "Contains the default value, if this is an integer/bool attribute.",
                        LuaValueArray(record.defaultInts, defaults));
    infoDetail::addReadOnly(*this, "defaultFloats", "Contains the default value, if this is a float attribute.",
                        infoDetail::floatArray(record.defaultFloats, defaults));
    infoDetail::addReadOnly(*this, "defaultString", "Contain the default value, if this is a string/filename attribute.",
                        LuaValue(infoDetail::textOf(record.defaultString)));
    infoDetail::addReadOnly(*this, "minVersion", "The minimum Zizuza version that supports this attribute.",
                        LuaValue(record.minVersion));
    infoDetail::addReadOnly(*this, "endVersion", "The Zizuza version that dropped this attribute.",
                        LuaValue(record.endVersion));
}

LuaNodePinInfoProperties::LuaNodePinInfoProperties(const Zizuza::ApiNodePinInfo* info)
{
    const Zizuza::ApiNodePinInfo record = info != nullptr ? *info : Zizuza::ApiNodePinInfo{};
    infoDetail::addReadOnly(*this, "id", "The static pin ID. For dynamic pins the ID is always set to P_UNKNOWN.",
                        LuaValue(int32_t(record.id)));
    // This value is fixed rather than read from the record, so every table built here reports a
    // pin that is not dynamic.
    infoDetail::addReadOnly(*this, "isDynamic", "true if this pin is a dynamic pin.", LuaValue(false));
    infoDetail::addReadOnly(*this, "type", "Type of the pin.", LuaValue(int32_t(record.type)));
    infoDetail::addReadOnly(*this, "name", "Name of the pin.", LuaValue(infoDetail::textOf(record.name)));
    infoDetail::addReadOnly(*this, "label", "Label of the pin. For dynamic pins this is the same as the name of the pin.",
                        LuaValue(infoDetail::textOf(record.label)));
    infoDetail::addReadOnly(*this, "description", "Description of the pin.", LuaValue(infoDetail::textOf(record.description)));
    infoDetail::addReadOnly(*this, "colour", "Colour of the pin (ARGB encoded).", LuaValue(record.colour));
    infoDetail::addReadOnly(*this, "defaultNodeType", "Default node type for pins of this type.",
                        LuaValue(int32_t(record.defaultNodeType)));
    infoDetail::addReadOnly(*this, "minVersion", "Zizuza version that introduces this pin.", LuaValue(record.minVersion));
    infoDetail::addReadOnly(*this, "endVersion", "Zizuza version that dropped this pin.", LuaValue(record.endVersion));
}

LuaSystemInfoProperties::LuaSystemInfoProperties()
{
    infoDetail::addReadOnly(*this, "zizuzaVersion", "The version of Zizuza.", LuaValue(""));
    infoDetail::addReadOnly(*this, "zizuzaVersionNumber", "The version number of Zizuza.", LuaValue(int32_t(0)));
    infoDetail::addReadOnly(*this, "os", "Description of the operating system.", LuaValue(""));
    infoDetail::addReadOnly(*this, "cpuVendor", "The vendor of the CPU.", LuaValue(""));
    infoDetail::addReadOnly(*this, "cpuModel", "The model of the CPU.", LuaValue(""));
    infoDetail::addReadOnly(*this, "cpuClockMHz", "The clock speed of the CPU in MHz.", LuaValue(int32_t(0)));
    infoDetail::addReadOnly(*this, "cpuNbCores", "The number of CPU cores.", LuaValue(int32_t(0)));
}

// Overwrites an entry that the constructor added. The reference from get() makes the change land
// in the stored property, whose description stays as it was.
void LuaSystemInfoProperties::set(const char* key, const LuaValue& value)
{
    Property& property = get(key);
    // The entry was added unwritable, so the flag is raised just around setValue and lowered again
    // before returning. Left raised, it would keep the entry open to later writes.
    property.setWritable(true);
    property.setValue(value);
    property.setWritable(false);
}

LuaSystemInfoProperties LuaSystemInfoProperties::query()
{
    LuaSystemInfoProperties properties;
    // Starting values for what cpuInfo reports through its arguments: anything it leaves untouched
    // ends up as an empty text or 0 in the table.
    const char* vendor = nullptr;
    const char* model = nullptr;
    unsigned int clock = 0;
    unsigned int cores = 0;
    Zizuza::ApiInfo::cpuInfo(&vendor, &model, clock, cores);
    // The version text is a literal, while the number below is asked from the engine, so a new
    // engine version means editing this line too.
    properties.set("zizuzaVersion", LuaValue("2.25"));
    properties.set("zizuzaVersionNumber", LuaValue(int32_t(Zizuza::ApiInfo::zizuzaVersion())));
    properties.set("os", LuaValue(infoDetail::textOf(Zizuza::ApiInfo::osVersionInfo())));
    properties.set("cpuVendor", LuaValue(infoDetail::textOf(vendor)));
    properties.set("cpuModel", LuaValue(infoDetail::textOf(model)));
    properties.set("cpuClockMHz", LuaValue(uint32_t(clock)));
    properties.set("cpuNbCores", LuaValue(uint32_t(cores)));
    return properties;
}
