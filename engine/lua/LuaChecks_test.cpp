/*
 * Exercises the argument checks and pushes from the script side. Small C functions read their
 * arguments with the check under test and return the result to Lua, or hand the script engine
 * objects to keep, delete and misuse. They are registered as a module during static
 * initialization, and run() executes a text with that module in a fresh state and returns its
 * printed output or its error text. Tests compare that string with the expected one. Shared
 * between calls are the count of living components, one image and one callback reference, so a
 * script has to store its callback before firing it.
 */
#include "lua/LuaChecks.h"

#include <lua.hpp>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaArrayReaders.h"
#include "lua/LuaComponent.h"
#include "lua/LuaPathAccess.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "project/ProjectManager.h"

namespace luaChecksTest
{
using luaTest::RecordingListener;

// A button named "ok" without a widget behind it: enough to be pushed, checked and deleted.
class TestComponent : public LuaComponent
{
public:
    // Raised by the constructor and lowered by the destructor, so a test can see after a run
    // whether the components handed to scripts were deleted.
    static int alive;
    explicit TestComponent(LuaApiContext* context) : LuaComponent(context, buttonNamedOk()) { ++alive; }
    ~TestComponent() override { --alive; }
    // There is no widget to update, so this reports success without doing anything.
    bool applyProperties() override { return true; }

private:
    // Static because it supplies an argument to the base constructor, when no object exists yet.
    // The name set here is what componentName reads back.
    static std::unique_ptr<LuaComponentProperties> buttonNamedOk()
    {
        auto properties = std::make_unique<LuaComponentProperties>(2);
        properties->get("name").setValue(LuaValue("ok"));
        return properties;
    }
};
int TestComponent::alive = 0;

// The functions a test script calls: each checks its arguments with the function under test and
// returns what it read, or hands the script engine objects.
int byte4(lua_State* L)
{
    // The low 8 bits of each component come back: 300 is 256 + 44 and reads as 44. The vector
    // returned by the check lives until the loop ends, and the four pushes have to match the
    // result count below.
    for (unsigned char value : luaCheckByte4(L, 1))
        lua_pushinteger(L, value);
    return 4;
}

// Returns the vector as a new table and the sum of what was read. The sum shows that fractions are
// cut off before the addition: {1, 2, 3.7} gives 3 as its last component and 6 in total, not 6.7.
int int3(lua_State* L)
{
    const Zizuza::Vec3<int> value = luaCheckInt3(L, 1);
    luaPushInt3(L, value);
    lua_pushinteger(L, value.x + value.y + value.z);
    return 2;
}

// The sum makes a single result depend on all four components: 1 + 2 + 3 + 4.5 prints 10.5.
int float4(lua_State* L)
{
    const Zizuza::Vec4<float> value = luaCheckFloat4(L, 1);
    lua_pushnumber(L, value.x + value.y + value.z + value.w);
    return 1;
}

int matrix(lua_State* L)
{
    const Zizuza::Matrix<float> value = luaCheckMatrix(L, 1);
    luaPushMatrix(L, value);
    // Takes one element from each row, each from a different column, with a weight of its own, so
    // that a mixed-up row or column shows in the digits. With 1, 2 and 3 at those places the
    // result is 1 + 20 + 300 = 321.
    lua_pushnumber(L, value.m[0].x + value.m[1].y * 10 + value.m[2].w * 100);
    return 2;
}

int fileName(lua_State* L)
{
    // The text is that of the resulting FileName, not of the argument: "/tmp/../data/a.png" comes
    // back as "/data/a.png".
    luaPushString(L, luaCheckFileName(L, 1, LuaPathAccess::READ).toString());
    return 1;
}

// The check is stricter than Lua's own notion of truth: 1 and nil raise an error instead of
// counting as true and false.
int boolean(lua_State* L)
{
    lua_pushboolean(L, luaCheckBool(L, 1));
    return 1;
}

// Three conversions in one call. 2^32 + 5 wraps to 5 as an int, 256 becomes 0 as a byte, and -1
// becomes 4294967295 as an unsigned value, which is pushed as a Lua number because it does not fit
// a signed 32-bit integer.
int numbers(lua_State* L)
{
    lua_pushinteger(L, luaCheckInt(L, 1));
    lua_pushinteger(L, luaCheckByte(L, 2));
    lua_pushnumber(L, luaCheckUInt(L, 3));
    return 3;
}

// Joins the values with a semicolon after each, so the text shows count, order and conversion
// together: {4, 5, 2^32 + 6} gives "4;5;6;" and an empty table gives an empty text.
int intArray(lua_State* L)
{
    const std::vector<int> values = luaReadIntArray(L, 1);
    std::string text;
    for (int value : values)
        text += std::to_string(value) + ";";
    luaPushString(L, text);
    return 1;
}

// As intArray, for bytes. std::to_string promotes the unsigned char to int, so the text holds
// digits and not characters: {256, -1} gives "0;255;".
int byteArray(lua_State* L)
{
    std::string text;
    for (unsigned char value : luaReadByteArray(L, 1))
        text += std::to_string(value) + ";";
    luaPushString(L, text);
    return 1;
}

// Only the number of vectors is returned; the tests use it to see that an element of the wrong
// length fails the whole read.
int float3Array(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(luaReadFloat3Array(L, 1).size()));
    return 1;
}

