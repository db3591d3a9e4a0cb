// The render-cloud call of the live controller, with a recording browser in place of the
// user's default browser (the page goes nowhere).
#include "live/SceneFileLoad.h"

#include <gtest/gtest.h>

#include "net/RenderCloudManager.h"
#include "net/SystemBrowser.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

namespace {

struct RecordingBrowser : SystemBrowser
{
    int opened = 0;
    bool accepts = true;
    bool open(const juce::URL&) override
    {
        ++opened;
        return accepts;
    }
};

} // namespace

TEST_F(PluginEngineTest, CloudRenderLogsWhetherTheBrowserTookThePage)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    RenderCloudManager* cloud = RenderCloudManager::instance();
    ASSERT_NE(cloud, nullptr);
    auto browser = std::make_shared<RecordingBrowser>();
    cloud->setBrowser(browser);
    StartCloudRender();
    EXPECT_EQ(browser->opened, 1);
    EXPECT_TRUE(session->consoleHas("Start Cloud Render 1"));
    browser->accepts = false;
    StartCloudRender();
    EXPECT_EQ(browser->opened, 2);
    EXPECT_TRUE(session->consoleHas("Start Cloud Render 0"));
    cloud->setBrowser(nullptr);
}

} // namespace plugintest
