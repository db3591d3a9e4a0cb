#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "testing/HostTestFixture.h"
#include "testing/SketchDialog.h"

namespace hosttest {

TEST_F(HostTest, DialogWithCustomGuisAndUserAreaMatchesItsGolden)
{
    SketchDialog dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0, -1, -1, 360, 200));
    const Filename png = session->root() + Filename("sketch.png");
    ASSERT_TRUE(dialog.HostSavePng(png));
    const Filename golden(String(ZIZUZA_HOST_GOLDEN "/sketch_dialog.png"));
    const bool same = imagesClose(png, golden, 8);
    if (!same)
    {
        const auto kept = std::filesystem::temp_directory_path() / "host_sketch_dialog_actual.png";
        std::filesystem::copy_file(png.GetString().GetStdString(), kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << imagesClose(png, golden, 8).message() << "; the picture is kept at " << kept;
    }

    // The user area lies where the layout put it, and its pens reached the picture clamped.
    const HostRect area = dialog.HostGadgetRect(105);
    ASSERT_GT(area.w, 170 - 1);
    ASSERT_GT(area.h, 90 - 1);
    EXPECT_EQ(dialog.area.GetWidth(), area.w) << "Sized told the area its laid-out size";
    const std::unique_ptr<HostCanvas> picture = dialog.HostPaint();
    int rgba[4];
    picture->pixel(area.x + 30, area.y + 30, rgba);
    EXPECT_EQ((std::vector<int> {rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int> {255, 0, 128, 255}));
    picture->pixel(area.x + 10, area.y + 10, rgba);
    EXPECT_EQ((std::vector<int> {rgba[0], rgba[1], rgba[2]}), (std::vector<int> {0, 255, 255}));
    picture->pixel(area.x + 40, area.y + 30, rgba);
    EXPECT_EQ(rgba[1], 0) << "the clip held the NaN pen's rectangle to 20 by 20";
    // The area alone, as its own picture.
    const Filename alone = session->root() + Filename("area.png");
    ASSERT_TRUE(dialog.area.HostSavePng(alone));
    AutoAlloc<BaseBitmap> read;
    ASSERT_EQ(read->Init(alone), IMAGERESULT_OK);
    EXPECT_EQ(read->GetBw(), area.w);
    UInt16 r, g, b;
    read->GetPixel(30, 30, &r, &g, &b);
    EXPECT_EQ((std::vector<UInt16> {r, g, b}), (std::vector<UInt16> {255, 0, 128}));
    EXPECT_FALSE(dialog.area.HostSavePng(Filename("/tmp/zizuza-host-area.png"))) << "outside the sandbox";

    // The tree view walked the plug-in's entries: the open one's children, then its sibling.
    auto* tree = static_cast<TreeViewCustomGui*>(dialog.FindCustomGui(106, CUSTOMGUI_TREEVIEW));
    ASSERT_NE(tree, nullptr);
    std::vector<std::pair<std::string, Int32>> rows;
    for (const auto& r : tree->HostRows())
        rows.emplace_back(static_cast<SketchEntry*>(r.first)->name, r.second);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, Int32>> {{"Material", 0}, {"Diffuse", 1}, {"Noise", 1}, {"Light", 0}}));
}

