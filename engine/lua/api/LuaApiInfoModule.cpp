// The module "apiinfo": the node system's static type information and the names behind the
// global constant tables, for scripts. Stateless: ids the registries do not know are answered
// with empty names, id 0 or empty info tables, never refused.
#include <lua.hpp>

#include "api/zizuza.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaSystemProperties.h"
#include "lua/LuaTypeInfoProperties.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaModuleDeclaration.h"

using Zizuza::ApiInfo;

namespace luaApiInfoModule
{
// Scripts reach the module under this name, as zizuza.apiinfo.
constexpr const char* moduleName = "apiinfo";

// A 1-based index of a script as the engine's 0-based one; 0 and below wrap past every index,
// which the engine answers with its empty description.
unsigned int engineIndex(lua_State* L, int position) { return unsigned(luaCheckInt(L, position)) - 1u; }

// Both overloads leave one value on the stack and return 1, the result count Lua expects, so a
// binding can return the call directly. The properties are usually a temporary, which lives until
// the push is done.
int pushed(lua_State* L, const LuaProperties& properties)
{
    luaPushProperties(L, properties);
    return 1;
}

int pushed(lua_State* L, const char* text)
{
    // lua_pushstring pushes nil for a null pointer; the empty text keeps the result a string that
    // scripts can concatenate.
    lua_pushstring(L, text != nullptr ? text : "");
    return 1;
}

// The number is cast without a range check. For an unknown type such as 99999 the table still has
// its fields, with type 0, output type 0 and an empty category.
int getNodeInfo(lua_State* L)
{
    return pushed(L, LuaNodeInfoProperties(NodeType(luaCheckInt(L, 1))));
}

int getGraphInfo(lua_State* L)
{
    return pushed(L, LuaNodeGraphInfoProperties(NodeGraphType(luaCheckInt(L, 1))));
}

int getNodeAttributeInfo(lua_State* L)
{
    // Read in a statement of its own: C++ leaves the order of evaluation of call arguments open,
    // and this way a bad first argument is reported before a bad second one.
    const auto type = NodeType(luaCheckInt(L, 1));
    // Script index 1 becomes 0, the first attribute, while 0 becomes 4294967295 and yields the
    // empty description with id 0.
    return pushed(L, LuaAttributeInfoProperties(type, engineIndex(L, 2)));
}

int getGraphAttributeInfo(lua_State* L)
{
    // The enum type of this variable selects the graph form of the attribute info; a NodeType with
    // the same number would describe a node's attribute instead.
    const auto type = NodeGraphType(luaCheckInt(L, 1));
    return pushed(L, LuaAttributeInfoProperties(type, engineIndex(L, 2)));
}

int getPinInfo(lua_State* L)
{
    const auto type = NodeType(luaCheckInt(L, 1));
    // Same index rule as for attributes: 1 is the first pin, and an index outside the range gives
    // an empty table of info rather than an error.
    return pushed(L, LuaNodePinInfoProperties(type, engineIndex(L, 2)));
}

int getAttributeTypeName(lua_State* L)
{
    // The name goes through the text overload of pushed, so a null name would reach the script as
    // an empty string.
    return pushed(L, ApiInfo::getAttributeTypeName(AttributeType(luaCheckInt(L, 1))));
}

int getPinTypeName(lua_State* L) { return pushed(L, ApiInfo::getPinTypeName(NodePinType(luaCheckInt(L, 1)))); }
int getGraphTypeName(lua_State* L) { return pushed(L, ApiInfo::getGraphTypeName(NodeGraphType(luaCheckInt(L, 1)))); }
// An unknown number gives an empty name, and the engine also logs a message such as "Unknown node
// type 99999".
int getNodeTypeName(lua_State* L) { return pushed(L, ApiInfo::getNodeTypeName(NodeType(luaCheckInt(L, 1)))); }
// This is the readable name, "value" for A_VALUE; getAttributeIdName below gives the constant's
// own name, "A_VALUE".
int getAttributeName(lua_State* L) { return pushed(L, ApiInfo::getAttributeName(AttributeId(luaCheckInt(L, 1)))); }
int getPinName(lua_State* L) { return pushed(L, ApiInfo::getPinName(PinId(luaCheckInt(L, 1)))); }

int getAttributeId(lua_State* L)
{
    // luaL_checkstring also accepts a number and converts it to text, so a numeric argument is
    // looked up as a name here and not as an id. A name that is not found gives 0.
    lua_pushinteger(L, ApiInfo::getAttributeId(luaL_checkstring(L, 1)));
    return 1;
}

int getPinId(lua_State* L)
{
    // Scripts can test the result against 0 to find out whether the name exists, since an unknown
    // pin name raises no error.
    lua_pushinteger(L, ApiInfo::getPinId(luaL_checkstring(L, 1)));
    return 1;
}

// An id (a number or numeric text) or a readable name.
int getAttributeIdName(lua_State* L)
{
    // lua_isnumber is also true for text that reads as a number, so tostring(zizuza.A_VALUE) is
    // taken as an id, just like the number itself. This test must come before the text branch,
    // because luaL_checkstring would accept numbers too.
    if (lua_isnumber(L, 1))
        return pushed(L, ApiInfo::getAttributeIdName(AttributeId(luaCheckInt(L, 1))));
    return pushed(L, ApiInfo::getAttributeIdName(luaL_checkstring(L, 1)));
}

int getPinIdName(lua_State* L)
{
    // Works like getAttributeIdName: numbers and numeric text are ids, other text is a readable
    // name, so both P_DIFFUSE and "diffuse" give "P_DIFFUSE".
    if (lua_isnumber(L, 1))
        return pushed(L, ApiInfo::getPinIdName(PinId(luaCheckInt(L, 1))));
    return pushed(L, ApiInfo::getPinIdName(luaL_checkstring(L, 1)));
}

// The engine reuses its result storage on the next call: the lists are copied into new tables.
template <typename T>
void pushTypesOrNil(lua_State* L, const T* types, unsigned long count)
{
    // An empty list becomes nil, not an empty table, so scripts must test for nil before they use
    // #. The nil is still pushed, which keeps the second list in its place as the second result.
    // The pointer is not read in this case and may be null.
    if (count == 0)
    {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, int(count), 0);
    for (unsigned long index = 0; index < count; ++index)
    {
        lua_pushinteger(L, types[index]);
        // Lua arrays start at 1, so engine element 0 goes to slot 1. The table is at -2 because
        // the value lies on top of it; lua_rawseti pops the value and leaves the table on top for
        // the next round.
        lua_rawseti(L, -2, int(index + 1));
    }
}

int getCompatibleTypes(lua_State* L)
{
    NodeGraphType* graphTypes = nullptr;
    NodeType* nodeTypes = nullptr;
    unsigned long graphCount = 0;
    unsigned long nodeCount = 0;
    // One call fills both lists, which stay in the engine's storage. They must be copied before
    // getCompatibleTypes is called again, so both pushes follow at once.
    ApiInfo::getCompatibleTypes(NodePinType(luaCheckInt(L, 1)), graphTypes, graphCount, nodeTypes, nodeCount);
    // The graph types come first and the node types second, in the order the declaration below
    // promises. For PT_FLOAT this gives nil and a table, for PT_GEOMETRY two tables.
    pushTypesOrNil(L, graphTypes, graphCount);
    pushTypesOrNil(L, nodeTypes, nodeCount);
    return 2;
}

// The engine's version text and number, the operating system and the CPU of this machine.
int getSystemInfo(lua_State* L)
{
    // Starting values for the output parameters of cpuInfo, so that nothing uninitialised can
    // reach the table.
    const char* vendor = nullptr;
    const char* model = nullptr;
    unsigned int clock = 0;
    unsigned int cores = 0;
    ApiInfo::cpuInfo(&vendor, &model, clock, cores);
    // The version text is a literal while the number comes from the engine. The test expects the
    // pair "2.25" and 2250000, so both have to change together.
    return pushed(L, LuaSystemInfoProperties("2.25", ApiInfo::zizuzaVersion(), ApiInfo::osVersionInfo(), vendor,
                                             model, int(clock), int(cores)));
}

// Registers the property tables and then the functions. The native functions above keep no state
// of their own, so the registration is all the setup they need.
int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    const char* module = moduleName;
    registry.addModule(module, "Provides functionality to get information about the API.");
    // The names given here, such as PROPS_NODE_INFO, are the ones the function declarations below
    // state as result types, so the spellings must agree. The registered object describes the
    // unknown type; getNodeInfo builds a new one for each call.
    registry.addProperties(module, "PROPS_NODE_INFO", "Table with info about a node type.",
                           new LuaNodeInfoProperties(NT_UNKNOWN));
    registry.addProperties(module, "PROPS_GRAPH_INFO", "Table with info about a graph type.",
                           new LuaNodeGraphInfoProperties(GT_UNKNOWN));
    registry.addProperties(module, "PROPS_SYSTEM_INFO", "Table with info about the user's system.",
                           new LuaSystemInfoProperties("", 0, "", "", "", 0, 0));
    registry.addProperties(module, "PROPS_ATTR_INFO", "Table with info about an attribute.",
                           new LuaAttributeInfoProperties());
    registry.addProperties(module, "PROPS_PIN_INFO", "Table with info about a pin.", new LuaNodePinInfoProperties());