// Numbers are accepted as texts, so {'a', 5, 'c'} gives "a;5;c;".
int stringArray(lua_State* L)
{
    std::string text;
    for (const std::string& value : luaReadStringArray(L, 1))
        text += value + ";";
    luaPushString(L, text);
    return 1;
}

// Returns two answers for the same value and declared type: first the type if the value is one
// attribute value, then the type if it is an array of them. {1, 2, 3, 4} declared as 8 gives 9 as
// a single value of four components, and 6 as an array of plain numbers.
int typeOf(lua_State* L)
{
    lua_pushinteger(L, luaAttributeTypeOfValue(L, 1, AttributeType(luaL_checkinteger(L, 2))));
    lua_pushinteger(L, luaAttributeTypeOfArrayValue(L, 1, AttributeType(luaL_checkinteger(L, 2))));
    return 2;
}

// Accepts a graph or a node, while nodeName below accepts a node only. A script can compare both
// results for the same handle.
int itemName(lua_State* L)
{
    luaPushString(L, luaCheckItem(L, 1)->name());
    return 1;
}

int nodeName(lua_State* L)
{
    luaPushString(L, luaCheckNode(L, 1)->name());
    return 1;
}

int componentName(lua_State* L)
{
    luaPushString(L, luaCheckComponent(L, 1)->name());
    return 1;
}

// The context creates the graph, so it belongs to the run, and the push gives the script a handle
// that the checks will recognize.
int rootGraph(lua_State* L)
{
    Zizuza::ApiRootNodeGraph* graph = LuaApiContext::get(L)->createRootGraph();
    graph->setName("made by the script");
    luaPushNodeGraph(L, graph);
    return 1;
}

// The graph is known to the context through its creation alone: the script receives the bare
// address, without a handle or metatable. This lets a test cover graphs that were never pushed.
int unpushedRootGraph(lua_State* L)
{
    lua_pushlightuserdata(L, LuaApiContext::get(L)->createRootGraph());
    return 1;
}

// The script's handle outlives the item. Later checks of it must raise the "already destroyed"
// error, which they can do only by lookup, not by reading the item.
int destroyItem(lua_State* L)
{
    luaCheckItem(L, 1)->destroy();
    return 0;
}

// Deletes without going through a handle, as other engine code would. The argument must be an
// address from unpushedRootGraph whose graph still exists, since nothing is checked here.
int destroyAddress(lua_State* L)
{
    static_cast<Zizuza::ApiItem*>(lua_touserdata(L, 1))->destroy();
    return 0;
}

// The address a handle holds, unchecked, as a light userdata the script can compare.
int addressOf(lua_State* L)
{
    // The userdata starts with the object's pointer. Only that pointer is read, never the object.
    lua_pushlightuserdata(L, *static_cast<void**>(lua_touserdata(L, 1)));
    return 1;
}

