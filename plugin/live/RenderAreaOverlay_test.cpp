#include <gtest/gtest.h>

#include "core/FileHelpers.h"
#include "core/MyPrefs.h"
#include "cuda/standin/DriverControl.h"
#include "export/updatemanager.h"
#include "live/RenderArea.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

TEST(OverlayTextTest, ScaleTimesDeviceNamesAndFailureHints)
{
    EXPECT_DOUBLE_EQ(overlayScale(600, 400), 2.0) << "600 pixels scale as 800";
    EXPECT_DOUBLE_EQ(overlayScale(1600, 400), 3.0) << "1600 pixels scale as 1200";
    EXPECT_DOUBLE_EQ(overlayScale(1000, 400), 2.5);
    EXPECT_EQ(time2str(1000), String("1000ms."));
    EXPECT_EQ(time2str(1500), String("1.5sec"));
    EXPECT_EQ(deviceBarName("GeForce GTX 980", false, 52), String("GTX 980[5.2]"));
    EXPECT_EQ(deviceBarName("Zizuza CPU Device", true, 35), String("Zizuza CPU Device[P][3.5]"));
    EXPECT_EQ(failureHint(17000000, 32000).GetStdString(), "") << "at the limits no hint";
    EXPECT_EQ(failureHint(18000000, 0).GetStdString(), " triangle count:18m can be high. Try to decrease polygon counts.");
    EXPECT_EQ(failureHint(18000000, 32001).GetStdString(), " nodes count:32k is exceeding the limits. Use less movable meshes.")
        << "the node count wins";
}

// The engine on two devices named as a user's cards are, in a process of its own; no render
// runs, so the statistics read as before a render.
class OverlayTest : public PluginEngineTest
{
protected:
    void startOnTwoDevices()
    {
        std::vector<cudaStandIn::DeviceConfig> devices;
        for (int i = 0; i < 2; ++i)
        {
            cudaStandIn::DeviceConfig d = cudaStandIn::defaultDevice(CUdevice(i));
            d.name = i == 0 ? "GeForce GTX 980" : "Zizuza CPU Device";
            d.computeMajor = 5, d.computeMinor = 2;
            d.totalMemory = 4ull << 30;
            devices.push_back(d);
        }
        cudaStandIn::setDevices(devices);
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_EQ(Zizuza::ApiRenderEngine::getDeviceCount(), 2u);
        // The first device renders: its name is drawn light, the idle one's dark.
        Zizuza::ApiRenderEngine::setRenderDeviceActivity(0, true);
        ASSERT_NE(session->openScene("empty"), nullptr);
        RVLLIVE->setDocument(GetActiveDocument(), nullptr);
    }
};

TEST_F(OverlayTest, EachInfoLevelAddsItsBars)
{
    inFreshProcess([&] {
        startOnTwoDevices();
        BaseBitmap* bar = loadResourceImage("info-bar-line.png");
        BaseBitmap* gpuBar = loadResourceImage("info-bar-gpu.png");
        BaseBitmap* memoryBar = loadResourceImage("info-bar-memory.png");
        ASSERT_NE(bar, nullptr);
        cRenderArea area;
        area.overlay = OverlayImages {bar, gpuBar, memoryBar};
        area.HostPlace(HostRect {0, 0, 600, 300});
        Int32 previousTop = 300;
        for (Int32 level : {1, 2, 3})
        {
            rvlPrefs->infoMode = level;
            const Filename png = session->root() + Filename("overlay-" + std::to_string(level) + ".png");
            ASSERT_TRUE(area.HostSavePng(png));
            EXPECT_TRUE(matchesGolden(png, "live-overlay-" + std::to_string(level) + ".png"));
            EXPECT_LT(area.stackTop, previousTop) << "level " << level << " stacks more bars";
            previousTop = area.stackTop;
        }
        // 600 pixels draw the 800-pixel bar at its own size, at the bottom edge.
        EXPECT_EQ(area.infoBarTop, 300 - bar->GetBh());
        BaseBitmap::Free(bar);
        BaseBitmap::Free(gpuBar);
        BaseBitmap::Free(memoryBar);
    });
}

// The status line over the image tells the update's kinds, the meshes the send thread built
// in its last pass and the motion samples the controller holds.
TEST_F(PluginEngineTest, TheOverlayStatusLineCountsMeshesAndMotionSamples)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    zizuzaLive* live = RVLLIVE;
    ASSERT_NE(sendThread, nullptr);
    live->exportStage.store(EXPORTSTATUS_UPDATE_DONE);
    live->lastUpdateFlags.store(UPDATEFLAG_CAMERA | UPDATEFLAG_MATERIALS);
    sendThread->objectPass.updatedMeshCount = 3;
    live->motionProcessor.addMoHolder(nullptr);
    live->motionProcessor.addMoHolder(nullptr);
    const std::string text = cRenderArea::statusLineText().GetStdString();
    EXPECT_NE(text.find(" Update[CM]:"), std::string::npos) << text;
    EXPECT_NE(text.find(" Mesh:3"), std::string::npos) << text;
    EXPECT_NE(text.find(" Mot:2"), std::string::npos) << text;
    EXPECT_LT(text.find(" Mesh:3"), text.find(" Nodes:")) << "in the order of the line";

    // Before the geometry stage no mesh count; without samples no motion count.
    live->exportStage.store(EXPORTSTATUS_MATERIALS);
    live->motionProcessor.free();
    const std::string early = cRenderArea::statusLineText().GetStdString();
    EXPECT_EQ(early.find(" Mesh:"), std::string::npos) << early;
    EXPECT_EQ(early.find(" Mot:"), std::string::npos) << early;
    sendThread->objectPass.updatedMeshCount = 0;
}

} // namespace plugintest
