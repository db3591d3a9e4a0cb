#include <map>
#include <string>

#include "lua/LuaApiRegistry.h"
#include "lua/api/LuaApiTestSupport.h"
#include "nodes/IdNameRegistry.h"

namespace luaGlobalModuleTest
{
class LuaGlobalModuleScriptTest : public luaApiTest::ScriptTest
{
};

TEST_F(LuaGlobalModuleScriptTest, ConstantsAsScriptsSeeThem)
{
    const struct
    {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"zizuza.NONE", "1"},
        {"zizuza.clayMode.NONE", "0"},
        {"zizuza.LINEAR", "400"},
        {"zizuza.colorPickerSpace.LINEAR", "1"},
        {"zizuza.DEFAULT", "0"},
        {"zizuza.BEAUTY", "0"},
        {"zizuza.POST_PROC", "10"},
        {"zizuza.SECONDS", "1"},
        {"zizuza.GEOMETRIC_NORMAL", "100000"},
        {"zizuza.infoChannelType.GEOMETRIC_NORMAL", "0"},
        {"zizuza.TRANSMISSION_FILTER", "18"},
        {"zizuza.TRANSMISISON_FILTER", "100018"},
        {"zizuza.renderPassId.INFO_OFFSET", "100000"},
        {"zizuza.blendingModeId.DEFAULT", "2"},
        {"zizuza.nodeType.NT_GEO_MESH", "1"},
        {"zizuza.NT_GEO_MESH", "1"},
        {"zizuza.nodeType.NT_IN_FLOAT", "20002"},
        {"zizuza.NT_OUT_STRING", "30023"},
        {"zizuza.nodeType._NT_CAMERARESPONSE", "21"},
        {"zizuza.A_SCRIPT", "142"},
        {"zizuza.P_WHITE_BALANCE", "255"},
        {"zizuza.GT_SCRIPT_STORAGE", "6"},
        {"zizuza.PT_RENDER_LAYER", "25"},
        {"zizuza.AT_MATRIX", "13"},
        {"zizuza.responseCurveId.AGFACHROME_RSX2_200CD", "119"},
        {"zizuza.KODACHROME_64CD", "222"},
        {"zizuza.FP2900Z", "311"},
        {"zizuza.displacementLod._8192", "13"},
        {"zizuza.sRGB", "2"},
        {"zizuza.modifierKey.NULL", "0"},
        {"zizuza.zizuzaLiveCategory.EMISSIONS", "4"},
        {"zizuza.geometryImportScale._86FOOT_POSER", "14"},
        // Constant tables of other modules stay in their module.
        {"zizuza.ROT_XYZ", "nil"},
        {"zizuza.matrix.rotationOrder.ROT_ZYX", "5"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.expression);
        EXPECT_EQ(run(std::string("print(") + entry.expression + ")"), entry.printed);
    }
}

// Table name, value count, and the total of the global module.
TEST(LuaGlobalModule, TablesAndValueCounts)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    const struct
    {
        const char* table;
        size_t count;
    } cases[] = {
        {"attributeId", 192}, {"attributeType", 14},     {"graphType", 7},        {"nodeType", 139},
        {"pinId", 258},       {"pinType", 25},           {"renderPassId", 45},    {"responseCurveId", 55},
        {"borderMode", 5},    {"geometryImportScale", 14}, {"infoChannelType", 19}, {"modifierKey", 6},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.table);
        ASSERT_TRUE(registry.hasEnum("zizuza", entry.table));
        EXPECT_EQ(registry.enumDoc("zizuza", entry.table).values.size(), entry.count);
    }
    size_t tables = 0;
    size_t values = 0;
    for (const std::string& name : registry.enumNames("zizuza"))
    {
        // Other tests of this binary add tables of their own.
        if (name.find("Test") != std::string::npos)
            continue;
        ++tables;
        values += registry.enumDoc("zizuza", name.c_str()).values.size();
    }
    EXPECT_EQ(tables, 43u);
    EXPECT_EQ(values, 893u);
    EXPECT_EQ(registry.module("zizuza").description, "Global module that contains the Lua API for Zizuza Render.");
    EXPECT_EQ(registry.enumDoc("zizuza", "renderPassGroupId").description, "");
}

// The six mirrors hold exactly the names and numbers of the name registry's enumerations.
TEST(LuaGlobalModule, MirrorsEqualTheIdNameRegistry)
{
    const IdNameRegistry& names = IdNameRegistry::instance();
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    const auto mirror = [&](const char* table) { return registry.enumDoc("zizuza", table).values; };
    const auto expectSame = [](const std::map<std::string, int32_t>& values, const auto& nameOf) {
        for (const auto& [name, value] : values)
            EXPECT_EQ(nameOf(value), name);
    };
    expectSame(mirror("attributeType"), [&](int32_t v) { return std::string(names.attributeTypeName(AttributeType(v))); });
    expectSame(mirror("pinType"), [&](int32_t v) { return std::string(names.pinTypeName(NodePinType(v))); });
    expectSame(mirror("graphType"), [&](int32_t v) { return std::string(names.graphTypeName(NodeGraphType(v))); });
    expectSame(mirror("nodeType"), [&](int32_t v) { return std::string(names.nodeTypeName(NodeType(v))); });
    expectSame(mirror("attributeId"), [&](int32_t v) { return std::string(names.attributeIdName(AttributeId(v))); });
    expectSame(mirror("pinId"), [&](int32_t v) { return std::string(names.pinIdName(PinId(v))); });
    EXPECT_EQ(mirror("attributeType").size(), IdNameRegistry::attributeTypeTable().size());
    EXPECT_EQ(mirror("pinType").size(), IdNameRegistry::pinTypeTable().size());
    EXPECT_EQ(mirror("graphType").size(), IdNameRegistry::graphTypeTable().size());
    EXPECT_EQ(mirror("nodeType").size(), IdNameRegistry::nodeTypeTable().size());
    EXPECT_EQ(mirror("attributeId").size(), IdNameRegistry::attributeIdTable().size());
    EXPECT_EQ(mirror("pinId").size(), IdNameRegistry::pinIdTable().size());
}
} // namespace luaGlobalModuleTest
