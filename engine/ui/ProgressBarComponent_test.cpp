/*
 * Paints a progress bar into an in-memory image and reads single pixels back to check the outline,
 * the fill and the stripes. Each test makes its own bar, so mode, percentage and phase start from
 * their defaults. The busy test also lets the message loop run, because the stripes move on a
 * timer, and it uses the phase to work out where a stripe must be by then.
 */
#include "ui/ProgressBarComponent.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "base/TestPatience.h"

namespace progressBarComponentTest
{

class ProgressBarComponentTest : public appTest::StartedAppTest
{
protected:
    static juce::Image paintBar(ProgressBarComponent& bar)
    {
        // The image starts out cleared to transparent, so a pixel the bar leaves alone cannot
        // equal the opaque drawing colour.
        juce::Image image(juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
        juce::Graphics g(image);
        bar.paint(g);
        return image;
    }

    static bool drawn(const juce::Image& image, int x, int y)
    {
        // The match is exact: a pixel that a slanted edge covers in part counts as not drawn, so
        // samples belong well inside a stripe or a gap.
        return image.getPixelAt(x, y).getARGB() == ProgressBarComponent::drawingColour;
    }
};

TEST_F(ProgressBarComponentTest, PercentIsClampedAndOnlyTakenInPercentageMode)
{
    ProgressBarComponent bar;
    EXPECT_EQ(bar.getMode(), ProgressBarComponent::percentageMode);
    EXPECT_EQ(bar.getPercent(), 0);
    const struct
    {
        int given;
        int kept;
    } cases[] = {{42, 42}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
    for (const auto& entry : cases)
    {
        bar.setPercent(entry.given);
        EXPECT_EQ(bar.getPercent(), entry.kept) << entry.given;
    }
    bar.setPercent(30);
    bar.setMode(ProgressBarComponent::busyMode);
    bar.setPercent(80);
    EXPECT_EQ(bar.getPercent(), 30) << "busy mode ignores the percentage";
}

TEST_F(ProgressBarComponentTest, PercentageModeFillsInsideTheOutline)
{
    ProgressBarComponent bar;
    // Two pixels on each side leave 100 for the fill, so one percent is one pixel: 50 percent
    // covers x = 2 to 51.
    bar.setSize(104, 12);
    bar.setPercent(50);
    juce::Image image = paintBar(bar);
    EXPECT_TRUE(drawn(image, 0, 0) && drawn(image, 103, 11)) << "outline";
    EXPECT_FALSE(drawn(image, 1, 6)) << "one pixel of space inside the outline";
    EXPECT_TRUE(drawn(image, 2, 2) && drawn(image, 51, 9)) << "50 percent of 100 pixels, from x = 2";
    EXPECT_FALSE(drawn(image, 52, 6));
    EXPECT_FALSE(drawn(image, 30, 10)) << "height H - 4";

    for (const int full : {150, 100})
    {
        bar.setPercent(full);
        image = paintBar(bar);
        EXPECT_TRUE(drawn(image, 101, 6)) << full;
        EXPECT_FALSE(drawn(image, 102, 6)) << full;
    }
    bar.setPercent(-5);
    image = paintBar(bar);
    EXPECT_FALSE(drawn(image, 2, 6)) << "an empty bar";

    bar.setMode(7);
    image = paintBar(bar);
    EXPECT_FALSE(drawn(image, 0, 0)) << "an unknown mode draws nothing";
}

TEST_F(ProgressBarComponentTest, BusyStripesAreClippedAndMoveRightOnePixelPerTick)
{
    ProgressBarComponent bar;
    bar.setSize(104, 12);
    bar.setMode(ProgressBarComponent::busyMode);
    ASSERT_EQ(bar.getPhase(), 0);
    juce::Image image = paintBar(bar);
    // Halfway up, the stripe that starts at x0 = 20 covers x0 + 5 to x0 + 15; the next starts
    // 20 pixels on.
    EXPECT_TRUE(drawn(image, 30, 6));
    // The gap between the stripes runs from 35 to 45 here.
    EXPECT_FALSE(drawn(image, 38, 6));
    EXPECT_TRUE(drawn(image, 50, 6));
    EXPECT_FALSE(drawn(image, 30, 1)) << "clipped inside the outline";
    EXPECT_TRUE(drawn(image, 30, 0)) << "the outline itself";

    testPatience::pumpUntil([&] { return bar.getPhase() != 0; });
    // Read once, after the pumping: no message is dispatched between this and the painting, so the
    // picture belongs to this phase.
    const int phase = bar.getPhase();
    ASSERT_GT(phase, 0) << "the timer animates the busy mode";
    image = paintBar(bar);
    EXPECT_TRUE(drawn(image, 30 + phase, 6));
    EXPECT_FALSE(drawn(image, 38 + phase, 6));
    EXPECT_TRUE(drawn(image, 50 + phase, 6));
    bar.setMode(ProgressBarComponent::percentageMode);
    const int stopped = bar.getPhase();
    // Longer than two tick periods of 100 ms, so a timer still running would have moved the phase.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(250);
    EXPECT_EQ(bar.getPhase(), stopped) << "percentage mode stops the timer";
    bar.setPercent(10);
    EXPECT_EQ(bar.getPhase(), 0);
}

} // namespace progressBarComponentTest
