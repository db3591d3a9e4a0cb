/*
 * Tests the out-of-core page from three sides: what its toggle and boxes show and store, how byte
 * figures become segment widths, and which colours reach the screen. The width cases call
 * segmentsFor without building a panel, and the drawing test replaces the machine's figures
 * through setFigureSource, so neither depends on the RAM of the machine running them. The expected
 * stored values are read straight from the preferences.
 */
#include "ui/preferences/OutOfCorePreferencesPanel.h"

#include <gtest/gtest.h>

#include "base/SystemInfo.h"
#include "nodes/ApplicationSettings.h"
#include "ui/preferences/PreferencesTestSupport.h"

namespace outOfCorePanelTest
{
using Figures = OutOfCorePreferencesPanel::MemoryFigures;
constexpr std::uint64_t gigabyte = 1ull << 30;

class OutOfCorePanelTest : public preferencesTest::LocalPreferencesTest
{
};

TEST_F(OutOfCorePanelTest, DefaultsShowAndStoreBackUnchanged)
{
    if (getMemoryInfo().physicalBytes < 4 * gigabyte)
        GTEST_SKIP() << "the default limit is above this machine's memory";
    OutOfCorePreferencesPanel panel(local);
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 540, 426));
    EXPECT_EQ(panel.ramLimitBox().getValue(), 4);
    EXPECT_EQ(panel.headroomLimitBox().getValue(), 300);
    EXPECT_FALSE(panel.enableToggle().getToggleState());
    EXPECT_FALSE(panel.ramLimitBox().isEnabled());
    EXPECT_FALSE(panel.headroomLimitBox().isEnabled());
    EXPECT_EQ(panel.chartLimit(), 0u) << "no hatch while the toggle is off";
    panel.storeSettings();
    // The boxes count in GB and MB while the attributes hold bytes: 4 * 2^30 = 4294967296 and 300
    // * 2^20 = 314572800. A float holds both exactly, so plain equality works.
    EXPECT_EQ(stored(A_OUT_OF_CORE_RAM_LIMIT).getFloat(), 4294967296.0f);
    EXPECT_EQ(stored(A_OUT_OF_CORE_GPU_HEADROOM).getFloat(), 314572800.0f);

    // triggerClick only posts the click; the boxes follow the toggle once the message queue has
    // run.
    panel.enableToggle().triggerClick();
    guiTest::handlePostedMessages();
    EXPECT_TRUE(panel.ramLimitBox().isEnabled());
    EXPECT_TRUE(panel.headroomLimitBox().isEnabled());
    EXPECT_EQ(panel.chartLimit(), 4 * gigabyte) << "the chart follows the toggle before anything is stored";
    EXPECT_FALSE(stored(A_OUT_OF_CORE_ENABLED).getBool());
}

TEST_F(OutOfCorePanelTest, SegmentsAreCutToTheRoomTheEarlierOnesLeft)
{
    struct Case
    {
        const char* what;
        Figures figures;
        std::uint64_t limit;
        float own, outOfCore, others, freeLimit;
    };
    const float bar = 492;
    // With a total of 100, one unit is 4.92 px. In the first row own is resident less out-of-core
    // (20 - 10), others is used less resident (60 - 20), and the free part is the limit less
    // out-of-core (30 - 10). In the overfull row the limit leaves 160, but own and out-of-core
    // take 70, so only 30 units (147.6 px) remain.
    const Case cases[] = {
        {"fits", {100, 60, 20, 10}, 30, 49.2f, 49.2f, 196.8f, 98.4f},
        {"limit below the use", {100, 60, 20, 10}, 5, 49.2f, 49.2f, 196.8f, 0},
        {"resident below the use", {100, 60, 5, 10}, 0, 0, 49.2f, 246, 0},
        {"overfull", {100, 100, 70, 40}, 200, 147.6f, 196.8f, 147.6f, 147.6f},
        {"more used than there is", {100, 300, 400, 0}, 0, 492, 0, 0, 0},
        {"no total", {0, 50, 20, 10}, 30, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto s = OutOfCorePreferencesPanel::segmentsFor(c.figures, c.limit, bar);
        EXPECT_NEAR(s.own, c.own, 0.01) << c.what;
        EXPECT_NEAR(s.outOfCore, c.outOfCore, 0.01) << c.what;
        EXPECT_NEAR(s.others, c.others, 0.01) << c.what;
        EXPECT_NEAR(s.freeLimit, c.freeLimit, 0.01) << c.what;
        EXPECT_LE(s.own + s.outOfCore + s.others, bar + 0.01f) << c.what;
        // The free part is summed without others because the two may overlap: in the overfull row
        // both claim the last 147.6 px.
        EXPECT_LE(s.own + s.outOfCore + s.freeLimit, bar + 0.01f) << c.what;
    }
}

// Injected figures on the screen: the segments' colours where the chart puts them, and nothing
// drawn at all for a machine whose memory size is unknown.
TEST_F(OutOfCorePanelTest, TheChartDrawsTheInjectedFigures)
{
    stored(A_OUT_OF_CORE_ENABLED).setBool(true);
    stored(A_OUT_OF_CORE_RAM_LIMIT).setFloat(float(3 * gigabyte));
    OutOfCorePreferencesPanel panel(local);
    panel.setFigureSource([] { return Figures{16 * gigabyte, 8 * gigabyte, 4 * gigabyte, 2 * gigabyte}; });
    guiTest::TestWindow window(panel, 540, 426);
    // Bar from x 24, 492 wide, at y 298: own 2 GB (61.5 px), out-of-core 2 GB, others 4 GB at the
    // right, the free limit 1 GB hatched after the out-of-core part.
    const juce::Image shot = panel.createComponentSnapshot(panel.getLocalBounds());
    const int y = 330;
    // At 30.75 px per GB own ends at x 85.5, out-of-core at 147 and the free part at 177.75, while
    // others begins at 393.
    EXPECT_EQ(shot.getPixelAt(50, y), juce::Colour(0xff505090));
    EXPECT_EQ(shot.getPixelAt(110, y), juce::Colour(0xff905050));
    EXPECT_EQ(shot.getPixelAt(500, y), juce::Colour(0xff908150));
    bool hatched = false;
    // A hatch has gaps, so one stroke pixel within the free part is enough.
    for (int x = 150; x < 175; ++x)
        hatched = hatched || shot.getPixelAt(x, y) == juce::Colour(0xff7e5090);
    EXPECT_TRUE(hatched);

    panel.setFigureSource([] { return Figures{0, 8 * gigabyte, 4 * gigabyte, 2 * gigabyte}; });
    const juce::Image empty = panel.createComponentSnapshot(panel.getLocalBounds());
    EXPECT_NE(empty.getPixelAt(50, y), juce::Colour(0xff505090));
    panel.loadSettings();
    EXPECT_GT(panel.ramLimitBox().getMaximum(), 0) << "an unknown memory size keeps the stored limit reachable";
    EXPECT_EQ(panel.ramLimitBox().getValue(), 3);
}
} // namespace outOfCorePanelTest
