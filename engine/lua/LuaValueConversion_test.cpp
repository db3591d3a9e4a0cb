#include "lua/LuaValueConversion.h"

#include <lua.hpp>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"

namespace luaValueConversionTest
{
using Property = LuaProperties::Property;

using luaTest::RecordingListener;

// The settings a script hands over with v.read(table) and reads back with v.push().
LuaProperties& settings()
{
    static LuaProperties table;
    return table;
}

void resetSettings()
{
    LuaProperties table;
    table.add("count", Property(true, "", LuaValue(int32_t(1)), false));
    table.add("scale", Property(true, "", LuaValue(0.5f), false));
    table.add("label", Property(true, "", LuaValue("start"), false));
    table.add("fixed", Property(false, "", LuaValue(int32_t(5)), false));
    table.add("size", Property(true, "", LuaValueArray(2, LuaValue::INTEGER), false));
    table.add("callback", Property(true, "", LuaValue(LuaValue::FUNCTION), false));
    table.add("target", Property(true, "", LuaValue(LuaValue::APINODE), false));
    table.add("address", Property(true, "", LuaValue(static_cast<const void*>(nullptr)), false));
    table.add("flag", Property(true, "", LuaValue(false), false));
    table.clearChanged();
    settings() = table;
}

int readSettings(lua_State* L)
{
    luaReadProperties(L, 1, settings());
    return 0;
}

int pushSettings(lua_State* L)
{
    luaPushProperties(L, settings());
    return 1;
}

int describe(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    const Property& property = settings().get(name);
    luaPushString(L, property.toString());
    lua_pushboolean(L, property.isChanged());
    return 2;
}

int callbackRef(lua_State* L)
{
    lua_pushinteger(L, settings().get("callback").value().getFunction());
    return 1;
}

int readArray(lua_State* L)
{
    LuaValueArray array;
    const bool read = luaReadValueArray(L, 1, LuaValue::Type(luaL_checkinteger(L, 2)), array);
    lua_pushboolean(L, read);
    luaPushString(L, array.toString());
    return 2;
}

int newGraph(lua_State* L)
{
    luaPushNodeGraph(L, LuaApiContext::get(L)->createRootGraph());
    return 1;
}

int newNode(lua_State* L)
{
    luaPushNode(L, LuaApiContext::get(L)->createNode(NT_FLOAT, *luaCheckNodeGraph(L, 1)));
    return 1;
}

int destroyItem(lua_State* L)
{
    luaCheckItem(L, 1)->destroy();
    return 0;
}

const int testModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("v", "Functions of the value conversion tests.");
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"read", readSettings},     {"push", pushSettings},   {"describe", describe},
        {"callbackRef", callbackRef}, {"readArray", readArray}, {"newGraph", newGraph},
        {"newNode", newNode},       {"destroyItem", destroyItem},
    };
    for (const auto& [name, function] : functions)
        registry.addFunction("v", name, function);
    return 0;
}();

std::string run(const std::string& text)
{
    resetSettings();
    RecordingListener listener;
    LuaScript script("local v = zizuza.v\n" + text, "", &listener, nullptr);
    return luaTest::printedOrError(script, listener);
}

TEST(LuaValueConversion, PropertyTablesReadFromScripts)
{
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"v.read({[1] = 9, other = 9, fixed = 9}) print(v.describe('fixed'))", "5 false"},
        {"v.read({count = 2.7}) print(v.describe('count'))", "2 true"},
        {"v.read({count = '3'})", "error: s:2: Expected number for key \"count\" but got string instead."},
        {"v.read({label = 3})", "error: s:2: Expected string for key \"label\" but got number instead."},
        {"v.read({flag = 1})", "error: s:2: Expected boolean for key \"flag\" but got number instead."},
        {"v.read({scale = 0.25, label = 'new'}) print(v.describe('scale')) print(v.describe('label'))",
         "0.250000 true\n\"new\" true"},
        {"v.read({size = {}}) print(v.describe('size'))", "{ } true"},
        {"v.read({size = {3, 4}}) print(v.describe('size'))", "{ 3, 4, } true"},
        {"v.read({size = 5})", "error: s:2: Invalid table for key \"size\""},
        {"v.read({size = {1, 'x'}})", "error: s:2: Invalid table for key \"size\""},
        {"v.read(5)", "error: s:2: Expecting a table with properties."},
        {"v.read({address = v.push})", "error: s:2: Expected userdata for key \"address\" but got function instead."},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(run(entry.text), entry.result) << entry.text;
}

TEST(LuaValueConversion, KeysBeforeAFailingKeyStayApplied)
{
    // The traversal order of the table decides which key comes first; the script reports it.
    const std::string result = run(R"(
        local given = {count = 8, label = 9}
        local first = next(given)
        local ok = pcall(v.read, given)
        print(ok, first, (v.describe('count')))
    )");
    EXPECT_TRUE(result == "false count 8" || result == "false label 1") << result;
}

TEST(LuaValueConversion, EveryFunctionReadTakesANewReference)
{
    EXPECT_EQ(run(R"(
        local f = function() end
        v.read({callback = f})
        local first = v.callbackRef()
        v.read({callback = f})
        print(first ~= v.callbackRef(), v.push().callback == f)
    )"),
              "true true");
}

TEST(LuaValueConversion, PushedTablesHoldEveryProperty)
{
    EXPECT_EQ(run(R"(
        local t = v.push()
        print(t.count, t.scale, t.label, t.fixed, #t.size, t.size[1], t.callback, t.target, type(t.address), t.flag)
    )"),
              "1 0.5 start 5 2 0 nil nil userdata false");
}

TEST(LuaValueConversion, ValueArraysFromTables)
{
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"print(v.readArray({}, 2))", "true { }"},
        {"print(v.readArray({x = 1}, 2))", "true { }"},
        {"print(v.readArray({4, 5}, 2))", "true { 4, 5, }"},
        {"print(v.readArray({1, 2, x = 3}, 2))", "false { 1, 2, }"},
        {"print(v.readArray({1, 'a'}, 2))", "false { 1, 0, }"},
        {"print(v.readArray(3, 2))", "false { }"},
        {"print(v.readArray({'a', 'b'}, 4))", "true { \"a\", \"b\", }"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(run(entry.text), entry.result) << entry.text;
}

class LuaValueConversionAppTest : public appTest::StartedAppTest
{
};

TEST_F(LuaValueConversionAppTest, HandleValuesAreCheckedWhenRead)
{
    EXPECT_EQ(run(R"(
        local graph = v.newGraph()
        local node = v.newNode(graph)
        print(pcall(v.read, {target = graph}))
        v.read({target = node})
        print(v.push().target == nil, select(2, v.describe('target')))
        v.destroyItem(node)
        print(pcall(v.read, {target = node}))
    )"),
              "false bad argument #3 to '?' (zizuza.node expected, got userdata)\n"
              "false true\n"
              "false node is already destroyed.");
}

} // namespace luaValueConversionTest
