#include "ui/preferences/CudaDeviceManagerComponent.h"

#include <gtest/gtest.h>

#include "cuda/CudaRenderDevice.h"
#include "cuda/standin/DriverControl.h"
#include "nodes/ApplicationSettings.h"
#include "render/RenderEngine.h"
#include "ui/preferences/PreferencesTestSupport.h"

namespace cudaDeviceManagerTest
{
// The engine made again over stand-in devices of the given compute models (major 6 has no
// render kernels) and driver version.
class DevicesPageTest : public guiTest::GuiAppTest
{
protected:
    void useDevices(const std::vector<std::pair<int, int>>& models, int driverVersion = 7000)
    {
        RenderEngine::destroyInstance();
        cudaStandIn::reset();
        std::vector<cudaStandIn::DeviceConfig> devices;
        for (size_t i = 0; i < models.size(); ++i)
        {
            cudaStandIn::DeviceConfig device = cudaStandIn::defaultDevice(CUdevice(i));
            // Only the first device has a fixed name, which the row test compares in full.
            device.name = i == 0 ? "GeForce GTX 980" : "Device " + std::to_string(i);
            device.computeMajor = models[i].first;
            device.computeMinor = models[i].second;
            devices.push_back(device);
        }
        cudaStandIn::setDevices(devices);
        cudaStandIn::setDriverVersion(driverVersion);
        forgetRenderDeviceHandles();
        ASSERT_NE(RenderEngine::instance(), nullptr);
    }

    void TearDown() override
    {
        RenderEngine::destroyInstance();
        cudaStandIn::reset();
        forgetRenderDeviceHandles();
        guiTest::GuiAppTest::TearDown();
    }

    // Requires an existing engine, so call useDevices first.
    static RenderEngine& engine() { return *RenderEngine::instance(); }

    // A click into the cell of the table, as the table hands it on.
    static void clickCell(CudaDeviceManagerComponent& page, int row, int column)
    {
        // The position is left at zero because cellClicked ignores the event and goes by row and
        // column alone.
        const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &page,
                                     &page, juce::Time(), {}, juce::Time(), 1, false);
        page.cellClicked(row, column, click);
    }
};

TEST_F(DevicesPageTest, RowsNameTheDevicesAndTheSelectedOneIsDescribed)
{
    useDevices({{5, 2}, {6, 0}, {5, 2}});
    CudaDeviceManagerComponent page(localPreferencesNode());
    ASSERT_EQ(page.deviceRows().size(), 3u);
    EXPECT_EQ(page.deviceRows()[0].name, "1: GeForce GTX 980 (compute model 5.2)");
    EXPECT_TRUE(page.deviceRows()[0].supported);
    EXPECT_FALSE(page.deviceRows()[1].supported);
    EXPECT_EQ(page.deviceTable().getSelectedRow(), 0);
    EXPECT_TRUE(page.valueOf("Cores")->isVisible());
    EXPECT_NE(page.valueOf("Cores")->getText(), "?");
    EXPECT_TRUE(page.valueOf("Memory size")->getText().endsWith(" MB"));
    EXPECT_FALSE(page.driverWarning().isVisible());
    EXPECT_EQ(page.driverVersion().getText(), "7.00");

    // Selecting in the table notifies the page at once, so the label can be checked without
    // running the message loop.
    page.deviceTable().selectRow(1);
    EXPECT_EQ(page.valueOf("Cores")->getText(), "?") << "no core count for compute model 6";
}

// Version 0 stands for a driver that reports nothing, and 6050 is 6.05, just an older one. The
// page lives inside the loop body, so it is gone before the next round replaces the engine.
TEST_F(DevicesPageTest, AnOldOrSilentDriverShowsTheWarningInPlaceOfTheTable)
{
    for (int version : {0, 6050})
    {
        useDevices({{5, 2}}, version);
        CudaDeviceManagerComponent page(localPreferencesNode());
        EXPECT_TRUE(page.driverWarning().isVisible()) << version;
        EXPECT_FALSE(page.deviceTable().isVisible()) << version;
        EXPECT_TRUE(page.driverWarning().getText().contains("at least of version 7.00.")) << version;
    }
}