TEST_F(HostTest, GesturesEndInAReleaseThatEndsPollingLoops)
{
    SketchDialog dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0, -1, -1, 360, 200));
    dialog.HostPaint();
    const struct
    {
        std::vector<GestureSample> samples;
        size_t held;  // samples the loop sees with the button down
    } cases[] = {
        {{{5, 5}, {9, 7}, {12, 9, false}}, 2},
        {{{5, 5}, {30, 40}}, 2},  // no release given: the host adds one
        {{{3, 3, false}}, 0},
    };
    for (const auto& c : cases)
    {
        dialog.area.dragged.clear();
        EXPECT_TRUE(session->playGesture(dialog, 105, BFM_INPUT_MOUSELEFT, c.samples, QALT));
        ASSERT_EQ(dialog.area.dragged.size(), c.held);
        if (c.held > 0)
            EXPECT_EQ(dialog.area.dragged.back(), std::make_pair(c.samples[c.held - 1].x, c.samples[c.held - 1].y)) << "area pixels";
        EXPECT_EQ(dialog.area.fineBits, QALT);
    }
    // The second press of a double click says so; a held host hotkey reads as held.
    session->holdHotkey(13563, true);
    EXPECT_TRUE(session->playGesture(dialog, 105, BFM_INPUT_MOUSELEFT, {{5, 5, false}}, 0, true));
    session->holdHotkey(13563, false);
    EXPECT_TRUE(session->playGesture(dialog, 105, BFM_INPUT_MOUSELEFT, {{5, 5, false}}));
    EXPECT_EQ(dialog.area.doubleClicks, 1);
    EXPECT_EQ(dialog.area.panKeyPresses, 1);
    // A real window's presses: the same button soon and near is a double click.
    const HostInput::Press first {BFM_INPUT_MOUSELEFT, 10, 10, 1000};
    const struct
    {
        HostInput::Press second;
        bool doubleClick;
    } presses[] = {{{BFM_INPUT_MOUSELEFT, 12, 9, 1300}, true},
                   {{BFM_INPUT_MOUSELEFT, 12, 9, 1500}, false},
                   {{BFM_INPUT_MOUSERIGHT, 10, 10, 1100}, false},
                   {{BFM_INPUT_MOUSELEFT, 30, 10, 1100}, false},
                   {{BFM_INPUT_MOUSELEFT, 10, 10, 900}, false}};
    for (const auto& p : presses)
        EXPECT_EQ(HostInput::doubleClick(first, p.second), p.doubleClick) << p.second.x << " at " << p.second.timeMs;

    // After the gesture the button reads released.
    BaseContainer state;
    ASSERT_TRUE(dialog.area.GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    EXPECT_EQ(state.GetInt32(BFM_INPUT_VALUE), 0);

    // Keys and the wheel arrive as single events with their values and qualifiers.
    dialog.area.events.clear();
    EXPECT_TRUE(session->sendInput(dialog, 105, BFM_INPUT_KEYBOARD, 'A', 1, 0, 0, QSHIFT));
    EXPECT_TRUE(session->sendInput(dialog, 105, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, -120, 10, 10));
    EXPECT_EQ(dialog.area.events,
              (std::vector<std::vector<Int32>> {{BFM_INPUT_KEYBOARD, 'A', 1, QSHIFT}, {BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, -120, 0}}));
    EXPECT_FALSE(session->playGesture(dialog, 999, BFM_INPUT_MOUSELEFT, {{1, 1}})) << "no such area";
}

// Redraws and timers asked for from other threads wait for the main loop, and reach only an
// area or dialog that still exists; drawing outside DrawMsg is a broken rule.
TEST(HostRulesTest, RedrawsFromOtherThreadsRunOnTheMainLoop)
{
    std::vector<std::string> broken;
    HostSessionOptions o;
    o.onViolation = [&broken](const std::string& w) { broken.push_back(w); };
    HostSession session(o);
    SketchArea kept;
    auto gone = std::make_unique<SketchArea>();
    SketchDialog dialog;
    auto goneDialog = std::make_unique<SketchDialog>();
    std::thread t([&] {
        for (int i = 0; i < 3; ++i)
            kept.Redraw(true);
        gone->Redraw(true);
        dialog.SetTimer(250);
        goneDialog->SetTimer(100);
    });
    t.join();
    gone.reset();
    goneDialog.reset();
    EXPECT_EQ(kept.HostRedrawCount(), 0);
    EXPECT_EQ(dialog.HostTimer(), 0);
    session.runPending();
    EXPECT_EQ(kept.HostRedrawCount(), 3);
    EXPECT_EQ(dialog.HostTimer(), 250);
    EXPECT_TRUE(broken.empty());
    kept.DrawRectangle(0, 0, 4, 4);
    EXPECT_EQ(broken, std::vector<std::string> {"GeUserArea::DrawRectangle called outside DrawMsg"});
}

} // namespace hosttest

namespace hosttest {

// A clip map draws with colours 0..255 (clamped) at the draw mode's opacity, sets text in the
// host's font, and reads back as a bitmap of its depth.
TEST_F(HostTest, ClipMapDrawsAndReadsBack)
{
    std::unique_ptr<GeClipMap, void (*)(GeClipMap*)> map(GeClipMap::Alloc(), [](GeClipMap* m) { GeClipMap::Free(m); });
    EXPECT_EQ(map->Init(0, 20, 24), IMAGERESULT_MISC_ERROR);
    EXPECT_EQ(map->Init(40000, 2, 32), IMAGERESULT_OUTOFMEMORY);
    ASSERT_EQ(map->Init(64, 20, 24), IMAGERESULT_OK);
    map->SetColor(255, 0, 0);
    map->FillRect(0, 0, 63, 19);  // before BeginDraw: nothing
    map->BeginDraw();
    map->SetDrawMode(GE_CM_DRAWMODE_BLEND, 256);
    map->SetColor(300, 40, -5, 255);
    map->FillRect(0, 16, 31, 19);
    map->SetColor(255, 255, 255);
    map->TextAt(0, 0, String("Time 12"));
    map->SetDrawMode(GE_CM_DRAWMODE_BLEND, 128);
    map->SetColor(0, 0, 255);
    map->FillRect(32, 16, 63, 19);
    map->EndDraw();
    Int32 r, g, b, a;
    map->GetPixelRGBA(10, 18, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<Int32> {r, g, b, a}), (std::vector<Int32> {255, 40, 0, 255}));
    map->GetPixelRGBA(40, 18, &r, &g, &b, &a);
    EXPECT_NEAR(b, 128, 2) << "half opacity over black";
    map->GetPixelRGBA(63, 0, &r, &g, &b, &a);
    EXPECT_EQ(r + g + b, 0) << "no red fill outside BeginDraw";
    EXPECT_GT(map->GetTextWidth(String("Time 12")), 30);
    EXPECT_GE(map->GetTextHeight(), 11);
    BaseBitmap* bmp = map->GetBitmap();
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->GetBt(), 24);
    UInt16 pr, pg, pb;
    bmp->GetPixel(10, 18, &pr, &pg, &pb);
    EXPECT_EQ((std::vector<UInt16> {pr, pg, pb}), (std::vector<UInt16> {255, 40, 0}));
}

} // namespace hosttest

