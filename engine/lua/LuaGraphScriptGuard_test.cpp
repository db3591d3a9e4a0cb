#include "lua/LuaGraphScriptGuard.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "api/zizuza.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "nodes/ChangeManager.h"

namespace luaGraphScriptGuardTest
{
using Zizuza::ApiItem;
using Zizuza::ApiNode;
using Zizuza::ApiNodeGraph;

int guardDestroy(lua_State* L)
{
    luaCheckNotRunningGraph(L, luaCheckItem(L, 1), "destroy");
    return 0;
}

int guardLoad(lua_State* L)
{
    luaCheckNotGraphScript(L, "project.load");
    return 0;
}

// The running graph sits in a pin of a material inside a group: graph, material, group and
// root hold it; a sibling and an unrelated graph do not.
class LuaGraphScriptGuardTest : public ::testing::Test
{
protected:
    Zizuza::ApiRootNodeGraph* root = nullptr;
    ApiNodeGraph* group = nullptr;
    ApiNode* material = nullptr;
    ApiNodeGraph* running = nullptr;
    ApiNode* sibling = nullptr;
    ApiNodeGraph* other = nullptr;

    void SetUp() override
    {
        ChangeManager::createInstance();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
        group = ApiNodeGraph::create(GT_STANDARD, *root);
        material = ApiNode::create(NT_MAT_DIFFUSE, *group, false);
        ApiNodeGraph* texture = ApiNodeGraph::create(GT_STANDARD, *root);
        ApiNode::create(NT_OUT_TEXTURE, *texture, false);
        ApiItem* copy = material->copyFrom(P_DIFFUSE, texture, false);
        ASSERT_NE(copy, nullptr);
        running = copy->toGraph();
        sibling = ApiNode::create(NT_TEX_MIX, *group, false);
        other = texture;
    }

    void TearDown() override
    {
        root->destroy();
        ChangeManager::deleteInstance();
    }

    // What each guarded call gives for each item, in a state of the mode.
    std::string outcomes(int32_t mode)
    {
        LuaScript script("", mode, "", nullptr);
        lua_State* L = script.luaState();
        script.apiContext()->setScriptGraph(running);
        lua_register(L, "guardDestroy", guardDestroy);
        lua_register(L, "guardLoad", guardLoad);
        const std::pair<const char*, ApiItem*> items[] = {{"running", running}, {"material", material},
                                                          {"group", group},     {"root", root},
                                                          {"sibling", sibling}, {"other", other}};
        for (const auto& item : items)
        {
            luaPushItem(L, item.second);
            lua_setglobal(L, item.first);
        }
        std::string text;
        for (const char* call : {"guardDestroy(running)", "guardDestroy(material)", "guardDestroy(group)",
                                 "guardDestroy(root)", "guardDestroy(sibling)", "guardDestroy(other)", "guardLoad()"})
        {
            std::string errorText;
            int32_t line = 0;
            text += script.runChunk("=g", call, errorText, line) ? "ok\n" : errorText + "\n";
        }
        return text;
    }
};

TEST_F(LuaGraphScriptGuardTest, AGraphScriptCannotDeleteWhatHoldsIt)
{
    const std::string refused = "g:1: destroy: not allowed on the scripted graph running this script or an item "
                                "holding it\n";
    EXPECT_EQ(outcomes(LuaApiContext::GRAPH),
              refused + refused + refused + refused + "ok\nok\n" +
                  "g:1: project.load: not allowed in the script of a scripted graph\n");
    EXPECT_EQ(outcomes(LuaApiContext::STANDALONE), "ok\nok\nok\nok\nok\nok\nok\n");
}
} // namespace luaGraphScriptGuardTest