TEST_F(DevicesPageTest, TicksReachTheEngineOnlyWhenStored)
{
    useDevices({{5, 2}, {5, 2}, {6, 0}});
    // Gives a known start, so that the single clicks below have a definite result whatever the
    // engine activates by itself.
    engine().setActiveDevices({0});
    {
        CudaDeviceManagerComponent page(localPreferencesNode());
        // Column 2 is the page's active column; the enum that names it is local to the page's
        // source file.
        clickCell(page, 1, 2);
    }
    EXPECT_TRUE(engine().isDeviceActive(0));
    EXPECT_FALSE(engine().isDeviceActive(1)) << "cancelled: the engine keeps its devices";

    // A new page reads the engine again and starts with only device 0 ticked. After the clicks the
    // list handed over is {1}.
    CudaDeviceManagerComponent page(localPreferencesNode());
    clickCell(page, 0, 2); // off
    clickCell(page, 1, 2); // on
    clickCell(page, 2, 2); // unsupported: no tick
    page.applyDeviceSettings();
    EXPECT_FALSE(engine().isDeviceActive(0));
    EXPECT_TRUE(engine().isDeviceActive(1));
    EXPECT_FALSE(engine().isDeviceActive(2));
}

TEST_F(DevicesPageTest, AllUnsupportedSelectsRowZeroWithoutTickBoxes)
{
    useDevices({{6, 0}, {6, 1}});
    CudaDeviceManagerComponent page(localPreferencesNode());
    guiTest::TestWindow window(page, 540, 570);
    EXPECT_EQ(page.deviceTable().getSelectedRow(), 0);
    const juce::Image shot = page.createComponentSnapshot(page.getLocalBounds());
    // The tick box area of the second row (column 2 starts at the table's width - 170 + 24).
    const int tickX = 24 + (540 - 48 - 170) + 6 + 8;
    // The table's top plus one and a half rows. The second row is used because the first is
    // selected and has a painted background.
    const int rowY = 84 + page.deviceTable().getRowHeight() + page.deviceTable().getRowHeight() / 2;
    // The comparison point, 40 pixels to the right, is still inside the 60-pixel column but clear
    // of the box area.
    const juce::Colour background = shot.getPixelAt(tickX + 40, rowY);
    EXPECT_EQ(shot.getPixelAt(tickX, rowY), background) << "no tick box for an unsupported device";
}

TEST_F(DevicesPageTest, TheMemoryBarNeverOverflows)
{
    // The shares add up to 1250 of a total of 1000. The first two take 60 and 30 pixels, and the
    // third wants 20 but only 10 are left.
    const std::uint64_t overfull[5] = {600, 300, 200, 100, 50};
    const auto s = CudaDeviceManagerComponent::barSegments(overfull, 400, 1000, 100);
    float sum = s.unavailable;
    for (float segment : s.categories)
        sum += segment;
    EXPECT_NEAR(sum, 100, 1e-3);
    EXPECT_NEAR(s.categories[0], 60, 1e-3);
    EXPECT_NEAR(s.categories[1], 30, 1e-3);
    EXPECT_NEAR(s.categories[2], 10, 1e-3) << "cut to the room left";
    // Compared exactly: the third segment took all the remaining room, so what is left is
    // precisely 0.
    EXPECT_EQ(s.categories[3], 0);
    EXPECT_EQ(s.unavailable, 0);
    const auto none = CudaDeviceManagerComponent::barSegments(overfull, 400, 0, 100);
    EXPECT_EQ(none.categories[0], 0) << "a total of 0 draws nothing";
}
} // namespace cudaDeviceManagerTest