int newNode(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    const auto type = NodeType(luaL_checkinteger(L, 1));
    // The graph argument is optional; without it the node goes into the graph the context chooses
    // for new items. The test with the closed project relies on that path to get its error.
    Zizuza::ApiNodeGraph* graph = lua_gettop(L) >= 2 ? luaCheckNodeGraph(L, 2) : context->graphForNewItems();
    luaPushNode(L, context->createNode(type, *graph));
    return 1;
}

// The node type comes first and the owning node second. A type that does not suit the owner's pin
// raises an error from the context, so nothing is pushed.
int newNodeInPin(lua_State* L)
{
    Zizuza::ApiNode* owner = luaCheckNode(L, 2);
    luaPushNode(L, LuaApiContext::get(L)->createNodeInPin(NodeType(luaL_checkinteger(L, 1)), *owner, 0));
    return 1;
}

int newComponent(lua_State* L)
{
    // The push passes ownership to the context, so nothing here may delete the component.
    luaPushComponent(L, new TestComponent(LuaApiContext::get(L)));
    return 1;
}

int newImage(lua_State* L)
{
    // The image is one row high with one byte per pixel, so the width is also its size in bytes.
    // The pressure test depends on this to hit its limit exactly.
    const auto width = unsigned(luaL_checkinteger(L, 1));
    luaPushImage(L, ImageBuffer::create({width, 1}, LDR_MONO));
    return 1;
}

// Lets the test body and pushSharedImage reach the same image. The static holds a reference of its
// own, so the image survives the run until the test resets it.
RefPtr<ImageBuffer>& sharedImage()
{
    static RefPtr<ImageBuffer> image;
    return image;
}

// Each call creates another userdata for the same image. The tracked count must not rise for the
// second one.
int pushSharedImage(lua_State* L)
{
    luaPushImage(L, sharedImage());
    return 1;
}

int imageCount(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(LuaApiContext::get(L)->trackedImageCount()));
    return 1;
}

int pushNull(lua_State* L)
{
    luaPushItem(L, nullptr);
    return 1;
}

// The reference is an index into the registry of one Lua state. It means nothing in the next run's
// state, so each script that fires must set it first.
int& storedCallback()
{
    static int reference = LUA_NOREF;
    return reference;
}

int setCallback(lua_State* L)
{
    // luaL_ref pops the value it stores, so it gets a copy of the argument. The value's type is
    // not checked, which is how a test can store 42 as a callback.
    lua_pushvalue(L, 1);
    storedCallback() = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

// Fires the stored callback at a new component as an event (no argument) or a mouse event.
int fire(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    auto* component = new TestComponent(context);
    // Handed to the script first, so that the run owns it whether a callback runs or not.
    luaPushComponent(L, component);
    // The context keeps the component alive without the stack entry. The pop is needed for the
    // test of argument 1 that follows: in a call without arguments the handle would occupy that
    // slot and count as true, turning an event into a mouse event.
    lua_pop(L, 1);
    if (lua_toboolean(L, 1))
        context->callMouseCallback(storedCallback(), component, 3, 10, 20, 0.5f, -1.0f);
    else
        context->callEventCallback(storedCallback(), component, 13);
    // As a gui call does once the toolkit has returned.
    context->raisePendingCallbackError();
    // Reached only if no error was pending. A failed mouse callback therefore yields its error
    // instead of "fired".
    lua_pushstring(L, "fired");
    return 1;
}

// The initializer runs before main, so the module is in the registry before a test creates its
// first state. The variable exists only to run the lambda; its value is not used.
const int testModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("t", "Functions of the argument check tests.");
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"byte4", byte4},           {"int3", int3},
        {"float4", float4},         {"matrix", matrix},
        {"fileName", fileName},     {"boolean", boolean},
        {"numbers", numbers},       {"intArray", intArray},
        {"byteArray", byteArray},   {"float3Array", float3Array},
        {"stringArray", stringArray}, {"typeOf", typeOf},
        {"itemName", itemName},     {"nodeName", nodeName},
        {"componentName", componentName}, {"rootGraph", rootGraph},
        {"unpushedRootGraph", unpushedRootGraph}, {"destroyItem", destroyItem},
        {"destroyAddress", destroyAddress}, {"addressOf", addressOf}, {"newNode", newNode},
        {"newNodeInPin", newNodeInPin}, {"newComponent", newComponent},
        {"newImage", newImage},     {"pushSharedImage", pushSharedImage},
        {"imageCount", imageCount}, {"pushNull", pushNull},
        {"setCallback", setCallback}, {"fire", fire},
    };
    for (const auto& [name, function] : functions)
        registry.addFunction("t", name, function);
    return 0;
}();

