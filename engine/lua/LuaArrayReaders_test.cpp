#include "lua/LuaArrayReaders.h"

#include <lua.hpp>

#include <string>
#include <vector>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"

namespace luaArrayReadersTest
{
using luaTest::RecordingListener;

// Each reader function returns the element count and the sum of position times element, which
// tells a reordered or shifted element from the right one.
template <typename Element, typename Value>
int pushCountAndWeightedSum(lua_State* L, const std::vector<Element>& elements, Value value)
{
    lua_Number sum = 0;
    for (size_t position = 0; position < elements.size(); ++position)
        sum += lua_Number(position + 1) * value(elements[position]);
    lua_pushinteger(L, lua_Integer(elements.size()));
    lua_pushnumber(L, sum);
    return 2;
}

int floats(lua_State* L)
{
    return pushCountAndWeightedSum(L, luaReadFloatArray(L, 1), [](float value) { return lua_Number(value); });
}

int ints(lua_State* L)
{
    return pushCountAndWeightedSum(L, luaReadIntArray(L, 1), [](int value) { return lua_Number(value); });
}

int bytes(lua_State* L)
{
    return pushCountAndWeightedSum(L, luaReadByteArray(L, 1), [](unsigned char value) { return lua_Number(value); });
}

int float3s(lua_State* L)
{
    return pushCountAndWeightedSum(L, luaReadFloat3Array(L, 1), [](const Zizuza::Vec3<float>& value) {
        return lua_Number(value.x + value.y + value.z);
    });
}

int texts(lua_State* L)
{
    return pushCountAndWeightedSum(L, luaReadStringArray(L, 1),
                                   [](const std::string& value) { return lua_Number(std::stod(value)); });
}

const int readersModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("readers", "Functions of the array reader tests.");
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"floats", floats}, {"ints", ints}, {"bytes", bytes}, {"float3s", float3s}, {"texts", texts},
    };
    for (const auto& [name, function] : functions)
        registry.addFunction("readers", name, function);
    return 0;
}();

// Runs the case on line 2 of a fresh state, with r the reader module, N the length, seq(n) the
// array 1..n and sq the weighted sum of seq(N); what it prints, or the error text.
std::string runWithLength(const std::string& text, int length)
{
    RecordingListener listener;
    const std::string prelude = "local r, N = zizuza.readers, " + std::to_string(length) +
                                " local function seq(n) local t = {} for i = 1, n do t[i] = i end return t end"
                                " local sq = N * (N + 1) * (2 * N + 1) / 6\n";
    LuaScript script(prelude + text, LuaApiContext::STANDALONE, "", &listener);
    return luaTest::printedOrError(script, listener);
}

struct Case
{
    const char* text;
    const char* result;
};

// Short arrays and long ones are read in different ways; both must keep one rule.
void expectForShortAndLongArrays(const std::vector<Case>& cases)
{
    for (int length : {3, 200})
        for (const Case& entry : cases)
            EXPECT_EQ(runWithLength(entry.text, length), entry.result) << entry.text << " with N = " << length;
}

TEST(LuaArrayReaders, ElementsGoToThePositionsOfTheirKeys)
{
    expectForShortAndLongArrays({
        {"print(r.floats({}))", "0 0"},
        {"local n, s = r.floats(seq(N)) print(n == N, s == sq)", "true true"},
        {"local t = {} for i = N, 1, -1 do t[i] = i end local n, s = r.floats(t) print(n == N, s == sq)", "true true"},
        {"local t = seq(N) t[1] = '10' local n, s = r.floats(t) print(s == sq + 9)", "true"},
        {"local t = seq(N) t[1] = 2^32 + 1 local n, s = r.ints(t) print(n == N, s == sq)", "true true"},
        {"local t = seq(N) t[1] = 256 + 1 t[2] = -1 local n, s = r.bytes(t) print(s == sq - 4 + 2 * 255)", "true"},
        {"local t = {} for i = 1, N do t[i] = {i, 0, 0} end local n, s = r.float3s(t) print(n == N, s == sq)",
         "true true"},
        {"local t = {} for i = 1, N do t[i] = tostring(i) end local n, s = r.texts(t) print(n == N, s == sq)",
         "true true"},
        // The state's own traversal counts, not a global the script replaced.
        {"next = function() return nil end local n, s = r.floats(seq(N)) print(n == N, s == sq)", "true true"},
        // Under a hook the entries are not counted in Lua: the walk keeps the same rule.
        {"debug.sethook(function() end, '', 1000000) local n, s = r.floats(seq(N)) print(n == N, s == sq)",
         "true true"},
    });
}

TEST(LuaArrayReaders, OnlyTheKeysOneToTheLengthMakeAnArray)
{
    expectForShortAndLongArrays({
        {"r.floats(7)", "error: s:2: Expecting regular array as argument 1"},
        {"local t = seq(N) t[2] = nil r.floats(t)", "error: s:2: Expecting regular array as argument 1"},
        {"local t = seq(N) t[0] = 0 r.floats(t)", "error: s:2: Expecting regular array as argument 1"},
        {"local t = seq(N) t[1.5] = 0 r.floats(t)", "error: s:2: Expecting regular array as argument 1"},
        {"local t = seq(N) t[-1] = 0 r.ints(t)", "error: s:2: Expecting regular array as argument 1"},
        // A text that reads as a number is no array key, even where it would fill a hole.
        {"local t = seq(N) t['1'] = 5 r.floats(t)", "error: s:2: Expecting regular array as argument 1"},
        {"local t = seq(N) t[2] = nil t['2'] = 2 r.floats(t)", "error: s:2: Expecting regular array as argument 1"},
        // As many entries as the length, one of them in place of a missing key.
        {"local t = seq(N) t[2] = nil t[2.5] = 2 r.floats(t)", "error: s:2: Expecting regular array as argument 1"},
        {"local t = seq(N) t.x = 3 r.floats(t)", "error: s:2: bad argument #2 to 'floats' (number expected, got string)"},
        {"next = function() return nil end local t = seq(N) t[1.5] = 0 r.floats(t)",
         "error: s:2: Expecting regular array as argument 1"},
        {"debug.sethook(function() end, '', 1000000) local t = seq(N) t[1.5] = 0 r.floats(t)",
         "error: s:2: Expecting regular array as argument 1"},
    });
}

TEST(LuaArrayReaders, ElementErrorsNameTheSameSlotForEveryLength)
{
    expectForShortAndLongArrays({
        {"local t = seq(N) t[N] = 'x' r.floats(t)", "error: s:2: bad argument #3 to 'floats' (number expected, got string)"},
        {"local t = seq(N) t[1] = true r.ints(t)", "error: s:2: bad argument #3 to 'ints' (number expected, got boolean)"},
        {"local t = seq(N) t[N] = {} r.bytes(t)", "error: s:2: bad argument #3 to 'bytes' (number expected, got table)"},
        {"local t = seq(N) t[N] = {} r.texts(t)", "error: s:2: bad argument #3 to 'texts' (string expected, got table)"},
        {"local t = {} for i = 1, N do t[i] = {i, 0, 0} end t[N] = {1, 2} r.float3s(t)",
         "error: s:2: Expecting a 3-component vector."},
        {"local t = {} for i = 1, N do t[i] = {i, 0, 0} end t[N][3] = 'z' r.float3s(t)",
         "error: s:2: bad argument #5 to 'float3s' (number expected, got string)"},
    });
}
} // namespace luaArrayReadersTest
