/*
 * Checks the region's mouse handling and texts on plain structs, and the composition of live image
 * rows on small hand-made pixel buffers. No render runs: the expected bytes follow from the few
 * input pixels and the composition settings.
 */
#include <gtest/gtest.h>

#include "live/LiveImage.h"
#include "live/cRegion.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// The event is taken by value and returned, so its button state carries over. Feeding the result
// back in makes the second call a held button instead of a new press.
MouseEvent leftAt(MouseEvent e, double x, double y)
{
    e.process(HostInput::event(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, 0, 0, 1, 0), Point2(x, y));
    return e;
}

TEST(RegionTest, ADragToTheUpperLeftSpansANegativeRectangleFromThePress)
{
    cRegion r;
    MouseEvent e = leftAt(MouseEvent(), 300, 200);
    EXPECT_EQ(r.ProcessMouseOnBox(e, 1, 0, 0), 1);
    e = leftAt(e, 100, 50);
    EXPECT_EQ(r.ProcessMouseOnBox(e, 1, 0, 0), 0);
    EXPECT_EQ(r.x, 300);
    EXPECT_EQ(r.y, 200);
    EXPECT_EQ(r.width, -200);
    EXPECT_EQ(r.height, -150);
    EXPECT_EQ(r.editing, 1);
    // While editing the label names the normalised corner and the absolute size.
    EXPECT_EQ(r.label(0, 0), String("Region:(100, 50) size:(200, 150) "));
    e.up();
    r.ProcessMouseOnBox(e, 1, 0, 0);
    EXPECT_EQ(r.editing, 0);
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(r.label(0, 0), String());
    // The pointer finds the region however it was dragged.
    EXPECT_TRUE(r.mouseOverFuncBox(200, 100, 0));
    // The normalised box spans 100 to 300 and 50 to 200. A margin of 2 moves the left edge to 98,
    // which still counts as inside, while 97 does not.
    EXPECT_TRUE(r.mouseOverFuncBox(98, 48, 2));
    EXPECT_FALSE(r.mouseOverFuncBox(97, 100, 2));
}

TEST(RegionTest, SamplesTextScalesByTheRegionsShareAndSkipsAnEmptyRegion)
{
    cRegion quarter;
    quarter.width = 500;
    quarter.height = 250;
    // 1000 × 500 over 500 × 250 is 4, so 10 becomes 40 and 250 becomes 1000.
    EXPECT_EQ(regionSamplesText(quarter, 1000, 500, 10, 250), String("spp/maxspp:40 / 1000"));
    quarter.width = -500;
    EXPECT_EQ(regionSamplesText(quarter, 1000, 500, 10, 250), String("spp/maxspp:40 / 1000")) << "a region dragged leftwards";
    cRegion flat;
    flat.width = 400;
    EXPECT_EQ(regionSamplesText(flat, 1000, 500, 10, 250), String()) << "no area, no samples text";
}

class LiveImageTest : public PluginTest
{
};

TEST_F(LiveImageTest, TransparentPixelsShowTheCheckerboardOrTheBackground)
{
    EXPECT_EQ(checkerGrey(0, 0), 140);
    EXPECT_EQ(checkerGrey(12, 0), 159);
    EXPECT_EQ(checkerGrey(12, 12), 140);
    // Two RGBA pixels of the same colour, the first fully transparent and the second opaque.
    const uint8_t engine[8] = {200, 100, 50, 0, 200, 100, 50, 255};
    uint8_t out[8] = {};
    LiveComposition c;
    c.checker = true;
    composeLiveRow(engine, 2, 13, c, out);
    EXPECT_EQ(out[0], 159) << "a transparent pixel on an odd cell";
    EXPECT_EQ(out[4], 200) << "an opaque pixel keeps its colour";

    // A background of 1 × 2 pixels under a two-pixel row: the second column lies outside it.
    AutoAlloc<BaseBitmap> background;
    ASSERT_EQ(background->Init(1, 2, 24), IMAGERESULT_OK);
    background->SetPixel(0, 1, 10, 20, 30);
    LiveComposition b;
    b.background = background;
    // The picture starts at row 1 of the view, so view row 2 reads background row 1, the one row
    // that was given a colour.
    b.pictureOffset = 1;
    composeLiveRow(engine, 2, 2, b, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[4], 200);
    // Rows above the picture (the letterbox) and below it keep the engine pixel.
    composeLiveRow(engine, 2, 0, b, out);
    EXPECT_EQ(out[0], 200);
    // Row 3 less the offset is 2, just past the two background rows.
    composeLiveRow(engine, 2, 3, b, out);
    EXPECT_EQ(out[0], 200);
}

TEST_F(LiveImageTest, TheForegroundBlendsByItsAlphaAndTheAlphaViewShowsTheEngineAlpha)
{
    AutoAlloc<BaseBitmap> foreground;
    ASSERT_EQ(foreground->Init(1, 1, 32), IMAGERESULT_OK);
    foreground->SetPixel(0, 0, 0, 0, 255);
    BaseBitmap* alpha = foreground->AddChannel(true, true);
    ASSERT_NE(alpha, nullptr);
    // Alpha 0 hides the blue pixel at first; the second pass raises it to 255 and the blue
    // replaces the render, with an opaque result.
    foreground->SetAlphaPixel(alpha, 0, 0, 0);
    const uint8_t engine[4] = {200, 100, 50, 128};
    uint8_t out[4] = {};
    LiveComposition c;
    c.foreground = foreground;
    c.foregroundAlpha = alpha;
    composeLiveRow(engine, 1, 0, c, out);
    EXPECT_EQ(out[0], 200) << "a clear foreground pixel shows the render";
    EXPECT_EQ(out[3], 128);
    foreground->SetAlphaPixel(alpha, 0, 0, 255);
    composeLiveRow(engine, 1, 0, c, out);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 255);
    // The foreground is still opaque here, yet the alpha view shows the engine's 128 instead of
    // the blended colour.
    c.showAlpha = true;
    composeLiveRow(engine, 1, 0, c, out);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[3], 128);
}

} // namespace plugintest