namespace hosttest {

// A clip map opened on a bitmap starts with its pixels and alpha and leaves what was drawn in
// it, as the owner-drawn buttons and overlay bars draw; the bitmap then goes to the picture
// viewer, which keeps it.
TEST_F(HostTest, ClipMapDrawsOnABitmapAndTheViewerKeepsIt)
{
    AutoAlloc<BaseBitmap> bar;
    ASSERT_EQ(bar->Init(40, 10, 32), IMAGERESULT_OK);
    bar->Clear(0, 0, 200);
    BaseBitmap* alpha = bar->GetInternalChannel();
    for (Int32 y = 0; y < 10; ++y)
        for (Int32 x = 0; x < 40; ++x)
            bar->SetAlphaPixel(alpha, x, y, 128);
    std::unique_ptr<GeClipMap, void (*)(GeClipMap*)> map(GeClipMap::Alloc(), [](GeClipMap* m) { GeClipMap::Free(m); });
    EXPECT_EQ(map->Init(nullptr), IMAGERESULT_MISC_ERROR);
    ASSERT_EQ(map->Init(bar), IMAGERESULT_OK);
    BaseContainer font;
    EXPECT_TRUE(GeClipMap::GetDefaultFont(0, &font));
    EXPECT_TRUE(map->SetFont(&font, 8.0));
    map->BeginDraw();
    map->SetDrawMode(GE_CM_DRAWMODE_COPY, 256);
    map->SetColor(255, 170, 24, 255);
    map->FillRect(0, 0, 9, 9);
    map->EndDraw();
    EXPECT_EQ(map->GetBitmap(), static_cast<BaseBitmap*>(bar));
    UInt16 r, g, b, a;
    bar->GetPixel(5, 5, &r, &g, &b);
    bar->GetAlphaPixel(alpha, 5, 5, &a);
    EXPECT_EQ((std::vector<UInt16> {r, g, b, a}), (std::vector<UInt16> {255, 170, 24, 255})) << "drawn";
    bar->GetPixel(30, 5, &r, &g, &b);
    bar->GetAlphaPixel(alpha, 30, 5, &a);
    EXPECT_NEAR(b, 200, 1) << "kept (Cairo's premultiplied pixels may move a translucent one by a shade)";
    EXPECT_NEAR(a, 128, 1);

    EXPECT_FALSE(ShowBitmap(nullptr));
    EXPECT_TRUE(ShowBitmap(bar));
    bar->Clear(0, 0, 0);
    ASSERT_NE(HostShownBitmap(), nullptr);
    HostShownBitmap()->GetPixel(5, 5, &r, &g, &b);
    EXPECT_EQ(r, 255) << "the viewer holds its own copy";
    EXPECT_EQ(session->recorded("ShowBitmap").front().args, (std::vector<Int64> {40, 10}));
}

} // namespace hosttest