// Runs the text in a STANDALONE state with the test module as the local t; what it prints, or
// the error text.
std::string run(const std::string& text, int32_t mode = LuaApiContext::STANDALONE)
{
    // Declared before the script so that it is destroyed after it and can still be called while
    // the script shuts down.
    RecordingListener listener;
    LuaScript script("local t = zizuza.t\n" + text, mode, "", &listener);
    // The script is a local, so its state and everything the run owns are gone once run() has
    // returned. Checks of living components and image references after a run rely on this.
    return luaTest::printedOrError(script, listener);
}

struct Case
{
    const char* text;
    const char* result;
};

void expectCases(const std::vector<Case>& cases)
{
    // Every case gets a state of its own, so a failed one cannot affect the next. The text is
    // added to the failure message because the result alone would not tell which case it was.
    for (const Case& entry : cases)
        EXPECT_EQ(run(entry.text), entry.result) << entry.text;
}

// The numbers in "bad argument" for tables fit stack slots during the walk over the table, not the
// script's arguments: the table is at 1, the key at 2, the value at 3. So {1, 2, 3, 'x'} fails at
// #3 for its value, and {1, 2, 3, 4, x = 5} at #2 for its key. The length is judged first: {1, 2,
// x = 3} has length 2 and fails as a vector before its key matters.
TEST(LuaChecks, ScalarsAndVectors)
{
    expectCases({
        {"print(t.byte4({300, 0, 0, 255}))", "44 0 0 255"},
        {"print(t.numbers(2^32 + 5, 256, -1))", "5 0 4294967295"},
        {"print(t.numbers(7.9, -1, 1))", "7 255 1"},
        {"print(t.boolean(false))", "false"},
        {"t.boolean(1)", "error: s:2: bad argument #1 to 'boolean' (boolean expected, got number)"},
        {"t.boolean(nil)", "error: s:2: bad argument #1 to 'boolean' (boolean expected, got nil)"},
        {"local v, sum = t.int3({1, 2, 3.7}) print(#v, v[3], sum)", "3 3 6"},
        {"print(t.float4({1, 2, 3, 4.5}))", "10.5"},
        {"t.float4({1, 2, 3})", "error: s:2: Expecting a 4-component vector."},
        {"t.float4('1, 2, 3, 4')", "error: s:2: Expecting a vector argument."},
        {"t.float4({1, 2, 3, 'x'})", "error: s:2: bad argument #3 to 'float4' (number expected, got string)"},
        {"local v = {1, 2} v.x = 3 t.int3({1, 2, x = 3})", "error: s:2: Expecting a 3-component vector."},
        {"t.float4({1, 2, 3, 4, [2.5] = 9})", "error: s:2: Expecting regular array as argument 1"},
        // Tables that are not laid out as constructors make them read as well, or fail as well.
        {"local v = {} v[3] = 3 v[2] = 2 v[1] = 1 local w = t.int3(v) print(w[1], w[2], w[3])", "1 2 3"},
        {"local w = t.int3({'1', 2, 3.5}) print(w[1], w[2], w[3])", "1 2 3"},
        {"print(t.float4({'1', 2, '3e0', 4}))", "10"},
        {"t.float4({[0] = 0, 1, 2, 3, 4})", "error: s:2: Expecting regular array as argument 1"},
        {"t.float4({1, 2, 3, 4, x = 5})", "error: s:2: bad argument #2 to 'float4' (number expected, got string)"},
        {"t.float4({1, 2, 3, {}})", "error: s:2: bad argument #3 to 'float4' (number expected, got table)"},
    });
}

