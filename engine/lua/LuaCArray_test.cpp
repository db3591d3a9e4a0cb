/*
 * Runs small scripts against a module of native helpers to check which raw blocks are accepted
 * when a script hands them back. The helpers make blocks from an image or a shared int array, end
 * the array's life on demand, and supply a pointer that was never recorded. Scripts edit the
 * tables between calls, and each result is compared as printed text or as an error with its line
 * number.
 */
#include "lua/LuaCArray.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>

#include "image/ImageBuffer.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaTestSupport.h"
#include "nodes/ConstRefArray.h"

namespace luaCArrayTest
{
using luaTest::RecordingListener;

// Holds the array between calls, so a test decides when it dies: recording the block doesn't keep
// it alive, and resetting this reference makes the block unusable.
RefPtr<ConstRefArray<int>>& sharedInts()
{
    static RefPtr<ConstRefArray<int>> array;
    return array;
}

int image(lua_State* L)
{
    const auto width = unsigned(luaL_checkinteger(L, 1));
    const auto height = unsigned(luaL_checkinteger(L, 2));
    luaPushImage(L, ImageBuffer::create({width, height}, LDR_RGBA));
    return 1;
}

int rawPixels(lua_State* L)
{
    RefPtr<ImageBuffer> pixels = luaCheckImage(L, 1);
    // A marker in the first byte, which read returns to show that it reached this very memory.
    pixels->pixels()[0] = 42;
    luaPushRawPixels(L, pixels);
    return 1;
}

// The values of an array attribute, as the node module hands them out.
int ints(lua_State* L)
{
    const int values[3] = {5, 6, 7};
    sharedInts() = RefPtr<ConstRefArray<int>>(new ConstRefArray<int>(values, 3));
    luaPushRawArray(L, sharedInts()->data(), 3, sizeof(int), sharedInts());
    return 1;
}

int dropInts(lua_State*)
{
    sharedInts().reset();
    return 0;
}

int foreign(lua_State* L)
{
    // Static, so the address stays valid and a refusal can only come from the missing record.
    static unsigned char memory[64];
    lua_pushlightuserdata(L, memory);
    return 1;
}

// Reads the block handed back for elements of the given size: its length and its first byte.
int read(lua_State* L)
{
    const LuaRawArray array = luaCheckRawArray(L, 1, size_t(luaL_checkinteger(L, 2)));
    lua_pushinteger(L, array.length);
    // An empty block may come with a null pointer, so its data isn't touched and only the length
    // is returned.
    if (array.length == 0)
        return 1;
    unsigned char first = 0;
    std::memcpy(&first, array.data, 1);
    lua_pushinteger(L, first);
    return 2;
}

// The initializer runs during static initialization, so the module is in the registry before a
// test creates its first script.
const int testModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("rawtest", "Functions of the raw block tests.");
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"image", image}, {"rawPixels", rawPixels}, {"ints", ints},
        {"dropInts", dropInts}, {"foreign", foreign}, {"read", read},
    };
    for (const auto& [name, function] : functions)
        registry.addFunction("rawtest", name, function);
    return 0;
}();

std::string run(const std::string& text)
{
    RecordingListener listener;
    LuaScript script("local t = zizuza.rawtest\n" + text, LuaApiContext::STANDALONE, "", &listener);
    return luaTest::printedOrError(script, listener);
}

constexpr const char* refusedMessage = "raw array isn't inside a block handed out by this script";
// Raised on the fourth line of a case: the module line, two lines of set-up, the case.
const std::string refused = std::string("error: s:4: ") + refusedMessage;