namespace hosttest {

namespace {

// The bitmap's pixels as a clip map shows it drawn whole: red, green, blue and alpha each.
std::vector<Int32> drawnWhole(const BaseBitmap& bmp)
{
    std::unique_ptr<GeClipMap, void (*)(GeClipMap*)> map(GeClipMap::Alloc(), [](GeClipMap* m) { GeClipMap::Free(m); });
    std::vector<Int32> pixels;
    if (map->Init(bmp.GetBw(), bmp.GetBh(), 32) != IMAGERESULT_OK)
        return pixels;
    map->BeginDraw();
    map->Blit(0, 0, bmp, 0, 0, bmp.GetBw(), bmp.GetBh());
    map->EndDraw();
    for (Int32 y = 0; y < bmp.GetBh(); ++y)
        for (Int32 x = 0; x < bmp.GetBw(); ++x)
        {
            Int32 p[4];
            map->GetPixelRGBA(x, y, &p[0], &p[1], &p[2], &p[3]);
            pixels.insert(pixels.end(), p, p + 4);
        }
    return pixels;
}

void fillRamp(BaseBitmap& bmp)
{
    for (Int32 y = 0; y < bmp.GetBh(); ++y)
        for (Int32 x = 0; x < bmp.GetBw(); ++x)
        {
            bmp.SetPixel(x, y, 40 * x, 50 * y, 90);
            bmp.SetAlphaPixel(bmp.GetInternalChannel(), x, y, 255 - 30 * x);
        }
}

} // namespace

// The drawing keeps its image of a small bitmap until the bitmap changes: after each kind of
// change the bitmap draws its new pixels, as a copy of it that was never drawn draws them.
TEST_F(HostTest, ABitmapDrawnAgainAfterAChangeDrawsItsNewPixels)
{
    const Filename file = session->root() + Filename("other.png");
    {
        AutoAlloc<BaseBitmap> saved;
        ASSERT_EQ(saved->Init(4, 4, 32), IMAGERESULT_OK);
        saved->Clear(10, 220, 30);
        ASSERT_EQ(saved->Save(file, FILTER_PNG, nullptr, SAVEBIT_ALPHA), IMAGERESULT_OK);
    }
    AutoAlloc<BaseBitmap> other;
    ASSERT_EQ(other->Init(2, 3, 32), IMAGERESULT_OK);
    other->Clear(250, 250, 0);
    struct Change
    {
        const char* what;
        std::function<void(BaseBitmap&)> apply;
    };
    const std::vector<Change> changes = {
        {"SetPixel", [](BaseBitmap& b) { b.SetPixel(1, 1, 255, 0, 255); }},
        {"SetPixelCnt",
         [](BaseBitmap& b) {
             UChar argb[8] = {60, 1, 2, 3, 255, 9, 8, 7};
             b.SetPixelCnt(0, 2, 2, argb, 4, COLORMODE_ARGB, PIXELCNT_0);
         }},
        {"SetAlphaPixel", [](BaseBitmap& b) { b.SetAlphaPixel(b.GetInternalChannel(), 0, 0, 7); }},
        {"Clear", [](BaseBitmap& b) { b.Clear(0, 0, 255); }},
        {"ScaleIt into it", [&](BaseBitmap& b) { other->ScaleIt(&b, 256, true, false); }},
        {"CopyTo into it", [&](BaseBitmap& b) { other->CopyTo(&b); }},
        {"Init", [](BaseBitmap& b) { b.Init(4, 4, 24); }},
        {"Init from a file", [&](BaseBitmap& b) { ASSERT_EQ(b.Init(file), IMAGERESULT_OK); }},
        {"a clip map drawing on it",
         [](BaseBitmap& b) {
             std::unique_ptr<GeClipMap, void (*)(GeClipMap*)> map(GeClipMap::Alloc(), [](GeClipMap* m) { GeClipMap::Free(m); });
             ASSERT_EQ(map->Init(&b), IMAGERESULT_OK);
             map->BeginDraw();
             map->SetColor(0, 255, 0, 255);
             map->FillRect(0, 0, 1, 1);
             map->EndDraw();
         }},
    };
    for (const Change& c : changes)
    {
        AutoAlloc<BaseBitmap> bmp;
        ASSERT_EQ(bmp->Init(4, 4, 32), IMAGERESULT_OK);
        fillRamp(*bmp);
        const std::vector<Int32> first = drawnWhole(*bmp);
        ASSERT_EQ(drawnWhole(*bmp), first) << "drawn again unchanged";
        c.apply(*bmp);
        const std::vector<Int32> after = drawnWhole(*bmp);
        EXPECT_NE(after, first) << c.what << " shows";
        std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)> fresh(bmp->GetClone(), [](BaseBitmap* b) { BaseBitmap::Free(b); });
        EXPECT_EQ(after, drawnWhole(*fresh)) << c.what;
    }
}

// Clip maps on several threads draw one bitmap at once (the kept image is shared) and all draw
// its pixels.
TEST(HostDrawingTest, ClipMapsOnThreadsDrawOneBitmap)
{
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(16, 16, 32), IMAGERESULT_OK);
    fillRamp(*bmp);
    std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)> fresh(bmp->GetClone(), [](BaseBitmap* b) { BaseBitmap::Free(b); });
    const std::vector<Int32> expected = drawnWhole(*fresh);
    std::vector<std::vector<Int32>> drawn(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < drawn.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                drawn[t] = drawnWhole(*bmp);
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<Int32>& d : drawn)
        EXPECT_EQ(d, expected);
}

} // namespace hosttest
