/*
 * Checks the pass tiles first on their own and then against a real target rendering three passes.
 * The single-tile test feeds in sample figures and reads back state, colour and tooltip. The strip
 * test follows the whole path: rendering fills the tiles, a click changes the target's pass, and
 * switching passes off shrinks the strip. Tiles change through posted messages, so those checks
 * pump the message loop until the strip agrees.
 */
#include "ui/viewport/RenderPassesStatusComponent.h"

#include <gtest/gtest.h>

#include "nodes/PinIds.h"
#include "render/RenderedPassesTestSupport.h"
#include "render/RenderTarget.h"
#include "ui/AppLookAndFeel.h"
#include "ui/GuiTestSupport.h"

namespace renderPassesStatusComponentTest
{

TEST(PassStatusTile, TheStateFollowsTheSamplesAndNamesItInTheTooltip)
{
    // Components and fonts need the toolkit running, so it is created before the strip and
    // destroyed after it.
    juce::ScopedJuceInitialiser_GUI toolkit;
    RenderPassesStatusComponent strip;
    PassStatus tile(strip, RENDER_PASS_DIFFUSE_DIRECT);
    const struct
    {
        float samples, maximum;
        PassStatus::State state;
        juce::Colour colour;
        const char* tooltip;
    } cases[] = {
        {0, 8, PassStatus::notStarted, AppLookAndFeel::get().textColour, "Diffuse direct, 0/8 s/px, not started"},
        {3.7f, 8, PassStatus::inProgress, juce::Colours::orange, "Diffuse direct, 3/8 s/px, in progress"},
        {8, 8, PassStatus::finished, juce::Colour(0xff00ff00), "Diffuse direct, 8/8 s/px, finished"},
    };
    for (const auto& c : cases)
    {
        tile.setStatistics(c.samples, c.maximum);
        EXPECT_EQ(tile.state(), c.state) << c.tooltip;
        EXPECT_EQ(tile.nameColour(), c.colour) << c.tooltip;
        EXPECT_EQ(tile.getTooltip(), c.tooltip);
    }
}

// The engine's target rendering the box with three passes, followed by a strip.
class PassStripTest : public renderedPassesTest::RenderedPassesTest
{
protected:
    RenderPassesStatusComponent strip;

    void TearDown() override
    {
        // Fixture members outlive TearDown. Letting go of the target first keeps the strip from
        // being its consumer while the base class tears the rendering down.
        strip.setRenderTarget(nullptr);
        RenderedPassesTest::TearDown();
    }

    void switchPass(PinId pin, bool on)
    {
        Node* passes = renderTargetNode->pin(P_RENDER_PASSES).connectedItem();
        passes->pin(pin).writeBool(on, 2);
        ChangeManager::update();
    }

    bool stripShows(size_t tiles, RenderPassId displayed)
    {
        // Waits for both the number of tiles and the marks: the tile of the displayed pass must be
        // selected and the others must not be.
        return guiTest::pumpUntil([&] {
            if (strip.tiles().size() != tiles)
                return false;
            for (const auto& tile : strip.tiles())
                if (tile->isSelected() != (tile->passId() == displayed))
                    return false;
            return true;
        });
    }
};

TEST_F(PassStripTest, OneTilePerPassAndAClickDisplaysItsPass)
{
    RenderTarget& target = renderedTarget();
    strip.setRenderTarget(&target);
    // Following a target posts no refresh by itself; the restart is there to bring new images, and
    // with them the tiles.
    target.restart();
    ASSERT_TRUE(stripShows(3, RENDER_PASS_BEAUTY));
    // Three tiles at 30 + 2 pixels each.
    EXPECT_EQ(strip.getWidth(), 96);
    EXPECT_EQ(strip.getHeight(), 15);
    for (size_t index = 0; index < 3; ++index)
        EXPECT_EQ(strip.tiles()[index]->getBounds(), juce::Rectangle<int>(2 + 30 * int(index), 0, 30, 15));
    EXPECT_TRUE(guiTest::pumpUntil([&] { return strip.tiles()[0]->state() == PassStatus::finished; }));

    PassStatus& diffuse = *strip.tiles()[1];
    ASSERT_EQ(diffuse.passId(), RENDER_PASS_DIFFUSE_DIRECT);
    // The handler ignores the event's contents, so neutral values do.
    diffuse.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &diffuse, &diffuse, juce::Time::getCurrentTime(), {},
                                       juce::Time::getCurrentTime(), 1, false));
    // Needs no pumping: the click reaches the target within mouseDown. The marks on the tiles do
    // wait for a refresh.
    EXPECT_EQ(target.firstAsyncTonemapPass(), RENDER_PASS_DIFFUSE_DIRECT);
    EXPECT_TRUE(stripShows(3, RENDER_PASS_DIFFUSE_DIRECT));

    // The displayed pass switched off: the display falls back to the beauty pass.
    switchPass(P_RENDER_PASS_DIFFUSE_DIRECT, false);
    // The refresh finds no tile for the displayed pass and asks for pass 0, and a later one marks
    // its tile.
    EXPECT_TRUE(stripShows(2, RENDER_PASS_BEAUTY));
    EXPECT_EQ(target.firstAsyncTonemapPass(), RENDER_PASS_BEAUTY);

    // A single pass shows no strip; no target, no tiles.
    switchPass(P_RENDER_PASS_REFLECTION_DIRECT, false);
    EXPECT_TRUE(stripShows(1, RENDER_PASS_BEAUTY));
    EXPECT_EQ(strip.getHeight(), 0);
    strip.setRenderTarget(nullptr);
    // Cleared within the call, since the test runs on the message thread.
    EXPECT_TRUE(strip.tiles().empty());
}

} // namespace renderPassesStatusComponentTest
