// The live viewer as the host brings it back from the saved layout at its start.
#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "live/RenderDialog.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

using namespace Zizuza;

class LayoutRestoreTest : public PluginEngineTest
{
protected:
    // The layout's sub-id of the live viewer.
    static constexpr Int32 kLiveViewerLayout = 11999;

    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        SetActiveDocument(session->openScene("box-room"));
    }
    void TearDown() override { closeRenderDialog(); }
};

// The viewer comes back open, marked as restored, the render interactive. When the engine's
// interface is not ready (as a failed start at the plug-in's registration leaves it), the
// restore brings it up first: the defaults made anew, their render target the engine's.
TEST_F(LayoutRestoreTest, TheViewerComesBackAndBringsTheEngineInterfaceUpFirst)
{
    for (const bool interfaceWasReady : {true, false})
    {
        SCOPED_TRACE(interfaceWasReady ? "interface ready" : "interface not ready");
        closeRenderDialog();
        zizuzaLive* live = RVLLIVE;
        ASSERT_NE(live, nullptr);
        live->setInteractive(0);
        ApiNode* targetBefore = live->renderTarget;
        if (!interfaceWasReady)
            live->interfaceReady.store(0);

        ASSERT_TRUE(session->restoreLayout(ID_ZIZUZA_LIVE, kLiveViewerLayout));
        EXPECT_EQ(live->interfaceReady.load(), 1);
        ASSERT_NE(renderDlg, nullptr);
        EXPECT_TRUE(renderDlg->IsOpen());
        EXPECT_TRUE(renderDlg->restoredFromLayout);
        EXPECT_EQ(live->interactive.load(), 1);
        if (interfaceWasReady)
            EXPECT_EQ(live->renderTarget, targetBefore) << "nothing made anew";
        else
        {
            EXPECT_NE(live->renderTarget, targetBefore) << "a new render target";
            ASSERT_NE(live->renderTarget, nullptr);
            EXPECT_EQ(ApiRenderEngine::getRenderTargetNode(), live->renderTarget);
            ASSERT_NE(matManager, nullptr);
            EXPECT_NE(matManager->defaultMaterial, nullptr);
        }
    }
    EXPECT_FALSE(session->restoreLayout(ID_ZIZUZA_LIVE + 100000, kLiveViewerLayout)) << "no such command";
}

} // namespace plugintest
