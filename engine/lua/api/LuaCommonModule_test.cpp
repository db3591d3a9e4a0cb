/*
 * Checks the text that print produces for each kind of value, and the one function of the
 * changemanager module. Most cases run a snippet and compare its joined output lines. Nodes and
 * graphs are created from C++ and handed to the script as globals, so that a handle can outlive
 * its node.
 */
#include <string>

#include "api/zizuza.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaCommonModuleTest
{
class LuaCommonModuleTest : public luaApiTest::ScriptTest
{
};

class LuaCommonModuleAppTest : public luaApiTest::AppScriptTest
{
};

TEST_F(LuaCommonModuleTest, PrintJoinsTheTextsOfItsArguments)
{
    // The cases cover how arguments are joined, Lua's number format, the texts for values that
    // have no content to show, and one output line per call.
    const struct
    {
        const char* code;
        const char* printed;
    } cases[] = {
        {"print(1, 'a', nil, true)", "1 a nil true"},
        {"print(3, 0.1, 1e100, -0.5)", "3 0.1 1e+100 -0.5"},
        {"print({}, print, coroutine.create(function() end))", "table function thread"},
        {"print(zizuza.timer.create(nil, print))", "unknown-userdata"},
        {"print(false, '', 'x')", "false  x"},
        {"print(zizuza.util.boxPointer(4096))", "0x1000"},
        {"zizuza.common.print('common')", "common"},
        {"print() print('') print('', '')", ""},
        {"print('a') print('b')", "a\nb"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(run(entry.code), entry.printed);
    }
    // run gives the same empty text for no line and for one empty line, so the listener has to be
    // asked whether anything arrived.
    listener.lines.clear();
    run("print() print('')");
    EXPECT_TRUE(listener.lines.empty());
}

TEST_F(LuaCommonModuleAppTest, PrintNamesNodesAndRefusesDestroyedOnes)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiRootNodeGraph::create(2250000);
    Zizuza::ApiNode* node = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *root, false);
    node->setName("Diffuse");
    luaPushNode(state(), node);
    lua_setglobal(state(), "diffuse");
    luaPushNodeGraph(state(), root);
    lua_setglobal(state(), "root");
    EXPECT_EQ(run("print(diffuse, 1)"), "Diffuse (NT_MAT_DIFFUSE) 1");
    // The suffix must begin right where the name ends. This checks the whole format without fixing
    // the name a new graph gets.
    EXPECT_EQ(run("print(root)").find(" (GT_STANDARD)"), std::string(root->name()).size());
    node->destroy();
    // The global still holds the handle after the node is gone; printing it must raise an error.
    EXPECT_EQ(run("print(diffuse)"), "error: s:1: node is already destroyed.");
    root->destroy();
}

TEST_F(LuaCommonModuleTest, ChangeManagerUpdateFlushesWithoutArguments)
{
    // The 1 is the number of functions listed for the module, and it is printed only if update
    // returned without an error.
    EXPECT_EQ(run("zizuza.changemanager.update() print(#zizuza.help.functions('changemanager'))"), "1");
}
} // namespace luaCommonModuleTest