// The two matrix messages differ only in the full stop: without it the outer table has the wrong
// length, with it the length fits but a key is wrong or a row missing. Rows are walked with the
// outer key and row still on the stack, so a row's own key is at slot 4: x = 1 in the third row
// gives "bad argument #4".
TEST(LuaChecks, Matrices)
{
    expectCases({
        {"local m, check = t.matrix({{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 3}}) print(#m, #m[1], m[3][4], check)",
         "3 4 3 321"},
        {"t.matrix(5)", "error: s:2: Expecting a 3x4 matrix argument."},
        {"t.matrix({{1, 0, 0, 0}})", "error: s:2: Expecting a 3x4 matrix"},
        {"t.matrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, name = {0, 0, 0, 0}})",
         "error: s:2: Expecting a 3x4 matrix."},
        {"t.matrix({{1, 0, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}})", "error: s:2: Expecting a 4-component vector."},
        {"t.matrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0, 5}})", "error: s:2: Expecting a 4-component vector."},
        {"t.matrix({{1, 0, 0, 0}, {0, 1, 0, 0}, 7})", "error: s:2: Expecting a vector argument."},
        {"local m, check = t.matrix({{'1', 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 3, x = 1}})",
         "error: s:2: bad argument #4 to 'matrix' (number expected, got string)"},
    });
}

