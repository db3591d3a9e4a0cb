/*
 * Tests the viewer's regions, mouse input, status line and browser drops against a started
 * plug-in. Most tests set fields on the shared live object, call the region code or play a
 * gesture, and then read the result back from the engine, the preferences or the console. Viewer
 * rectangles are stored as origin plus size, render-settings regions as margins from each side,
 * and engine regions as inclusive corners, so many expected values differ by one pixel or are
 * counted from the opposite edge. The image-area tests use an area without a dialog, and the
 * others open the real one where layout matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrowserContent.h"
#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "live/LiveUpdates.h"
#include "live/RenderDialog.h"
#include "live/TimerMessage.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

using namespace Zizuza;

constexpr Int32 kVideoPost = 1029525;

// A snapshot taken at construction: it does not follow later changes, so a new one is made after
// each step. The hi corner is the last pixel inside the region, one less than origin plus size.
struct EngineRegionNow
{
    bool active = false;
    Vec2<uint32_t> lo {}, hi {};
    EngineRegionNow() { ApiRenderEngine::getRenderRegion(active, lo, hi); }
};

// Width and height may be negative, which stands for a drag up or to the left; the region code has
// to turn them round.
cRegion regionOf(Int32 x, Int32 y, Int32 w, Int32 h)
{
    cRegion r;
    r.x = x, r.y = y, r.width = w, r.height = h, r.initialised = 1;
    return r;
}

// The plug-in's video post on the document's render settings; a plain one where the plug-in
// registers none.
class PlainPost : public VideoPostData
{
public:
    static NodeData* Alloc() { return new PlainPost(); }
};

// The allocation is tried first, and the plain post is registered only when that returns null, so
// a registration that already exists is left alone. The post is inserted into the render data, and
// the returned pointer is for reading its container. Null means that both ways failed.
BaseVideoPost* addVideoPost(BaseDocument* doc)
{
    BaseVideoPost* vp = BaseVideoPost::Alloc(kVideoPost);
    if (vp == nullptr && RegisterVideoPostPlugin(kVideoPost, String("Zizuza Renderer"), 0, PlainPost::Alloc, String(), 0, 0))
        vp = BaseVideoPost::Alloc(kVideoPost);
    if (vp != nullptr)
        doc->GetActiveRenderData()->InsertVideoPostLast(vp);
    return vp;
}

// The plug-in started with the engine, as the host starts it; no render runs.
class LiveViewerTest : public PluginEngineTest
{
protected:
    // The init message comes before the start, and the live object is read only after both. A
    // failed assertion here ends the set-up, so the test bodies can use live and doc without
    // checking them.
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        live = RVLLIVE;
        ASSERT_EQ(live->interfaceReady.load(), 1);
        doc = session->openScene("empty");
        ASSERT_NE(doc, nullptr);
        live->setDocument(doc, nullptr);
    }
    // pickMode is a global that the colour-picking test sets to 3; left set, it would change what
    // presses do in later tests.
    void TearDown() override { pickMode = 0; }
    // The Live Viewer laid out, taking input, in region mode at the first info level.
    bool openViewerInRegionMode()
    {
        // Returns false when no dialog came up. The paint comes first because the layout gives the
        // image area its place, and gestures are aimed at it.
        if (!openRenderDialog() || renderDlg == nullptr)
            return false;
        renderDlg->HostPaint();
        live->interactive.store(1);
        live->regionsEnabled = 1;
        rvlPrefs->infoMode = 1;
        return true;
    }

    zizuzaLive* live = nullptr;
    BaseDocument* doc = nullptr;
};

TEST_F(LiveViewerTest, TheRenderSettingsRegionReachesTheEngineCrossedOrEmpty)
{
    // The values are margins: left 0.6 puts that edge at column 600, and right 0.5 puts the other
    // at 1000 - 500 = 500. The edges cross, and what is expected is a strip 32 columns wide around
    // 500, from 484 to 516. Top and bottom are not set, so the full height stays, ending on row
    // 499.
    live->width = 1000;
    live->height = 500;
    BaseContainer rd;
    rd.SetBool(1017, true);
    rd.SetFloat(1018, 0.6);
    rd.SetFloat(1020, 0.5);
    EXPECT_EQ(live->liveRegions.setRenderRegionFromRenderSettings(&rd), 1);
    EXPECT_EQ(live->regionLeft, 484);
    EXPECT_EQ(live->regionRight, 516);
    EngineRegionNow crossed;
    EXPECT_TRUE(crossed.active);
    EXPECT_EQ(crossed.lo.x, 484u);
    EXPECT_EQ(crossed.hi.x, 515u) << "the engine's region ends on its last pixel";
    EXPECT_EQ(crossed.hi.y, 499u);
    // The return value tells whether the region changed, so the same settings given again must
    // yield 0.
    EXPECT_EQ(live->liveRegions.setRenderRegionFromRenderSettings(&rd), 0) << "nothing changed";

    // No width left after clamping: the engine keeps its region.
    live->width = 0;
    EXPECT_EQ(live->liveRegions.setRenderRegionFromRenderSettings(&rd), 0);
    // The engine still holds the strip from before, so a size of zero neither clears nor moves it.
    EXPECT_EQ(EngineRegionNow().lo.x, 484u);
    live->width = 1000;
    rd.SetBool(1017, false);
    EXPECT_EQ(live->liveRegions.setRenderRegionFromRenderSettings(&rd), 1);
    EXPECT_FALSE(EngineRegionNow().active);
    EXPECT_EQ(live->liveRegions.setRenderRegionFromRenderSettings(nullptr), 0);
}

TEST_F(LiveViewerTest, ViewerRegionsAreNormalisedTrimmedAndWrittenToTheVideoPost)
{
    BaseVideoPost* vp = addVideoPost(doc);
    ASSERT_NE(vp, nullptr);
    BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
    rd->SetInt32(RDATA_XRES, 2000);
    rd->SetInt32(RDATA_YRES, 1000);
    live->width = 1000;
    live->height = 500;
    live->regionsEnabled = 1;
    // Starting at 300, 200 with size -200 by -150, the rectangle turns into columns 100 to 300 and
    // rows 50 to 200; the engine gets 299 and 199 as its last pixels.
    live->regions.Push(regionOf(300, 200, -200, -150));
    live->liveRegions.processRegions();
    EngineRegionNow dragged;
    EXPECT_TRUE(dragged.active);
    EXPECT_EQ(dragged.lo.x, 100u);
    EXPECT_EQ(dragged.lo.y, 50u);
    EXPECT_EQ(dragged.hi.x, 299u);
    EXPECT_EQ(dragged.hi.y, 199u);
    BaseContainer* post = vp->GetDataInstance();
    // The video post stores margins as fractions of the viewer: left 100/1000 = 0.1, top 50/500 =
    // 0.1, right 1 - 300/1000 = 0.7 and bottom 1 - 200/500 = 0.6. The render size of 2000 by 1000
    // has the same proportions and does not alter them.
    EXPECT_DOUBLE_EQ(post->GetFloat(1031), 0.1);
    EXPECT_DOUBLE_EQ(post->GetFloat(1032), 0.1);
    EXPECT_DOUBLE_EQ(post->GetFloat(1033), 0.7);
    EXPECT_DOUBLE_EQ(post->GetFloat(1034), 0.6);

    // A click-sized rectangle goes; a narrow but tall one stays, behind the first.
    live->regions.Push(regionOf(600, 100, 10, 10));
    // Both sides are small here, so the region is dropped; the next one has the same width of 10
    // but a height of 40, and one longer side is enough to keep it.
    live->liveRegions.processRegions();
    EXPECT_EQ(live->regions.GetCount(), 1);
    live->regions.Push(regionOf(600, 100, 10, 40));
    live->liveRegions.processRegions();
    EXPECT_EQ(live->regions.GetCount(), 2);
    EXPECT_EQ(EngineRegionNow().lo.x, 100u) << "the region nearest the front stays in the engine";

    // A viewer with no height below its letterbox leaves the video post as it was.
    post->SetFloat(1031, -1.0);
    live->safeAreaBorder = 500;
    live->liveRegions.processRegions();
    EXPECT_EQ(post->GetFloat(1031), -1.0);
    EXPECT_FALSE(std::isnan(post->GetFloat(1032)));
    live->safeAreaBorder = 0;

    live->regionsEnabled = 0;
    live->liveRegions.processRegions();
    EngineRegionNow off;
    EXPECT_FALSE(off.active);
    // Only the active flag goes off; the corners must survive it.
    EXPECT_EQ(off.lo.x, 100u) << "switched off, the corners stay";
}

TEST_F(LiveViewerTest, ARegionsSampleBudgetFollowsItsShareOfTheImage)
{
    live->setResolution(1000, 1000);
    live->createZizuzaDefaults();
    ApiRenderEngine::setRenderTargetNode(live->renderTarget);
    ApiNode* kernel = live->renderTarget->inputNode(P_KERNEL);
    ASSERT_NE(kernel, nullptr);
    kernel->setPinValue(P_MAX_SAMPLES, 1000, true);
    // The corners are inclusive, so 0 to 499 is 500 pixels a side: 250,000 of 1,000,000 pixels, a
    // quarter, which turns 1000 samples into 250.
    ApiRenderEngine::setRenderRegion(true, Vec2<uint32_t>::make(0, 0), Vec2<uint32_t>::make(499, 499));
    live->liveRegions.normalizeRegionSamples();
    EXPECT_EQ(kernel->getPinInt(P_MAX_SAMPLES), 250);
    // A region of one pixel keeps one sample: none would count as finished.
    ApiRenderEngine::setRenderRegion(true, Vec2<uint32_t>::make(10, 10), Vec2<uint32_t>::make(10, 10));
    live->liveRegions.normalizeRegionSamples();
    EXPECT_EQ(kernel->getPinInt(P_MAX_SAMPLES), 1);
}

TEST_F(LiveViewerTest, SwitchingRegionsOnMakesTheFirstRegionOnceAndKeepsIt)
{
    cRenderArea area;
    // The same call switches regions on and off. The first switch on finds an empty list and adds
    // a default box of 100 by 100 at 100, 100.
    area.SwitchRenderRegion(0);
    ASSERT_EQ(live->regionsEnabled, 1);
    ASSERT_EQ(live->regions.GetCount(), 1);
    const cRegion& first = live->regions[0];
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, 100);
    EXPECT_EQ(first.width, 100);
    EXPECT_EQ(first.height, 100);
    live->liveRegions.processRegions();
    area.SwitchRenderRegion(0);
    EXPECT_EQ(live->regionsEnabled, 0);
    // Moved while regions are off, so a default box made anew at the next switch on would show up
    // as x = 100.
    live->regions[0].x = 120;
    live->liveRegions.processRegions();
    area.SwitchRenderRegion(0);
    EXPECT_EQ(live->regionsEnabled, 1);
    EXPECT_EQ(live->regions.GetCount(), 1);
    EXPECT_EQ(live->regions[0].x, 120);
}

// The area placed alone at 1000 × 500, its view buffer a 1920 × 1080 image whose columns left
// of 460 are blue and the rest red.
class ImageAreaTest : public LiveViewerTest
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, because it starts the plug-in and fills in live.
        LiveViewerTest::SetUp();
        area.HostPlace(HostRect {0, 0, 1000, 500});
        live->interactive.store(1);
        rvlPrefs->infoMode = 0;
    }
    void paintSplitImage()
    {
        // 460 is (1920 - 1000) / 2, the first image column visible when the image is centred
        // without panning, so the colour border then lies exactly on the area's left edge.
        ASSERT_EQ(area.viewBitmap->Init(1920, 1080, 32), IMAGERESULT_OK);
        for (Int32 y = 0; y < 1080; y += 1)
            for (Int32 x = 0; x < 1920; ++x)
                area.viewBitmap->SetPixel(x, y, x < 460 ? 0 : 255, 0, x < 460 ? 255 : 0);
    }
    bool press(Int32 x, Int32 y, Int32 channel = BFM_INPUT_MOUSELEFT)
    {
        // Ends whatever gesture came before, so each press starts from a clean input state. The
        // result is the area's own: true when the press was consumed.
        HostInput::get().endGesture();
        return area.InputEvent(HostInput::event(BFM_INPUT_MOUSE, channel, x, y, 1, 0));
    }

    cRenderArea area;
};

TEST_F(ImageAreaTest, WithLockedResolutionTheImageIsCentredAndPannedAndPressesMapBack)
{
    mySettings->setParameterL(String(), kLockResolutionKey, 1.0, 0);
    paintSplitImage();
    area.panX = 30;
    HostCanvas canvas(1000, 500);
    area.HostPaint(canvas);
    int left[4] = {}, right[4] = {};
    // Drawn at -460 + 30: area column 29 shows image column 459, column 30 shows 460.
    canvas.pixel(29, 250, left);
    // Component 2 is blue and component 0 is red, so the two neighbouring columns prove the offset
    // to the pixel.
    canvas.pixel(30, 250, right);
    EXPECT_GT(left[2], 200);
    EXPECT_GT(right[0], 200);
    // Mapping back undoes the centring and the pan: 500 + 460 - 30 = 930. Unlocked, only the pan
    // is taken off, giving 470.
    EXPECT_EQ(area.convMouse2BufferPos(Point2(500, 250)).x, 960.0 - 30.0);
    mySettings->setParameterL(String(), kLockResolutionKey, 0.0, 0);
    EXPECT_EQ(area.convMouse2BufferPos(Point2(500, 250)).x, 470.0) << "unlocked, the image sits at the area's origin";
}

TEST_F(ImageAreaTest, PlainClicksCycleTheInfoLevelAboveTheOverlayBand)
{
    // Nothing paints the area in this test, so its size is set by hand; the press at row 400 is
    // then the first row of the bottom 100.
    area.areaWidth = 1000;
    area.areaHeight = 500;
    // A level above 3 wraps to 1, and so does 3 itself; plain clicks never reach the hidden level
    // 0.
    rvlPrefs->infoMode = 50;
    std::vector<Int32> levels;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(press(200, 100)) << "the click goes on to the navigation";
        levels.push_back(rvlPrefs->infoMode);
    }
    EXPECT_EQ(levels, (std::vector<Int32> {1, 2, 3, 1}));
    press(200, 400);
    EXPECT_EQ(rvlPrefs->infoMode, 1) << "a click in the bottom 100 pixels";
}

TEST_F(ImageAreaTest, APressOnAPassButtonSelectsThatPassAfterAnyOtherClick)
{
    const std::vector<PassPer> rows = mySettings->passRows();
    ASSERT_FALSE(rows.empty());
    const PassPer& row = rows.back();
    area.areaWidth = 1000;
    area.areaHeight = 500;
    rvlPrefs->infoMode = 2;
    cButton* beauty = area.addButton(String("B"), 0, 0, 40, 20, 0);
    // The screen rectangles are filled in directly because no paint places the buttons here.
    beauty->screenLeft = 10, beauty->screenTop = 460, beauty->screenRight = 50, beauty->screenBottom = 480;
    beauty->active = 1;
    cButton* pass = area.addButton(String("P"), 0, 0, 40, 20, Int32(row.passId));
    pass->screenLeft = 60, pass->screenTop = 460, pass->screenRight = 100, pass->screenBottom = 480;
    // This click lands beside both buttons, so it raises the level from 2 to 3 and shows that the
    // following press on a button is still recognised.
    press(300, 100);
    // The corner at 100, 480 equals screenRight and screenBottom, so both edges belong to the
    // button.
    EXPECT_TRUE(press(100, 480)) << "the button's bottom right corner";
    EXPECT_EQ(live->getDisplayPass(), row.passId);
    EXPECT_EQ(area.buttons[0].active, 0);
    EXPECT_EQ(area.buttons[1].active, 1);
    EXPECT_EQ(rvlPrefs->infoMode, 3) << "only the click beside the buttons cycled the level";
}

TEST_F(ImageAreaTest, ColourPickingReadsOnlyInsideTheImage)
{
    // The area is far larger than this 10 by 10 image, which leaves room for a press inside the
    // area but outside the image.
    ASSERT_EQ(area.viewBitmap->Init(10, 10, 32), IMAGERESULT_OK);
    area.viewBitmap->SetPixel(2, 3, 10, 20, 30);
    pickMode = 3;
    EXPECT_TRUE(press(2, 3));
    EXPECT_TRUE(session->consoleHas("Picked color RGB:10,20,30"));
    EXPECT_EQ(area.pickedColor, Vector64(10, 20, 30));
    // The press is still consumed in picking mode, yet the colour and the number of console lines
    // stay as they were.
    EXPECT_TRUE(press(50, 50));
    EXPECT_EQ(area.pickedColor, Vector64(10, 20, 30)) << "outside the image nothing is read";
    EXPECT_EQ(consoleCount("Picked color RGB:10,20,30"), 1);
}

TEST_F(LiveViewerTest, ARegionDragInTheViewerIsConsumedAndAClickIsNot)
{
    ASSERT_TRUE(openViewerInRegionMode());
    // Dragged from the lower right to the upper left, this gives columns 100 to 299 and rows 50 to
    // 199 in the engine. The info level must stay at 1, since a drag is not a click.
    EXPECT_TRUE(session->playGesture(*renderDlg, RenderDialog::ID_AREA, BFM_INPUT_MOUSELEFT, {{300, 200}, {200, 120}, {100, 50}}));
    ASSERT_EQ(live->regions.GetCount(), 1);
    EngineRegionNow dragged;
    EXPECT_TRUE(dragged.active);
    EXPECT_EQ(dragged.lo.x, 100u);
    EXPECT_EQ(dragged.lo.y, 50u);
    EXPECT_EQ(dragged.hi.x, 299u);
    EXPECT_EQ(dragged.hi.y, 199u);
    EXPECT_EQ(rvlPrefs->infoMode, 1);
    // A gesture with a single point has no extent, so it is not consumed as a region and acts as a
    // plain click.
    EXPECT_FALSE(session->playGesture(*renderDlg, RenderDialog::ID_AREA, BFM_INPUT_MOUSELEFT, {{150, 100}}));
    EXPECT_EQ(rvlPrefs->infoMode, 2) << "the click went on to the info level";
}

TEST_F(LiveViewerTest, ARegionDraggedPastTheImageEdgeIsClampedAndDrawnAsRendered)
{
    ASSERT_TRUE(openViewerInRegionMode());
    // The size comes from the dialog's layout, so the positions are taken relative to it; the two
    // checks below keep the start point inside the image.
    const Int32 w = live->width, h = live->height;
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 100);
    EXPECT_TRUE(session->playGesture(*renderDlg, RenderDialog::ID_AREA, BFM_INPUT_MOUSELEFT,
                                     {{w - 150, h - 80}, {w, h}, {w + 40, h + 30}}));
    ASSERT_EQ(live->regions.GetCount(), 1);
    EngineRegionNow dragged;
    EXPECT_TRUE(dragged.active);
    EXPECT_EQ(dragged.lo.x, uint32_t(w - 150));
    EXPECT_EQ(dragged.lo.y, uint32_t(h - 80));
    EXPECT_EQ(dragged.hi.x, uint32_t(w - 1)) << "the region ends on the image's last column";
    EXPECT_EQ(dragged.hi.y, uint32_t(h - 1));
    // The stored rectangle must be trimmed too, not just the corners sent to the engine, because
    // the viewer draws its box from this list.
    const cRegion& drawn = live->regions[0];
    EXPECT_EQ(drawn.x, w - 150);
    EXPECT_EQ(drawn.y, h - 80);
    EXPECT_EQ(drawn.x + drawn.width, w) << "the drawn box is the rendered one";
    EXPECT_EQ(drawn.y + drawn.height, h);
    const Filename shot = session->root() + Filename("live-viewer-region.png");
    ASSERT_TRUE(renderDlg->HostSavePng(shot));
    keepToLookAt(shot, "plugin-live-viewer-region.png");

    // Dragged up and left beyond the origin, and wholly outside: the first is clamped, the
    // second has nothing to render and goes.
    live->regions.FreeArray();
    // From 100, 60 this reaches back to -200, -140. Clamping leaves columns 0 to 99 and rows 0 to
    // 59, hence x = 0 and a height of 60.
    live->regions.Push(regionOf(100, 60, -300, -200));
    live->liveRegions.processRegions();
    ASSERT_EQ(live->regions.GetCount(), 1);
    EXPECT_EQ(EngineRegionNow().lo.x, 0u);
    EXPECT_EQ(EngineRegionNow().hi.x, 99u);
    EXPECT_EQ(live->regions[0].x, 0);
    EXPECT_EQ(live->regions[0].height, 60);
    // It begins 10 columns beyond the right edge, so clamping leaves no width; it is removed and
    // the engine keeps the earlier region.
    live->regions.Push(regionOf(w + 10, 10, 50, 50));
    live->liveRegions.processRegions();
    EXPECT_EQ(live->regions.GetCount(), 1);
    EXPECT_EQ(EngineRegionNow().hi.x, 99u);
}

TEST_F(LiveViewerTest, RenderSettingsRegionFractionsThatAreNoNumbersOrHugeStayInsideTheImage)
{
    live->width = 472;
    live->height = 240;
    struct Case
    {
        double left, top, right, bottom;
        Int32 x0, y0, x1, y1;
    };
    const double nan = std::nan("");
    // Values that are not finite count as a margin of 0, so four NaNs give the whole image. In the
    // second row 0.5 × 472 = 236 is the left edge and the infinite right margin leaves 472. In the
    // last row the bottom is 240 × (1 - 0.25) = 180.
    const Case cases[] = {
        {nan, nan, nan, nan, 0, 0, 472, 240},
        {0.5, nan, std::numeric_limits<double>::infinity(), 0.0, 236, 0, 472, 240},
        // Crossed far outside: nothing of it is left to render.
        {-1e30, -1e30, 1e30, 0.25, 0, 0, 0, 180},
    };
    for (const Case& c : cases)
    {
        BaseContainer rd;
        rd.SetBool(1017, true);
        rd.SetFloat(1018, c.left);
        rd.SetFloat(1019, c.top);
        rd.SetFloat(1020, c.right);
        rd.SetFloat(1021, c.bottom);
        live->liveRegions.setRenderRegionFromRenderSettings(&rd);
        EXPECT_EQ(live->regionLeft, c.x0) << c.left;
        EXPECT_EQ(live->regionTop, c.y0) << c.top;
        EXPECT_EQ(live->regionRight, c.x1) << c.right;
        EXPECT_EQ(live->regionBottom, c.y1) << c.bottom;
        EngineRegionNow engine;
        // The engine's corners are unsigned, so an empty region sent as 0 - 1 would wrap to a huge
        // number; staying below the image size rules that out.
        EXPECT_LT(engine.hi.x, 472u);
        EXPECT_LT(engine.hi.y, 240u);
    }
}

// The status line at the viewer's opening size: a text longer than its room ends after a word
// with an ellipsis, never inside one, and offers the whole text as its bubble help; a text that
// fits shows whole and offers none.
TEST_F(LiveViewerTest, TheStatusLineShowsTheWordsThatFitAndTheWholeTextAsItsBubbleHelp)
{
    ASSERT_TRUE(openRenderDialog());
    // The status supplies the "[RENDERING]" prefix, so it is set before the text is shown.
    live->setStatus(RENDERSTATUS_RENDERING, 0);
    live->liveStatus.showInViewerStatus(String("Total export Time = 465.312 ms. Mesh:2 Nodes:21"));
    renderDlg->HostPaint();
    const HostRect line = renderDlg->HostGadgetRect(RenderDialog::ID_STATUS);
    ASSERT_GT(line.w, 0);
    const std::string whole = renderDlg->statusLine.text().GetStdString();
    const std::string shown = renderDlg->statusLine.shownText().GetStdString();
    EXPECT_EQ(whole, "[RENDERING]  Total export Time = 465.312 ms. Mesh:2 Nodes:21");
    // The ellipsis is one character but three bytes in UTF-8, so the lengths below are counted in
    // bytes.
    const std::string ellipsis = "\xe2\x80\xa6";
    ASSERT_GT(shown.size(), ellipsis.size());
    ASSERT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << shown << ": the menu line has less room";
    const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
    EXPECT_EQ(whole.substr(0, kept.size()), kept);
    // The kept part must be a prefix of the whole text, followed there by a space and not ending
    // in one itself, so the cut falls exactly after a word.
    EXPECT_EQ(whole[kept.size()], ' ') << shown << ": cut inside a word";
    EXPECT_NE(kept.back(), ' ');
    EXPECT_LE(renderDlg->statusLine.DrawGetTextWidth(String(shown)), line.w);
    EXPECT_EQ(renderDlg->HostCursorInfo(line.x + 4, line.y + line.h / 2).GetString(RESULT_BUBBLEHELP).GetStdString(), whole);

    live->liveStatus.showInViewerStatus(String("Updated: 3 ms."));
    renderDlg->HostPaint();
    EXPECT_EQ(renderDlg->statusLine.shownText().GetStdString(), "[RENDERING]  Updated: 3 ms.");
    // The shorter text must also clear the earlier bubble help, or the pointer would still show
    // the export line.
    EXPECT_EQ(renderDlg->HostCursorInfo(line.x + 4, line.y + line.h / 2).GetString(RESULT_BUBBLEHELP).GetStdString(), "");
}

// Content-browser items dropped on the viewer are only described in the log: several by their
// count, one by its name, type and file once its link is resolved, a dead link as such.
TEST_F(LiveViewerTest, ContentBrowserDropsAreDescribedInTheLog)
{
    ASSERT_TRUE(openRenderDialog());
    renderDlg->HostPaint();
    const HostRect area = renderDlg->HostGadgetRect(RenderDialog::ID_AREA);
    // The drag interface takes a non-const pointer, hence the cast. The drop point lies 50 and 40
    // pixels inside the image area.
    auto drop = [&](const BrowserDragInfo& drag) {
        return renderDlg->HostDrag(DRAGTYPE_BROWSER, const_cast<BrowserDragInfo*>(&drag), area.x + 50, area.y + 40, true);
    };
    BrowserContentNode wood;
    wood.name = String("Wood"), wood.typeName = String("Material"), wood.typeId = 5703;
    wood.file = Filename(String("presets/wood.mat")), wood.preset = true;
    BrowserDragInfo two;
    two.items = {wood, wood};
    drop(two);
    EXPECT_EQ(consoleCount("2 browser object(s)"), 1);

    BrowserContentNode dead;
    // Marked as a link but given no target, which makes it a dead one; it is reported as such and
    // gets no "Name:" line.
    dead.name = String("Old link"), dead.link = true;
    BrowserDragInfo deadOne;
    deadOne.items = {dead};
    drop(deadOne);
    EXPECT_EQ(consoleCount("Old link is a dead link"), 1);
    EXPECT_EQ(consoleCount("Name: Old link"), 0);

    BrowserContentNode toWood;
    // The link points at wood, so wood must outlive the drop. The description has to use the
    // target's name and not "Shortcut".
    toWood.name = String("Shortcut"), toWood.link = true, toWood.linkTarget = &wood;
    BrowserDragInfo linked;
    linked.items = {toWood};
    drop(linked);
    EXPECT_EQ(consoleCount("Wood is a preset"), 1);
    // consoleCount looks at the whole log, so a count of 1 also shows that the first drop, which
    // held Wood twice, printed no details.
    EXPECT_EQ(consoleCount("Name: Wood"), 1);
    EXPECT_EQ(consoleCount("Type: Material (5703)"), 1);
    EXPECT_EQ(consoleCount("File: presets/wood.mat"), 1);
}

} // namespace plugintest
