/*
 * Runs short Lua snippets against two nodes and compares the printed or raised text with the
 * expected one. The snippets reach the routines under test through the globals set, get, raw and
 * setRaw, which resolve the item first and then the attribute's index on it. The cases of a table
 * share one script state and run from top to bottom, so a later case may read what an earlier one
 * stored. Where text can't show enough, as with the address of a raw array, the test looks from
 * C++.
 */
#include "lua/api/LuaAttributeValues.h"

#include "api/ApiTestTypes.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaAttributeValuesTest
{
// The frame's routines as script functions: set(item, attribute, value [, evaluate]),
// get(item, attribute).
int setAttribute(lua_State* L)
{
    Zizuza::ApiItem* item = luaCheckItem(L, 1);
    // The index is looked up on the item, so the item has to be checked before it.
    const unsigned int index = luaCheckAttributeIndex(L, 2, *item);
    // The fourth argument is optional: with three on the stack evaluate is true. An explicit nil
    // still counts in lua_gettop and therefore goes to luaCheckBool instead of taking the default.
    luaSetAttribute(L, *item, index, 3, lua_gettop(L) >= 4 ? luaCheckBool(L, 4) : true);
    return 0;
}

int getAttribute(lua_State* L)
{
    Zizuza::ApiItem* item = luaCheckItem(L, 1);
    // The count of pushed values is handed on as it is. A single byte attribute pushes none, so
    // the script gets no result at all rather than nil, which the select('#', ...) case below
    // checks.
    return luaGetAttribute(L, *item, luaCheckAttributeIndex(L, 2, *item));
}

int rawArray(lua_State* L)
{
    Zizuza::ApiItem* item = luaCheckItem(L, 1);
    luaGetRawArrayAttribute(L, *item, luaCheckAttributeIndex(L, 2, *item));
    // Unlike get, a successful call has one result in every case, the table; a refusal leaves
    // through a Lua error.
    return 1;
}

int setRawArray(lua_State* L)
{
    Zizuza::ApiItem* item = luaCheckItem(L, 1);
    // The table stays at stack position 3 and is read there. These tests write with evaluate set.
    luaSetRawArrayAttribute(L, *item, luaCheckAttributeIndex(L, 2, *item), 3, true);
    return 0;
}

// Takes the state as a parameter because the sandbox test gives the same two functions to a second
// script with its own state.
void addRawFunctions(lua_State* L)
{
    lua_register(L, "raw", rawArray);
    lua_register(L, "setRaw", setRawArray);
}

// Gives each test a new graph with two nodes in it: values for attributes with a single value,
// mesh for arrays. Nothing written in one test is visible in the next. The nodes belong to root,
// so TearDown destroys only that.
class LuaAttributeValuesTest : public luaApiTest::ScriptTest
{
protected:
    Zizuza::ApiRootNodeGraph* root = nullptr;
    Zizuza::ApiNode* values = nullptr;
    Zizuza::ApiNode* mesh = nullptr;

    void SetUp() override
    {
        // The base class goes first, since the pushes below need the script's state.
        ScriptTest::SetUp();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
        values = Zizuza::ApiNode::create(apiTestTypes::valuesType(), *root, false);
        mesh = Zizuza::ApiNode::create(apiTestTypes::meshType(), *root, false);
        luaPushNode(state(), values);
        lua_setglobal(state(), "values");
        luaPushNode(state(), mesh);
        lua_setglobal(state(), "mesh");
        setGlobal("set", setAttribute);
        setGlobal("get", getAttribute);
        addRawFunctions(state());
        // These globals outlive the chunk and serve all later runs of the test. show writes nested
        // arrays as text, so {{1, 2}, {3}} becomes {{1,2},{3}}. pinCount holds the readable name
        // of A_PIN_COUNT, which lets the cases name that attribute by text as well as by id. The
        // empty result means that the chunk neither printed nor failed.
        ASSERT_EQ(run("function show(v) if type(v) ~= 'table' then return tostring(v) end "
                      "local parts = {} for i = 1, #v do parts[i] = show(v[i]) end "
                      "return '{' .. table.concat(parts, ',') .. '}' end "
                      "pinCount = zizuza.apiinfo.getAttributeName(zizuza.A_PIN_COUNT)"),
                  "");
    }

    void TearDown() override
    {
        // The script is released before the graph, so no Lua state with handles to the nodes is
        // left when the nodes go.
        script.reset();
        root->destroy();
        ScriptTest::TearDown();
    }
};

TEST_F(LuaAttributeValuesTest, ValuesGoInAndComeBackInTheirLuaForm)
{
    // Some expected texts show a conversion. 2^32 + 5 keeps its low 32 bits and reads back as 5.
    // Bytes wrap at 256, so 256 becomes 0 and -1 becomes 255. The text '7' is taken as a number,
    // and the number 12 as text. An empty table empties an array attribute.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"set(values, 'canWrapX', true) print(get(values, 'canWrapX'))", "true"},
        {"set(values, zizuza.A_PIN_COUNT, 2^32 + 5) print(get(values, zizuza.A_PIN_COUNT))", "5"},
        {"set(values, pinCount, '7') print(get(values, pinCount))", "7"},
        {"set(values, 'size', {3, 4}) print(show(get(values, 'size')))", "{3,4}"},
        {"set(values, zizuza.A_CAM_ROT_MOD_KEY, {1, 2, 3, 4}) print(show(get(values, zizuza.A_CAM_ROT_MOD_KEY)))",
         "{1,2,3,4}"},
        {"set(values, 'value', 0.25) print(get(values, 'value'))", "0.25"},
        {"set(values, 'color', {0.5, 0.25, 2}) print(show(get(values, 'color')))", "{0.5,0.25,2}"},
        {"set(values, zizuza.A_BACKGROUND_IMAGE_PATH, 12) print(get(values, zizuza.A_BACKGROUND_IMAGE_PATH))", "12"},
        {"set(values, zizuza.A_TRANSFORM, {{1, 0, 0, 4}, {0, 2, 0, 5}, {0, 0, 3, 6}}) "
         "print(show(get(values, zizuza.A_TRANSFORM)))",
         "{{1,0,0,4},{0,2,0,5},{0,0,3,6}}"},
        // A single byte attribute has no value in either direction.
        {"set(values, zizuza.A_TYPE, 9) print(select('#', get(values, zizuza.A_TYPE)))", "0"},
        {"set(mesh, zizuza.A_BUFFER, {256, -1, 7}) print(show(get(mesh, zizuza.A_BUFFER)))", "{0,255,7}"},
        {"set(mesh, zizuza.A_CAN_WRAP_Y, {true, false}) print(show(get(mesh, zizuza.A_CAN_WRAP_Y)))", "{true,false}"},
        {"set(mesh, zizuza.A_VERTICES, {{1, 2, 3}, {4, 5, 6}}) print(show(get(mesh, zizuza.A_VERTICES)))",
         "{{1,2,3},{4,5,6}}"},
        {"set(mesh, zizuza.A_MATERIAL_NAMES, {'a', 'b'}) print(show(get(mesh, zizuza.A_MATERIAL_NAMES)))", "{a,b}"},
        {"set(mesh, zizuza.A_HAIR_THICKNESS, {}) print(show(get(mesh, zizuza.A_HAIR_THICKNESS)))", "{}"},
        {"print(show(get(mesh, zizuza.A_ALLOW_STATISTICS_COLLECTION)))", "{}"},
        // A numeric text names an attribute by id.
        {"set(values, pinCount, 8) print(get(values, tostring(zizuza.A_PIN_COUNT)))", "8"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
}

// The two components that the scalar setter leaves alone still hold 0.2 and 0.3. They are stored
// as floats and printed as doubles with 14 significant digits, hence 0.20000000298023.
TEST_F(LuaAttributeValuesTest, ValuesOfAnotherWidthChooseTheSetterOfTheirWidth)
{
    // A number selects the scalar setter, which writes the first component of a 3-vector.
    EXPECT_EQ(run("set(values, 'color', 1) print(show(get(values, 'color')))"), "{1,0.20000000298023,0.30000001192093}");
    // Five components match no setter, so the write is refused with the attribute's type in the
    // message.
    EXPECT_EQ(run("set(values, 'color', {1, 2, 3, 4, 5})"),
              "error: s:1: unsupported attribute type: AT_FLOAT3, or value argument is of the wrong type");
}

TEST_F(LuaAttributeValuesTest, RefusedValuesRaiseTheirMessages)
{
    // The messages are fragments, found anywhere in the result, so an entry needs neither the
    // chunk position nor the whole wording. The cases include arrays with a hole and with a text
    // key, a vector that is too short, and ids and names the node doesn't have.
    const struct
    {
        const char* code;
        const char* message;
    } cases[] = {
        {"set(values, 'canWrapX', nil)", "bad argument #3 to 'set' (boolean expected, got nil)"},
        {"set(mesh, zizuza.A_HAIR_THICKNESS, {1, 2, nil, 4})", "Expecting regular array as argument 3"},
        {"set(mesh, zizuza.A_HAIR_THICKNESS, {1, 2, x = 3})", "bad argument #"},
        {"set(mesh, zizuza.A_ALLOW_STATISTICS_COLLECTION, {{1, 2, 3, 4}})", "unsupported attribute type: AT_INT4"},
        {"set(mesh, zizuza.A_VERTICES, {{1, 2, 3}, {4, 5}})", "Expecting a 3-component vector."},
        {"get(values, 'no such attribute')", "No attribute \"no such attribute\" found"},
        {"get(values, zizuza.A_VERTICES)", "No attribute A_VERTICES found."},
        {"get(values, {})", "bad argument #2 to 'get' (string expected, got table)"},
        {"raw(values, 'value')", "attribute doesn't have an array value"},
        {"setRaw(values, 'value', {})", "attribute is not an array value"},
        {"setRaw(mesh, zizuza.A_ALLOW_STATISTICS_COLLECTION, {})", "unsupported attribute type: AT_INT4"},
        {"setRaw(mesh, zizuza.A_VERTICES, 5)", "Expecting a table with properties."},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        const std::string result = run(entry.code);
        // A search from position 0 backwards can match only at the start. This keeps a snippet
        // that merely prints the message from passing.
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(entry.message), std::string::npos) << result;
    }
}

TEST_F(LuaAttributeValuesTest, RawArraysViewTheItemsStorage)
{
    // The order matters: the vertices set by the first case are the block that later cases hand to
    // the normals. The element sizes are bytes: 12 for three 4-byte floats, 48 for a matrix of
    // three rows with four floats. An element size of 0 is accepted as unspecified. The material
    // names are written from their own storage, so source and target are the same block there.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"set(mesh, zizuza.A_VERTICES, {{1, 2, 3}, {4, 5, 6}}) local c = raw(mesh, zizuza.A_VERTICES) "
         "print(type(c.ptr), c.length, c.elementSize)",
         "userdata 2 12"},
        {"set(mesh, zizuza.A_BUFFER, {1, 2, 3}) local c = raw(mesh, zizuza.A_BUFFER) print(c.length, c.elementSize)",
         "3 1"},
        {"set(mesh, zizuza.A_MATERIAL_NAMES, {'a'}) local c = raw(mesh, zizuza.A_MATERIAL_NAMES) "
         "print(c.length, c.elementSize)",
         "1 8"},
        {"local c = raw(mesh, zizuza.A_TRANSFORMS) print(c.length, c.elementSize)", "0 48"},
        // A block handed out goes back into another attribute of the same type.
        {"setRaw(mesh, zizuza.A_NORMALS, raw(mesh, zizuza.A_VERTICES)) print(show(get(mesh, zizuza.A_NORMALS)))",
         "{{1,2,3},{4,5,6}}"},
        {"local c = raw(mesh, zizuza.A_VERTICES) c.length = 1 c.elementSize = 0 setRaw(mesh, zizuza.A_NORMALS, c) "
         "print(show(get(mesh, zizuza.A_NORMALS)))",
         "{{1,2,3}}"},
        {"setRaw(mesh, zizuza.A_MATERIAL_NAMES, raw(mesh, zizuza.A_MATERIAL_NAMES)) "
         "print(show(get(mesh, zizuza.A_MATERIAL_NAMES)))",
         "{a}"},
        // Without address and length the attribute empties.
        {"setRaw(mesh, zizuza.A_NORMALS, {}) print(show(get(mesh, zizuza.A_NORMALS)))", "{}"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
    unsigned int index = 0;
    // Compares addresses to prove that the table views the node's array and holds no copy of it.
    ASSERT_TRUE(mesh->findAttr(A_VERTICES, index));
    luaGetRawArrayAttribute(state(), *mesh, index);
    lua_getfield(state(), -1, "ptr");
    EXPECT_EQ(lua_touserdata(state(), -1), static_cast<const void*>(mesh->getFloat3Array(A_VERTICES).data));
    // Removes both the pointer and the table below it.
    lua_pop(state(), 2);
}

// Any address but one of a block this run handed out was forged.
TEST_F(LuaAttributeValuesTest, RawArraysThatAreNotBlocksOfTheRunAreRefused)
{
    // block stays valid for all cases: with copies its fields into a new table and then lays the
    // given changes over them, so a case differs from an acceptable handle in just the field it
    // names.
    ASSERT_EQ(run("set(mesh, zizuza.A_VERTICES, {{1, 2, 3}, {4, 5, 6}}) block = raw(mesh, zizuza.A_VERTICES) "
                  "function with(changes) local c = {} for k, v in pairs(block) do c[k] = v end "
                  "for k, v in pairs(changes) do c[k] = v end return c end"),
              "");
    // The block holds 2 elements of 12 bytes, 24 in all. A length of 3 asks for 36 bytes and runs
    // past its end. A length of 2147483647 asks for 25769803764 bytes, more than 32 bits can hold,
    // and must not wrap round to a small count that would fit.
    const struct
    {
        const char* code;
        const char* message;
    } cases[] = {
        {"setRaw(mesh, zizuza.A_NORMALS, with{length = -1})", "invalid raw array length -1"},
        {"setRaw(mesh, zizuza.A_NORMALS, {length = 3})", "raw array has no address for 3 elements"},
        {"setRaw(mesh, zizuza.A_NORMALS, with{elementSize = 7})",
         "raw array element size 7 doesn't match the attribute's 12"},
        {"setRaw(mesh, zizuza.A_NORMALS, with{length = 3})", "raw array isn't inside a block handed out by this script"},
        {"setRaw(mesh, zizuza.A_NORMALS, with{length = 2147483647})",
         "raw array isn't inside a block handed out by this script"},
        {"setRaw(mesh, zizuza.A_NORMALS, with{ptr = zizuza.util.boxPointer(4096)})",
         "raw array isn't inside a block handed out by this script"},
        {"setRaw(mesh, zizuza.A_NORMALS, with{length = 'x'})", "Expected number for key \"length\" but got string"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        const std::string result = run(entry.code);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(entry.message), std::string::npos) << result;
    }
    // None of the refused writes may have left elements behind.
    EXPECT_EQ(run("print(#get(mesh, zizuza.A_NORMALS))"), "0");
}

TEST_F(LuaAttributeValuesTest, SandboxedScriptsCannotWriteRawArrays)
{
    luaTest::RecordingListener graphListener;
    // A script in GRAPH mode has its own state, so the mesh and the two functions have to be
    // registered there again.
    LuaScript graphScript("", LuaApiContext::GRAPH, "", &graphListener);
    lua_State* L = graphScript.luaState();
    luaPushNode(L, mesh);
    lua_setglobal(L, "mesh");
    addRawFunctions(L);
    std::string errorText;
    int32_t line = 0;
    // Lua evaluates the inner raw call first. That the error names setRawArrayAttribute shows that
    // reading the block passed and only the write was refused.
    EXPECT_FALSE(graphScript.runChunk("=g", "setRaw(mesh, zizuza.A_NORMALS, raw(mesh, zizuza.A_VERTICES))",
                                      errorText, line));
    EXPECT_NE(errorText.find("setRawArrayAttribute is not available in sandboxed scripts"), std::string::npos)
        << errorText;
}
} // namespace luaAttributeValuesTest
