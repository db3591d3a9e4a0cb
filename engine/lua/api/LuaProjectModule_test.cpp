#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

#include "api/zizuza.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaApiTestSupport.h"
#include "nodes/ChangeEvent.h"
#include "nodes/ChangeManager.h"

namespace luaProjectModuleTest
{
using namespace Zizuza;

// The engine object behind a handle, as text: handles are new userdata on every push.
int handleText(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TUSERDATA);
    lua_pushfstring(L, "%p", *static_cast<void**>(lua_touserdata(L, 1)));
    return 1;
}

std::string pointerText(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

std::vector<ApiNode*> testNodesOfProjectTest;

// testNode(i): a node the test made, handed to the script.
int testNode(lua_State* L)
{
    luaPushNode(L, testNodesOfProjectTest.at(size_t(luaL_checkinteger(L, 1) - 1)));
    return 1;
}

class CountingSelectionObserver : public SelectionObserver
{
public:
    int notifications = 0;
    void selectionChanged(bool) override { ++notifications; }
};

class LuaProjectModuleTest : public luaApiTest::AppScriptTest
{
protected:
    juce::File folder;

    void SetUp() override
    {
        luaApiTest::AppScriptTest::SetUp();
        folder = juce::File::createTempFile("projectmodule");
        ASSERT_TRUE(folder.createDirectory());
        setGlobal("handle", handleText);
        setGlobal("testNode", testNode);
    }

    void TearDown() override
    {
        testNodesOfProjectTest.clear();
        folder.deleteRecursively();
        luaApiTest::AppScriptTest::TearDown();
    }

    std::string pathOf(const char* name) const { return folder.getChildFile(name).getFullPathName().toStdString(); }

    // A scene with a named diffuse material, saved as RVS text and as a DRUX package.
    void saveScenes()
    {
        ApiNode* clay = ApiNode::create(NT_MAT_DIFFUSE, *ApiProjectManager::rootNodeGraph(), true);
        clay->setName("clay");
        ASSERT_TRUE(ApiProjectManager::saveProject(pathOf("scene.drux").c_str()));
        ASSERT_TRUE(ApiProjectManager::saveProject(pathOf("scene.rvs").c_str()));
    }
};

TEST_F(LuaProjectModuleTest, TheCurrentProjectsGraphsAndNodes)
{
    EXPECT_EQ(run("print(zizuza.project.getCurrentProject() == '', zizuza.project.loadedFromPackage())"),
              "true false");
    ApiNodeGraph* settings = ApiProjectManager::projectSettings();
    ASSERT_NE(settings, nullptr);
    const std::vector<std::pair<std::string, const void*>> cases = {
        {"getSceneGraph", ApiProjectManager::rootNodeGraph()},
        {"getPreferences", ApiProjectManager::applicationPreferences()},
        {"getProjectSettings", settings->findFirstNode(NT_PROJECT_SETTINGS)},
        {"getPreviewRenderTarget", ApiProjectManager::previewRenderTarget()},
        {"getMaterialBall", ApiProjectManager::materialBall()},
    };
    for (const auto& [function, object] : cases)
    {
        ASSERT_NE(object, nullptr) << function;
        EXPECT_EQ(run("print(handle(zizuza.project." + function + "()))"), pointerText(object)) << function;
    }
    EXPECT_EQ(run("print(getmetatable(zizuza.project.getSceneGraph()) == debug.getregistry()['zizuza.nodegraph'], "
                  "getmetatable(zizuza.project.getMaterialBall()) == debug.getregistry()['zizuza.node'])"),
              "true true");
    EXPECT_EQ(run("print(zizuza.project.modKeys.CMD_WIN, zizuza.project.mouseButtons.WHEEL_AND_LMB, "
                  "zizuza.project.colorPickerSpaces.sRGB, zizuza.project.scrollWheelActions.SCROLL, "
                  "zizuza.project.viewPortModes.SOFTWARE)"),
              "5 7 2 2 2");
}

TEST_F(LuaProjectModuleTest, RvsTextAndDruxPackagesLoadAndOldHandlesDie)
{
    saveScenes();
    ASSERT_EQ(run("scene = zizuza.project.getSceneGraph()"), "");
    testNodesOfProjectTest = {ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE)};
    ASSERT_EQ(run("clay = testNode(1)"), "");

    EXPECT_EQ(run("print(zizuza.project.reset())"), "true");
    EXPECT_EQ(ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE), nullptr);
    EXPECT_NE(run("zizuza.project.select(scene)").find("graph is already destroyed."), std::string::npos);
    EXPECT_NE(run("zizuza.project.select(clay)").find("node is already destroyed."), std::string::npos);

    for (const char* name : {"scene.drux", "scene.rvs"})
    {
        ASSERT_EQ(run("scene = zizuza.project.getSceneGraph()"), "");
        EXPECT_EQ(run("print(zizuza.project.load('" + pathOf(name) + "'), zizuza.project.getCurrentProject(), "
                      "zizuza.project.loadedFromPackage())"),
                  "true " + pathOf(name) + (name == std::string("scene.drux") ? " true" : " false"));
        ApiNode* clay = ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE);
        ASSERT_NE(clay, nullptr) << name;
        EXPECT_STREQ(clay->name(), "clay");
        EXPECT_NE(run("zizuza.project.select(scene)").find("graph is already destroyed."), std::string::npos);
    }
}

