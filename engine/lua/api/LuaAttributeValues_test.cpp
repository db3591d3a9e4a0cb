#include "lua/api/LuaAttributeValues.h"

#include "api/ApiTestTypes.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaAttributeValuesTest
{
// The frame's routines as script functions: set(item, attribute, value [, evaluate]),
// get(item, attribute).
int setAttribute(lua_State* L)
{
    Zizuza::ApiItem* item = luaCheckItem(L, 1);
    const unsigned int index = luaCheckAttributeIndex(L, 2, *item);
    luaSetAttribute(L, *item, index, 3, lua_gettop(L) >= 4 ? luaCheckBool(L, 4) : true);
    return 0;
}

int getAttribute(lua_State* L)
{
    Zizuza::ApiItem* item = luaCheckItem(L, 1);
    return luaGetAttribute(L, *item, luaCheckAttributeIndex(L, 2, *item));
}

class LuaAttributeValuesTest : public luaApiTest::ScriptTest
{
protected:
    Zizuza::ApiRootNodeGraph* root = nullptr;
    Zizuza::ApiNode* values = nullptr;
    Zizuza::ApiNode* mesh = nullptr;

    void SetUp() override
    {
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
        ASSERT_EQ(run("function show(v) if type(v) ~= 'table' then return tostring(v) end "
                      "local parts = {} for i = 1, #v do parts[i] = show(v[i]) end "
                      "return '{' .. table.concat(parts, ',') .. '}' end "
                      "pinCount = zizuza.apiinfo.getAttributeName(zizuza.A_PIN_COUNT)"),
                  "");
    }

    void TearDown() override
    {
        script.reset();
        root->destroy();
        ScriptTest::TearDown();
    }
};

TEST_F(LuaAttributeValuesTest, ValuesGoInAndComeBackInTheirLuaForm)
{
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

TEST_F(LuaAttributeValuesTest, ValuesOfAnotherWidthChooseTheSetterOfTheirWidth)
{
    // A number selects the scalar setter, which writes the first component of a 3-vector.
    EXPECT_EQ(run("set(values, 'color', 1) print(show(get(values, 'color')))"), "{1,0.20000000298023,0.30000001192093}");
    EXPECT_EQ(run("set(values, 'color', {1, 2, 3, 4, 5})"),
              "error: s:1: unsupported attribute type: AT_FLOAT3, or value argument is of the wrong type");
}

TEST_F(LuaAttributeValuesTest, RefusedValuesRaiseTheirMessages)
{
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
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        const std::string result = run(entry.code);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(entry.message), std::string::npos) << result;
    }
}

} // namespace luaAttributeValuesTest
