#include "lua/api/LuaPinValues.h"

#include "api/ApiTestTypes.h"
#include "lua/api/LuaNodeTestSupport.h"

namespace luaPinValuesTest
{
// The routines as script functions: setPin(node, pin, value [, evaluate]), getPin(node, pin)
// by id or name, and the same with a 1-based index as setPinAt and getPinAt.
int setPin(lua_State* L)
{
    Zizuza::ApiNode* node = luaCheckNode(L, 1);
    luaSetPinValue(L, *node, luaCheckPinIndex(L, 2, *node), 3, lua_gettop(L) >= 4 ? luaCheckBool(L, 4) : true);
    return 0;
}

int getPin(lua_State* L)
{
    Zizuza::ApiNode* node = luaCheckNode(L, 1);
    luaGetPinValue(L, *node, luaCheckPinIndex(L, 2, *node));
    return 1;
}

int setPinAt(lua_State* L)
{
    Zizuza::ApiNode* node = luaCheckNode(L, 1);
    luaSetPinValue(L, *node, unsigned(luaL_checkinteger(L, 2) - 1), 3, true);
    return 0;
}

int getPinAt(lua_State* L)
{
    Zizuza::ApiNode* node = luaCheckNode(L, 1);
    luaGetPinValue(L, *node, unsigned(luaL_checkinteger(L, 2) - 1));
    return 1;
}

class LuaPinValuesTest : public luaNodeTest::RootGraphTest
{
protected:
    void SetUp() override
    {
        RootGraphTest::SetUp();
        addNode(*root, "values", "Values", apiTestTypes::pinValuesType(), true);
        addNode(*Zizuza::ApiNodeGraph::create(GT_STANDARD, *root), "linker", "Linker", NT_IN_FLOAT);
        addNode(*root, "diffuse", "Diffuse", NT_MAT_DIFFUSE);
        setGlobal("setPin", setPin);
        setGlobal("getPin", getPin);
        setGlobal("setPinAt", setPinAt);
        setGlobal("getPinAt", getPinAt);
        ASSERT_EQ(run("function show(v) if type(v) ~= 'table' then return tostring(v) end "
                      "local parts = {} for i = 1, #v do parts[i] = show(v[i]) end "
                      "return '{' .. table.concat(parts, ',') .. '}' end"),
                  "");
    }
};

TEST_F(LuaPinValuesTest, EachPinTypeReadsAndWritesItsLuaForm)
{
    expectCases({
        {"print(getPin(values, zizuza.P_INVERT)) setPin(values, zizuza.P_INVERT, false) "
         "print(getPin(values, zizuza.P_INVERT))",
         "true\nfalse"},
        {"print(getPin(values, zizuza.P_AMOUNT)) setPin(values, zizuza.P_AMOUNT, 5) print(getPin(values, zizuza.P_AMOUNT))",
         "0.5\n1"},
        {"setPin(values, zizuza.P_POSITION, {0.5, 2, -1}) print(show(getPin(values, zizuza.P_POSITION)))", "{0.5,1,0}"},
        {"setPin(values, zizuza.P_POSITION, {0.75, 0.25}) local p = getPin(values, zizuza.P_POSITION) print(p[1], p[2])",
         "0.75 0.25"},
        {"setPin(values, zizuza.P_POSITION, 0.25) print(getPin(values, zizuza.P_POSITION)[1])", "0.25"},
        {"print(getPin(values, zizuza.P_OCTAVES)) setPin(values, zizuza.P_OCTAVES, 20) print(getPin(values, zizuza.P_OCTAVES))",
         "5\n16"},
        {"print(show(getPin(values, zizuza.P_RESOLUTION))) setPin(values, zizuza.P_RESOLUTION, {5000, 0}) "
         "print(show(getPin(values, zizuza.P_RESOLUTION)))",
         "{640,480}\n{4096,1}"},
        {"setPin(values, zizuza.P_SIZE, {50, 200, -5}) print(show(getPin(values, zizuza.P_SIZE)))", "{50,100,0}"},
        {"print(getPin(values, zizuza.P_BORDER_MODE)) setPin(values, zizuza.P_BORDER_MODE, 5) "
         "print(getPin(values, zizuza.P_BORDER_MODE))",
         "0\n5"},
        {"setPin(values, zizuza.P_TRANSFORM, {{1, 0, 0, 3}, {0, 1, 0, 0}, {0, 0, 1, -1.5}}) "
         "print(show(getPin(values, zizuza.P_TRANSFORM)))",
         "{{1,0,0,3},{0,1,0,0},{0,0,1,-1.5}}"},
        {"setPin(values, zizuza.P_TEXTURE, 0.5) print(show(getPin(values, zizuza.P_TEXTURE)))", "{0.5,0.5,0.5}"},
        // A float pin given four numbers, or a text that is no number, keeps its value quietly.
        {"setPin(values, zizuza.P_AMOUNT, 0.25) setPin(values, zizuza.P_AMOUNT, {1, 1, 1, 1}) "
         "setPin(values, zizuza.P_AMOUNT, 'x') setPin(values, zizuza.P_OCTAVES, {}) print(getPin(values, zizuza.P_AMOUNT))",
         "0.25"},
        // Text pins read, but setting them through the pin is refused.
        {"print(getPin(values, zizuza.P_INPUT))", "default"},
        {"setPin(values, zizuza.P_INPUT, 'x')", "error: s:1: Cannot set connected attribute via pin."},
        {"print(getPin(diffuse, zizuza.P_MEDIUM))", "error: s:1: Cannot get connected attribute via pin."},
        {"setPin(diffuse, zizuza.P_MEDIUM, 1)", "error: s:1: Cannot set connected attribute via pin."},
        {"setPin(values, zizuza.P_INVERT, 1)", "error: s:1: bad argument #3 to 'setPin' (boolean expected, got number)"},
    });
}

TEST_F(LuaPinValuesTest, PinsAreNamedByIdNameOrIndexAndBadOnesRaise)
{
    expectCases({
        {"setPin(values, 'amount', 0.25) print(getPin(values, tostring(zizuza.P_AMOUNT)))", "0.25"},
        {"print(getPin(values, zizuza.P_MEDIUM))", "error: s:1: No pin P_MEDIUM in nodes with type "},
        {"print(getPin(values, 'nope'))", "error: s:1: No pin \"nope\" in nodes with type "},
        {"print(getPin(values, {}))", "error: s:1: bad argument #2 to 'getPin' (string expected, got table)"},
        {"print(getPinAt(values, 99))", "error: s:1: Invalid pin for node \"Values\""},
        {"setPinAt(values, 99, 1)", "error: s:1: Invalid pin for node \"Values\""},
        {"print(getPinAt(linker, 1))",
         "error: s:1: Cannot get connected attribute via the input pin of a linker node."},
        {"setPinAt(linker, 1, 0.5)", "error: s:1: Cannot set connected attribute via the input pin of a linker node."},
    });
}
} // namespace luaPinValuesTest