// Vectors and matrices are read in few calls when their tables hold exactly the keys 1..n; every
// other table must fare as under the full rule, whatever its shape or the way it was built.
TEST(LuaChecks, TablesOfEveryShapeReadAsUnderTheFullRule)
{
    // These fragments are joined to the cases below. The reversed table is filled from the last
    // index down, so it is not built the way a constructor builds one, yet it must read as 1 2 3.
    // The rows give 321 as the matrix check value.
    const std::string printInt3 = " print(w[1], w[2], w[3])";
    const std::string reversed = "local v = {} v[3] = 3 v[2] = 2 v[1] = 1 ";
    const std::string rows = "local r1, r2, r3 = {1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 3} ";
    const std::string printMatrix = " print(m[1][1], m[2][2], m[3][4], check)";
    // The metatable cases pin down that elements are read raw. {1, 2} with an __index that would
    // supply the third value still fails, and {1, 2, 3} with an __index that raises an error still
    // reads. An entry set and then cleared, as v[4] or v.x, must not count either.
    const std::pair<std::string, const char*> cases[] = {
        {"t.int3({1, nil, 3})", "error: s:2: Expecting a 3-component vector."},
        {"t.float4({1, 2, nil, 4})", "error: s:2: Expecting regular array as argument 1"},
        {"t.int3({1, 2, nil})", "error: s:2: Expecting a 3-component vector."},
        {"t.int3({[0] = 0, 1, 2, 3})", "error: s:2: Expecting regular array as argument 1"},
        {"t.int3({1, 2, 3, [4] = 4})", "error: s:2: Expecting a 3-component vector."},
        {"t.int3({1, 2, 3, [-1] = 4})", "error: s:2: Expecting regular array as argument 1"},
        {"t.int3({1, 2, 3, y = 4})", "error: s:2: bad argument #2 to 'int3' (number expected, got string)"},
        {"t.int3({['1'] = 1, [2] = 2, [3] = 3})", "error: s:2: Expecting regular array as argument 1"},
        {"t.int3({1, 2, 3, ['1'] = 9})", "error: s:2: Expecting regular array as argument 1"},
        {"t.int3({[1.5] = 1, [2] = 2, [3] = 3})", "error: s:2: Expecting regular array as argument 1"},
        {"t.int3({1, 2, 3, [2.5] = 9})", "error: s:2: Expecting regular array as argument 1"},
        {"local v = {1} v[2.0] = 2 v[3.0] = 3 local w = t.int3(v)" + printInt3, "1 2 3"},
        {reversed + "v[4] = 4 v[4] = nil local w = t.int3(v)" + printInt3, "1 2 3"},
        {reversed + "v.x = 1 v.x = nil local w = t.int3(v)" + printInt3, "1 2 3"},
        {reversed + "v[0] = 0 t.int3(v)", "error: s:2: Expecting regular array as argument 1"},
        {reversed + "print(t.float4(v))", "error: s:2: Expecting a 4-component vector."},
        {"local v = setmetatable({1, 2}, {__index = function(_, k) return k end}) t.int3(v)",
         "error: s:2: Expecting a 3-component vector."},
        {"local v = setmetatable({}, {__index = {1, 2, 3}}) t.int3(v)", "error: s:2: Expecting a 3-component vector."},
        {"local v = setmetatable({1, 2, 3}, {__index = function() error('read') end}) local w = t.int3(v)" + printInt3,
         "1 2 3"},
        {"t.int3({1, 2, true})", "error: s:2: bad argument #3 to 'int3' (number expected, got boolean)"},
        {"print(t.float4({1, 2, 3, ' 4 '}))", "10"},
        {rows + "local m = {} m[3] = r3 m[2] = r2 m[1] = r1 local m, check = t.matrix(m)" + printMatrix, "1 2 3 321"},
        {rows + "local m, check = t.matrix({r1, r2, r3})" + printMatrix, "1 2 3 321"},
        {rows + "t.matrix({r1, nil, r3})", "error: s:2: Expecting a 3x4 matrix."},
        {rows + "t.matrix({[0] = r1, r1, r2, r3})", "error: s:2: Expecting a 3x4 matrix."},
        {rows + "t.matrix({r1, r2, r3, ['1'] = r1})", "error: s:2: Expecting a 3x4 matrix."},
        {rows + "r2[1.5] = 0 t.matrix({r1, r2, r3})", "error: s:2: Expecting regular array as argument 3"},
        {rows + "r3.x = 0 t.matrix({r1, r2, r3})", "error: s:2: bad argument #4 to 'matrix' (number expected, got string)"},
        {rows + "t.matrix({r1, setmetatable({}, {__index = r2}), r3})", "error: s:2: Expecting a 4-component vector."},
        {rows + "local m, check = t.matrix(setmetatable({r1, r2, r3}, {__index = error}))" + printMatrix,
         "1 2 3 321"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(run(text), result) << text;
}

// Unlike vectors, these arrays may have any length, zero included, but the keys must still run
// from 1 without gaps. A value that is no table fails with the same message as an irregular one.
TEST(LuaChecks, RegularArrays)
{
    expectCases({
        {"print(t.intArray({}))", ""},
        {"print(t.intArray({4, 5, 2^32 + 6}))", "4;5;6;"},
        {"print(t.byteArray({256, -1}))", "0;255;"},
        {"t.intArray({1, nil, 3})", "error: s:2: Expecting regular array as argument 1"},
        {"t.intArray({1, 2, x = 3})", "error: s:2: bad argument #2 to 'intArray' (number expected, got string)"},
        {"t.intArray(7)", "error: s:2: Expecting regular array as argument 1"},
        {"t.float3Array({{1, 2, 3}, {4, 5}})", "error: s:2: Expecting a 3-component vector."},
        {"print(t.float3Array({{1, 2, 3}, {4, 5, 6}}))", "2"},
        {"print(t.stringArray({'a', 5, 'c'}))", "a;5;c;"},
    });
}

// A declared type outside the integer and float families comes back as it was, as 10 does for the
// value 5. Within them, 0 is the answer for a value that fits no type, such as true or a table of
// five numbers, although the same five numbers read as an array still give 6.
TEST(LuaChecks, PathsAndAttributeTypes)
{
    expectCases({
        {"t.fileName('images/a.png')", "error: s:2: path \"images/a.png\" is not absolute"},
        {"print(t.fileName('/tmp/../data/a.png'))", "/data/a.png"},
        {"print(t.typeOf(1.5, 8))", "6 8"},
        {"print(t.typeOf({1, 2, 3, 4}, 8))", "9 6"},
        {"print(t.typeOf({1, 2, 3, 4, 5}, 8))", "0 6"},
        {"print(t.typeOf(true, 8))", "0 8"},
        {"print(t.typeOf('2', 8))", "6 8"},
        {"print(t.typeOf({2, 3}, 3))", "3 2"},
        {"print(t.typeOf({{1, 2}, {3, 4}}, 2))", "3 3"},
        {"print(t.typeOf(5, 10))", "10 10"},
    });
}

// Base for the tests that create graphs, nodes or images and so need the application started; the
// tests above only convert values.
class LuaTrackingTest : public appTest::StartedAppTest
{
};

TEST_F(LuaTrackingTest, ObjectHandlesAreCheckedAgainstTheRunsRecords)
{
    // The count is compared with its value before the run, so the check holds even if components
    // from elsewhere were alive.
    const int destroyedBefore = TestComponent::alive;
    EXPECT_EQ(run(R"(
        local graph = t.rootGraph()
        local a = t.newNode(6, graph)
        local node = t.newNode(6, graph)
        print(t.itemName(graph), t.nodeName(a) == t.itemName(a), t.pushNull())
        t.destroyItem(a)
        print(pcall(t.nodeName, a))
        print(pcall(t.itemName, a))
        print(pcall(t.componentName, node))
        print(pcall(t.itemName, 5))
        local button = t.newComponent()
        print(t.componentName(button), button)
        t.destroyItem(graph)
        print(pcall(t.itemName, graph))
        print(pcall(t.nodeName, node))
    )"),
              "made by the script true nil\n"
              "false node is already destroyed.\n"
              "false node is already destroyed.\n"
              "false bad argument #1 to '?' (zizuza.gui expected, got userdata)\n"
              "false bad argument #1 to '?' (zizuza.nodegraph or zizuza.node expected.)\n"
              "ok ok (BUTTON)\n"
              "false graph is already destroyed.\n"
              "false node is already destroyed.");
    EXPECT_EQ(TestComponent::alive, destroyedBefore) << "the run deletes its components";
}

// A new node may take a deleted one's address and be handed to the script: the old handle still
// names the deleted node. Whether or not the address came back (the sanitizers' quarantine keeps
// it away), the old handle is refused and the newcomer's works.
TEST_F(LuaTrackingTest, AHandleOfADeletedNodeIsRefusedWhenANewNodeTakesItsAddress)
{
    // Each node that misses the old address is destroyed at once, so that the allocator can offer
    // the memory again. If none of the 10000 tries hits, newcomer stays nil and the last line
    // prints true by its first operand; the two refusals are expected either way.
    EXPECT_EQ(run(R"(
        local graph = t.rootGraph()
        local old = t.newNode(6, graph)
        local address = t.addressOf(old)
        t.destroyItem(old)
        local newcomer = nil
        for i = 1, 10000 do
            local made = t.newNode(6, graph)
            if t.addressOf(made) == address then
                newcomer = made
                break
            end
            t.destroyItem(made)
        end
        print(pcall(t.nodeName, old))
        print(pcall(t.itemName, old))
        print(newcomer == nil or t.nodeName(newcomer) == t.itemName(newcomer))
    )"),
              "false node is already destroyed.\n"
              "false node is already destroyed.\n"
              "true");
}

TEST_F(LuaTrackingTest, RootGraphsOfTheRunGoWithItUnlessDeletedBefore)
{
    luaTest::LogCollector log;
    // Created and handed to the script, created only, created and deleted by other code: the
    // teardown destroys the first two and never a deleted one (the sanitizers watch it).
    EXPECT_EQ(run(R"(
        local kept = t.rootGraph()
        local quiet = t.unpushedRootGraph()
        local deleted = t.unpushedRootGraph()
        t.destroyAddress(deleted)
        local handed = t.rootGraph()
        t.destroyItem(handed)
    )"),
              "");
    // The teardown must not look for graphs that were deleted during the run; a lookup that failed
    // would have left this text in the log.
    EXPECT_EQ(log.count("unable to find"), 0);
}

TEST_F(LuaTrackingTest, ItemCreationFailuresAndTheGraphForNewItems)
{
    expectCases({
        {"print(t.nodeName(t.newNode(6)) ~= nil)", "true"},
        {"t.newNode(19299)", "error: s:2: Invalid node type (19299)"},
        {"local graph = t.rootGraph() local diffuse = t.newNode(17, graph) t.newNodeInPin(11, diffuse)",
         "error: s:2: Output type of created node doesn't match pin type"},
    });
    // Has to come last in this test: with the project closed, a node without an explicit graph can
    // no longer be created.
    ProjectManager::instance()->closeProject();
    EXPECT_EQ(run("t.newNode(6)"), "error: s:2: Tried to create a node item in the scene graph, but the scene "
                                   "graph hasn't finished loading yet.");
}

// With the collector stopped, only the image count or size can force a collection. The shared
// image and 14 others make 15, and pushing the shared one again adds none. The sixteenth forces a
// collection that frees the 14 unreferenced images, leaving 2. In the second script 4 + 104857596
// bytes stay at the limit, so both images remain; the next 4 bytes exceed it and the unreferenced
// first image goes, so the count is 2 again rather than 3.
TEST_F(LuaTrackingTest, ImagePressureForcesCollections)
{
    sharedImage() = ImageBuffer::create({4, 4}, LDR_RGBA);
    EXPECT_EQ(run(R"(
        collectgarbage("stop")
        local shared = t.pushSharedImage()
        for i = 1, 14 do t.newImage(4) end
        print(t.imageCount())
        local again = t.pushSharedImage()
        print(t.imageCount())
        local sixteenth = t.newImage(4)
        print(t.imageCount())
    )"),
              "15\n15\n2");
    EXPECT_EQ(sharedImage()->referenceCount(), 1) << "the run released the shared image";

    // 104857600 bytes of pixels do not force a collection, four more do.
    EXPECT_EQ(run(R"(
        collectgarbage("stop")
        t.newImage(4)
        local big = t.newImage(104857596)
        print(t.imageCount())
        local last = t.newImage(4)
        print(t.imageCount())
    )"),
              "2\n2");
    // The static would otherwise keep the image until the program ends.
    sharedImage().reset();
}

// An event callback's error is printed and fire still returns, while a mouse callback's error is
// held back until raisePendingCallbackError, where pcall catches it. An error value that is a
// table has no text, hence the empty line in the output. Level 0 leaves out the position, so
// "mouse failed" stands alone. The stored 42 is no function: nothing is called or reported, and
// both calls return "fired".
TEST(LuaCallbacks, EventCallbacksReportTheirErrorsAndMouseCallbackErrorsAreRaisedAfterwards)
{
    EXPECT_EQ(run(R"(
        t.setCallback(function(component, event, ...) print(component, event, ...) end)
        print(t.fire(false), t.fire(true))
        t.setCallback(function() error('event failed') end)
        print(t.fire(false))
        t.setCallback(function() error({}) end)
        print(t.fire(false))
        t.setCallback(function() error('mouse failed', 0) end)
        print(pcall(t.fire, true))
        t.setCallback(42)
        print(t.fire(false), t.fire(true))
    )"),
              "ok (BUTTON) 13\n"
              "ok (BUTTON) 3 10 20 0.5 -1\n"
              "fired fired\n"
              "Error raised in callback:\n"
              "s:5: event failed\n"
              "fired\n"
              "Error raised in callback:\n"
              "\n"
              "fired\n"
              "false mouse failed\n"
              "fired fired");
    // Covers the components of failed and skipped callbacks too, since fire hands each one to the
    // context before calling anything.
    EXPECT_EQ(TestComponent::alive, 0);
}

} // namespace luaChecksTest
