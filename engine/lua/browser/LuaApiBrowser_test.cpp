#include "lua/browser/LuaApiBrowser.h"

#include <gtest/gtest.h>

#include "app/ApplicationActions.h"
#include "lua/browser/LuaApiBrowserWindow.h"
#include "lua/browser/LuaApiTabComponent.h"
#include "lua/browser/NodeItemBrowser.h"
#include "nodes/NodeGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "lua/browser/LuaBrowserTestSupport.h"

namespace luaApiBrowserTest
{

class LuaApiBrowserTest : public luaBrowserTest::BrowserWindowTest
{
protected:
    static LuaApiBrowserWindow& window()
    {
        LuaApiBrowserWindow* shown = luaApiBrowserWindow();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
};

// The answer tells the script editor whether its own call brought the window up, so that it
// hides only a window it showed.
TEST_F(LuaApiBrowserTest, ShowAnswersWhetherTheWindowWasOffTheScreen)
{
    EXPECT_EQ(luaApiBrowserWindow(), nullptr);
    EXPECT_TRUE(showLuaApiBrowser(nullptr));
    LuaApiBrowserWindow* first = luaApiBrowserWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(showLuaApiBrowser(nullptr));

    hideLuaApiBrowser();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(luaApiBrowserWindow(), first);
    EXPECT_TRUE(showLuaApiBrowser(nullptr));
    EXPECT_EQ(luaApiBrowserWindow(), first) << "a hidden browser is shown again, not rebuilt";

    first->closeButtonPressed();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(showLuaApiBrowser(nullptr));

    destroyLuaApiBrowser();
    EXPECT_EQ(luaApiBrowserWindow(), nullptr);
    // Without a window both do nothing; the next show builds a new one.
    hideLuaApiBrowser();
    destroyLuaApiBrowser();
    EXPECT_TRUE(showLuaApiBrowser(nullptr));
}

// A parent centres the window when it is made; later calls leave it where it is.
TEST_F(LuaApiBrowserTest, OnlyTheFirstShowCentresOnTheParent)
{
    juce::Component parentContent;
    guiTest::TestWindow parentWindow(parentContent, 300, 200);
    juce::Component* parent = &parentContent;
    // Away from the screen's edges, which would push the large browser inwards.
    parentWindow.setTopLeftPosition(490, 400);
    guiTest::handlePostedMessages();
    showLuaApiBrowser(parent);
    const juce::Point<int> centre = parent->localAreaToGlobal(parent->getLocalBounds()).getCentre();
    EXPECT_LE(window().getBounds().getCentre().getDistanceFrom(centre), 2);

    hideLuaApiBrowser();
    window().setTopLeftPosition(20, 30);
    showLuaApiBrowser(parent);
    EXPECT_EQ(window().getPosition(), juce::Point<int>(20, 30));
}

// The application's action for a selected item reaches the browser through its registered link.
TEST_F(LuaApiBrowserTest, TheApplicationShowsAnItemsTypeInTheItemsTab)
{
    RootNodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
    Node* node = scene.createNode(NT_FLOAT, 0, "value", false, true, {0, 0});
    ASSERT_NE(node, nullptr);
    ApplicationActions::showInLuaApiBrowser(node);
    ASSERT_NE(luaApiBrowserWindow(), nullptr);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().tabs().getCurrentTabIndex(), LuaApiTabComponent::itemTab);
    const std::string nodeInfo = window().tabs().itemView().infoPane().getText().toStdString();
    EXPECT_EQ(nodeInfo.rfind("NT_FLOAT\n\n", 0), 0u) << nodeInfo;

    NodeGraph* graph = scene.createGraph(GT_STANDARD, 0, "group", false, {0, 0});
    ASSERT_NE(graph, nullptr);
    ApplicationActions::showInLuaApiBrowser(graph);
    const std::string graphInfo = window().tabs().itemView().infoPane().getText().toStdString();
    EXPECT_EQ(graphInfo.rfind("GT_STANDARD\n\n", 0), 0u) << graphInfo;

    window().tabs().showTarget(LuaApiBrowserTarget("node", "getPinCount"));
    EXPECT_EQ(window().tabs().getCurrentTabIndex(), LuaApiTabComponent::moduleTab);
    ApplicationActions::showInLuaApiBrowser(nullptr);
    EXPECT_EQ(window().tabs().getCurrentTabIndex(), LuaApiTabComponent::moduleTab);
}

// The application's stop takes the window down with the toolkit, so a new start gets a new one.
TEST_F(LuaApiBrowserTest, TheApplicationsStopDestroysTheBrowser)
{
    showLuaApiBrowser(nullptr);
    stopApplication();
    EXPECT_EQ(luaApiBrowserWindow(), nullptr);
    ASSERT_TRUE(startApplication()) << errorText;
    EXPECT_TRUE(showLuaApiBrowser(nullptr));
}

} // namespace luaApiBrowserTest