    // Each entry holds the script name, the native function, a description, the parameters and the
    // results. The lists are written by hand: a change to the stack positions a function reads, or
    // to the number of values it returns, must be repeated here. The functions check their
    // arguments themselves.
    luaDeclareFunctions(
        module, {
                    {"getNodeInfo",
                     getNodeInfo,
                     "Returns info about a node type.",
                     {{"nodeType", "number", "The node type."}},
                     {{"nodeInfo", "PROPS_NODE_INFO", "Info about the node type."}}},
                    {"getGraphInfo",
                     getGraphInfo,
                     "Returns info about a graph type.",
                     {{"graphType", "number", "The graph type."}},
                     {{"graphInfo", "PROPS_GRAPH_INFO", "Info about the graph type."}}},
                    {"getNodeAttributeInfo",
                     getNodeAttributeInfo,
                     "Returns info about an attribute of a node type.",
                     {{"nodeType", "number", "The node type."},
                      {"attributeIdx", "number", "Index of the attribute (1-based)."}},
                     {{"attributeInfo", "PROPS_ATTR_INFO", "Info about the attribute."}}},
                    {"getGraphAttributeInfo",
                     getGraphAttributeInfo,
                     "Returns info about an attribute of a graph type.",
                     {{"graphType", "number", "The graph type."},
                      {"attributeIdx", "number", "Index of the attribute (1-based)."}},
                     {{"attributeInfo", "PROPS_ATTR_INFO", "Info about the attribute."}}},
                    {"getPinInfo",
                     getPinInfo,
                     "Returns info about a pin available on nodes of a given type (static pins only).",
                     {{"nodeType", "number", "The node type."}, {"pinIdx", "number", "Index of the pin (1-based)."}},
                     {{"pinInfo", "PROPS_PIN_INFO", "Info about the pin."}}},
                    {"getAttributeTypeName",
                     getAttributeTypeName,
                     "Returns the name of an attribute type.",
                     {{"attributeType", "number", "The attribute type."}},
                     {{"attributeTypeString", "string", "The name, e.g. \"AT_BOOL\"."}}},
                    {"getPinTypeName",
                     getPinTypeName,
                     "Returns the name of a pin type.",
                     {{"pinType", "number", "The pin type."}},
                     {{"pinTypeString", "string", "The name, e.g. \"PT_FLOAT\"."}}},
                    {"getGraphTypeName",
                     getGraphTypeName,
                     "Returns the name of a graph type.",
                     {{"graphType", "number", "The graph type."}},
                     {{"graphTypeString", "string", "The name, e.g. \"GT_STANDARD\"."}}},
                    {"getNodeTypeName",
                     getNodeTypeName,
                     "Returns the name of a node type.",
                     {{"nodeType", "number", "The node type."}},
                     {{"nodeTypeString", "string", "The name, e.g. \"NT_TEX_MIX\"."}}},
                    {"getAttributeName",
                     getAttributeName,
                     "Returns the readable name of an attribute id.",
                     {{"attributeId", "number", "The attribute id."}},
                     {{"attributeName", "string", "The name, e.g. \"value\" for A_VALUE."}}},
                    {"getAttributeId",
                     getAttributeId,
                     "Returns the attribute id of a readable name.",
                     {{"attributeName", "string", "The readable name."}},
                     {{"attributeId", "number", "The id, 0 for an unknown name."}}},
                    {"getAttributeIdName",
                     getAttributeIdName,
                     "Returns the name for an attribute id based on attribute id or attribute name (e.g. \"A_VALUE\" "
                     "for zizuza.A_VALUE or \"A_VALUE\" for \"value\"",
                     {{"attribute", "multi", "An attribute id or a readable attribute name."}},
                     {{"attributeIdName", "string", "The name of the id."}}},
                    {"getPinName",
                     getPinName,
                     "Returns the readable name of a pin id.",
                     {{"pinId", "number", "The pin id."}},
                     {{"pinIdString", "string", "The name, e.g. \"diffuse\" for P_DIFFUSE."}}},
                    {"getPinId",
                     getPinId,
                     "Returns the pin id of a readable name.",
                     {{"pinName", "string", "The readable name."}},
                     {{"pinId", "number", "The id, 0 for an unknown name."}}},
                    {"getPinIdName",
                     getPinIdName,
                     "Returns the name for a pin id based on pin id or pin name (e.g. \"P_DIFFUSE\" for "
                     "zizuza.P_DIFFUSE or \"P_DIFFUSE\" for \"diffuse\")",
                     {{"pin", "multi", "A pin id or a readable pin name."}},
                     {{"pinIdName", "string", "The name of the id."}}},
                    {"getCompatibleTypes",
                     getCompatibleTypes,
                     "Returns the graph types and the node types whose output fits a pin type.",
                     {{"outType", "number", "The pin type."}},
                     {{"compatGraphs", "table", "Array of graph types, or nil."},
                      {"compatNodes", "table", "Array of node types, or nil."}}},
                    {"getSystemInfo",
                     getSystemInfo,
                     "Returns info about the user's system.",
                     {},
                     {{"systemInfo", "PROPS_SYSTEM_INFO", "Info about the system."}}},
                });
    // The value carries no information; it only gives the constant below something to be
    // initialised with.
    return 0;
}

// Initialising this constant runs the registration at program start, without a call from
// elsewhere. The object file must really be linked in: from a static library, a linker may drop an
// object that nothing refers to, and the module would then be absent.
const int registered = registerModule();
} // namespace luaApiInfoModule