// A refused load leaves the project as it was, without raising.
TEST_F(LuaProjectModuleTest, ALoadThatCannotOpenItsFileReturnsFalse)
{
    saveScenes();
    ASSERT_EQ(run("scene = zizuza.project.getSceneGraph()"), "");
    for (const std::string& path : {pathOf("missing.rvs"), std::string("scene.rvs"), std::string("")})
    {
        EXPECT_EQ(run("print(zizuza.project.load('" + path + "'))"), "false") << path;
        EXPECT_EQ(run("print(handle(zizuza.project.getSceneGraph()) == handle(scene))"), "true") << path;
        EXPECT_EQ(run("zizuza.project.select(scene) zizuza.project.clearSelection()"), "") << path;
    }
    EXPECT_EQ(std::string(ApiProjectManager::getCurrentProject()), pathOf("scene.rvs"));
    EXPECT_NE(run("zizuza.project.load()").find("bad argument #1 to 'load'"), std::string::npos);
}

TEST_F(LuaProjectModuleTest, SelectionNotifiesOnlyOnChange)
{
    ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
    testNodesOfProjectTest = {ApiNode::create(NT_MAT_DIFFUSE, *root, true), ApiNode::create(NT_MAT_DIFFUSE, *root, true)};
    CountingSelectionObserver observer;
    ChangeManager::instance()->addSelectionObserver(&observer);
    const std::vector<std::pair<std::string, int>> steps = {
        {"zizuza.project.select(testNode(2))", 1},
        {"zizuza.project.select(testNode(2))", 0},
        {"zizuza.project.deselect(testNode(1))", 0},
        {"zizuza.project.select(testNode(1))", 1},
        {"zizuza.project.deselect(testNode(2))", 1},
        {"zizuza.project.select(zizuza.project.getSceneGraph())", 1},
        {"zizuza.project.clearSelection()", 1},
        {"zizuza.project.clearSelection()", 0},
    };
    for (const auto& [code, notifications] : steps)
    {
        observer.notifications = 0;
        EXPECT_EQ(run(code), "") << code;
        EXPECT_EQ(observer.notifications, notifications) << code;
        if (code == "zizuza.project.deselect(testNode(2))")
            EXPECT_EQ(run("local s = zizuza.project.getSelection() print(#s, handle(s[1]))"),
                      "1 " + pointerText(testNodesOfProjectTest[0]));
    }
    EXPECT_EQ(run("print(#zizuza.project.getSelection())"), "0");
    EXPECT_EQ(run("zizuza.project.select(testNode(1)) zizuza.project.select(testNode(2)) "
                  "local s = zizuza.project.getSelection() print(#s, handle(s[1]), handle(s[2]))"),
              "2 " + pointerText(testNodesOfProjectTest[0]) + " " + pointerText(testNodesOfProjectTest[1]));
    for (const char* code : {"zizuza.project.select(nil)", "zizuza.project.deselect({})"})
        EXPECT_NE(run(code).find("zizuza.nodegraph or zizuza.node expected."), std::string::npos) << code;
    ChangeManager::instance()->removeSelectionObserver(&observer);
}

TEST_F(LuaProjectModuleTest, AScriptedGraphsScriptCannotReplaceTheProjectHoldingIt)
{
    saveScenes();
    ApiNode* clay = ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE);
    luaTest::RecordingListener recorder;
    LuaScript graphScript("", LuaApiContext::GRAPH, "", &recorder);
    for (const std::string& call : {std::string("zizuza.project.reset()"), "zizuza.project.load('" + pathOf("scene.rvs") + "')"})
    {
        std::string errorText;
        int32_t line = 0;
        EXPECT_FALSE(graphScript.runChunk("=g", call, errorText, line)) << call;
        EXPECT_NE(errorText.find("is not available in scene scripts"), std::string::npos) << errorText;
        EXPECT_EQ(ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE), clay) << call;
    }
}

} // namespace luaProjectModuleTest