TEST(LuaCArray, TheTableAndItsReaders)
{
    int element = 0;
    const LuaCArray table(&element, 3, 4);
    EXPECT_EQ(LuaCArray::ptr(table), &element);
    EXPECT_EQ(LuaCArray::length(table), 3);
    EXPECT_EQ(LuaCArray::elementSize(table), 4);
    EXPECT_STREQ(table.get("length").description(), "Lenght of the array (number of elements).");
    EXPECT_EQ(table.get("ptr").value().type(), LuaValue::POINTER);
    for (const char* key : {"ptr", "length", "elementSize"})
        EXPECT_TRUE(table.get(key).isWritable() && !table.get(key).isBindable()) << key;
}

TEST(LuaCArray, TheRawPixelsOfAFourByTwoImage)
{
    EXPECT_EQ(run(R"(
        local raw = t.rawPixels(t.image(4, 2))
        print(raw.length, raw.elementSize, type(raw.ptr))
        print(t.read(raw, 1))
    )"),
              "32 1 userdata\n32 42");
}

TEST(LuaCArray, ABlockHandedBackIsUsedOnlyInsideALiveBlockOfTheRun)
{
    const std::string setUp = "local image = t.image(4, 2)\nlocal raw = t.rawPixels(image)\n";
    // The image holds 4 * 2 * 4 = 32 bytes. So 33 single bytes are refused, as are 32 elements of
    // 4 bytes (128), while 8 elements of 4 bytes fit exactly. A length of zero passes even with a
    // null or foreign pointer. The last cases end the owner's life first, by collecting the image
    // or dropping the array.
    const std::pair<const char*, std::string> cases[] = {
        {"raw.length = 33; t.read(raw, 1)", refused},
        {"t.read(raw, 4)", refused},
        {"raw.length = 8; print(t.read(raw, 4))", "8 42"},
        {"raw.length = -1; t.read(raw, 1)", "error: s:4: invalid raw array length -1"},
        {"print(t.read({}, 4))", "0"},
        {"print(t.read({ptr = t.foreign()}, 4))", "0"},
        {"t.read({ptr = t.foreign(), length = 1}, 1)", refused},
        {"t.read({ptr = 5, length = 1}, 1)", "error: s:4: Expected userdata for key \"ptr\" but got number instead."},
        {"image = nil; collectgarbage('collect'); t.read(raw, 1)", refused},
        {"local ints = t.ints(); print(ints.length, ints.elementSize, t.read(ints, 4))", "3 4 3 5"},
        {"local ints = t.ints(); t.dropInts(); t.read(ints, 4)", refused},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(run(setUp + text), result) << text;
    // The holder is static and would otherwise carry the last array into later tests.
    sharedInts().reset();
}

TEST(LuaCArray, ABlockOfOneRunIsNotABlockOfAnother)
{
    // The first script and the shared array both stay alive until the end, so the block is refused
    // for belonging to another run and not for being dead.
    RecordingListener listener;
    LuaScript first("raw = zizuza.rawtest.ints()", LuaApiContext::STANDALONE, "", &listener);
    ASSERT_EQ(luaTest::printedOrError(first, listener), "");
    lua_getglobal(first.luaState(), "raw");
    lua_getfield(first.luaState(), -1, "ptr");
    void* pointer = lua_touserdata(first.luaState(), -1);

    // The pointer arrives as the chunk's vararg. The result goes through a local because a tail
    // call would replace the chunk's frame, from which the error takes its "s:1:" position.
    LuaScript second("local length = zizuza.rawtest.read({ptr = ..., length = 1}, 4)\nreturn length",
                     LuaApiContext::STANDALONE, "", &listener);
    std::string errorText;
    int32_t line = 0;
    ASSERT_TRUE(second.load("=s", errorText, line)) << errorText;
    // Pushed after load, which leaves the chunk on the stack: lua_pcall expects the function below
    // its one argument.
    lua_pushlightuserdata(second.luaState(), pointer);
    lua_State* L = second.luaState();
    EXPECT_NE(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_EQ(lua_tostring(L, -1), std::string("s:1: ") + refusedMessage);
    sharedInts().reset();
}

} // namespace luaCArrayTest
