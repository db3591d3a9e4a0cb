/*
 * Checks the module through scripts: each case is a Lua expression or chunk whose printed text
 * must match. The fixture stores the module in the global info once, and the cases then share that
 * one script state. Known ids are tested for their names and fields, unknown ids and index 0 for
 * their empty answers.
 */
#include <string>

#include "lua/api/LuaApiTestSupport.h"

namespace luaApiInfoModuleTest
{
class LuaApiInfoModuleTest : public luaApiTest::ScriptTest
{
protected:
    // As a member it exists before SetUp runs, so it is already collecting when the script starts.
    luaTest::LogCollector log;

    void SetUp() override
    {
        ScriptTest::SetUp();
        // info must be a global: a local would end with this chunk, and the snippets run later
        // could not see it.
        ASSERT_EQ(run("info = zizuza.apiinfo"), "");
    }
};

TEST_F(LuaApiInfoModuleTest, NamesAndIds)
{
    const struct
    {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"info.getNodeTypeName(zizuza.NT_TEX_MIX)", "NT_TEX_MIX"},
        {"info.getAttributeIdName('value')", "A_VALUE"},
        {"info.getAttributeIdName(zizuza.A_VALUE)", "A_VALUE"},
        {"info.getAttributeIdName(tostring(zizuza.A_VALUE))", "A_VALUE"},
        {"info.getAttributeName(zizuza.A_VALUE)", "value"},
        {"info.getAttributeId('value') == zizuza.A_VALUE", "true"},
        {"info.getAttributeId('no such name')", "0"},
        {"info.getAttributeTypeName(zizuza.AT_BOOL)", "AT_BOOL"},
        {"info.getPinTypeName(zizuza.PT_FLOAT)", "PT_FLOAT"},
        {"info.getGraphTypeName(zizuza.GT_STANDARD)", "GT_STANDARD"},
        {"info.getPinName(zizuza.P_DIFFUSE)", "diffuse"},
        {"info.getPinId('diffuse') == zizuza.P_DIFFUSE", "true"},
        {"info.getPinIdName('diffuse')", "P_DIFFUSE"},
        {"info.getPinIdName(zizuza.P_DIFFUSE)", "P_DIFFUSE"},
        {"'[' .. info.getNodeTypeName(99999) .. ']'", "[]"},
    };
    // A snippet that fails returns "error: " and its message, so an error shows up as a mismatch,
    // with the traced expression naming the case.
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.expression);
        EXPECT_EQ(run(std::string("print(") + entry.expression + ")"), entry.printed);
    }
    // The last case queries the unknown type a single time, so exactly one message is expected:
    // neither silence nor a repeat.
    EXPECT_EQ(log.count("Unknown node type 99999"), 1);
}

TEST_F(LuaApiInfoModuleTest, InfoTables)
{
    // The two spaces in "0 0 false  0" enclose the empty category of an unknown node type. Index 0
    // must give id 0 for node and graph attributes alike. The loop up to 64 does not need to know
    // how many attributes the graph has, because an index past the last one is answered with an
    // empty description and not an error.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"local i = info.getNodeInfo(zizuza.NT_TEX_MIX) print(i.type == zizuza.NT_TEX_MIX, i.outputType, i.isLinker, "
         "i.attributeCount >= 0, type(i.defaultName))",
         "true 5 false true string"},
        {"local i = info.getNodeInfo(zizuza.NT_IN_FLOAT) print(i.isLinker, i.isOutputLinker)", "true false"},
        {"local i = info.getNodeInfo(99999) print(i.type, i.outputType, i.isLinker, i.category, i.staticPinCount)",
         "0 0 false  0"},
        {"local i = info.getGraphInfo(zizuza.GT_STANDARD) print(i.type, type(i.isInspectable))", "1 boolean"},
        {"local p = info.getPinInfo(zizuza.NT_TEX_MIX, 1) print(p.type, p.isDynamic, p.name ~= '', p.id ~= 0)",
         "5 false true true"},
        {"local a = info.getNodeAttributeInfo(zizuza.NT_TEX_RGB, 1) print(a.id == zizuza.A_VALUE, a.type, a.isArray, "
         "#a.defaultFloats, #a.defaultInts)",
         "true 8 false 4 4"},
        {"local a = info.getNodeAttributeInfo(zizuza.NT_TEX_RGB, 0) print(a.id, a.type, a.isArray)", "0 0 false"},
        {"local found for i = 1, 64 do local a = info.getGraphAttributeInfo(zizuza.GT_GEOMETRYARCHIVE, i) "
         "if a.id == zizuza.A_SUBD_LEVEL then found = a.type == zizuza.AT_INT end end "
         "print(found, info.getGraphAttributeInfo(zizuza.GT_GEOMETRYARCHIVE, 0).id)",
         "true 0"},
        {"local s = info.getSystemInfo() print(s.zizuzaVersion, s.zizuzaVersionNumber, type(s.os), s.cpuNbCores > 0)",
         "2.25 2250000 string true"},
        {"local g, n = info.getCompatibleTypes(zizuza.PT_FLOAT) print(type(g), type(n), #n > 0)", "nil table true"},
        {"local g, n = info.getCompatibleTypes(zizuza.PT_GEOMETRY) print(type(g), #g > 0, type(n))", "table true table"},
        {"local g, n = info.getCompatibleTypes(zizuza.PT_WORK_PANE) print(g)", "nil"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        // The cases print types and comparisons where a value depends on the machine or the
        // registries, such as the operating system or the number of compatible nodes.
        EXPECT_EQ(run(entry.code), entry.printed);
    }
}
} // namespace luaApiInfoModuleTest
