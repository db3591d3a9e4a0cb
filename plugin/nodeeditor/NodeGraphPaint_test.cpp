// The graph area keeps each box's picture between drawings and draws only what lies in the
// drawn region: its pictures must equal a drawing that draws every box and line afresh, at any
// view and after every edit that changes a box.
#include <cstring>
#include <functional>

#include <cairo.h>

#include "HostCanvas.h"
#include "core/HostParameters.h"
#include "nodeeditor/NodeEditorTestSupport.h"

namespace plugintest {

namespace {

// Pixels in which two drawings of one size differ.
int differingPixels(const HostCanvas& a, const HostCanvas& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return -1;
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const unsigned char* pa = cairo_image_surface_get_data(a.surface());
    const unsigned char* pb = cairo_image_surface_get_data(b.surface());
    const int sa = cairo_image_surface_get_stride(a.surface()), sb = cairo_image_surface_get_stride(b.surface());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::memcmp(pa + size_t(y) * size_t(sa) + 4 * size_t(x), pb + size_t(y) * size_t(sb) + 4 * size_t(x), 4) != 0;
    return differing;
}

// A preview picture of the edge in one colour, as the preview thread hands it over.
void handPreview(NodeGraphArea& area, cFuncBox& box, Int32 r, Int32 g, Int32 b)
{
    const Int32 edge = std::max(Int32(box.previewSize), 2);
    BaseBitmap* picture = BaseBitmap::Alloc();
    picture->Init(edge, edge, 24);
    picture->Clear(r, g, b);
    ASSERT_TRUE(box.claimPreview());
    area.finishPreview(&box, picture);
    BaseBitmap::Free(picture);
}

} // namespace

class NodeGraphPaintTest : public NodeEditorTest
{
protected:
    NodeGraphArea* area = nullptr;
    BaseMaterial* hostMaterial = nullptr;
    cFuncBox* material = nullptr;
    cFuncBox* rgb = nullptr;
    cFuncBox* marble = nullptr;
    cFuncBox* multiply = nullptr;
    cFuncBox* farAway = nullptr;

    // A material reading a multiply of an rgb and a marble with its preview; one more box far
    // out of view. The view is zoomed and scrolled so that boxes cross the area's edges.
    void SetUp() override
    {
        NodeEditorTest::SetUp();
        hostMaterial = addMaterial(ID_ZIZUZA_MATERIAL, "Painted material");
        BaseShader* mul = linkShader(hostMaterial, 2517, ID_MULTIPLY_TEXTURE, "Multiply");
        linkShader(mul, 1140, 1029504, "Rgb");
        linkShader(mul, 1141, ID_MARBLE_TEXTURE, "Marble");
        doc->SetActiveMaterial(hostMaterial);
        area = &openEditor();
        material = area->findBoxByBaseList(hostMaterial);
        multiply = area->findBoxByBaseList(mul);
        ASSERT_TRUE(material && multiply);
        for (cFuncBox* b : area->boxes)
        {
            if (b->type == 1029504)
                rgb = b;
            if (b->type == ID_MARBLE_TEXTURE)
                marble = b;
        }
        ASSERT_TRUE(rgb && marble);
        ASSERT_TRUE(marble->previewVisible) << "the marble shows its preview";
        farAway = create(*area, ID_MARBLE_TEXTURE, {5000, 4000});
        ASSERT_NE(farAway, nullptr);
        settlePreviews();
        material->pos = {330, 10};
        multiply->pos = {180, 30};
        rgb->pos = {20, -40};
        marble->pos = {30, 150};
        area->zoom = 1.3;
        area->pan = {-60.4, 20.7};
        handPreview(*area, *marble, 200, 40, 40);
        ASSERT_EQ(area->lines.size(), 3u);
    }

    // The previews the editor queued are dropped: none lands between two drawings.
    void settlePreviews()
    {
        area->preview()->resetQueue();
        ASSERT_TRUE(session->runUntil([&] { return !area->preview()->isBusy(); }, 600000));
    }
    std::unique_ptr<HostCanvas> paint(bool cached)
    {
        area->cacheBoxPictures = cached;
        auto canvas = std::make_unique<HostCanvas>(area->GetWidth(), area->GetHeight());
        area->HostPaint(*canvas);
        area->cacheBoxPictures = true;
        return canvas;
    }
    // A drawing with the kept pictures against one that draws everything afresh.
    void expectLikeAFreshDrawing(const std::string& what)
    {
        const std::unique_ptr<HostCanvas> cached = paint(true);
        const std::unique_ptr<HostCanvas> fresh = paint(false);
        EXPECT_EQ(differingPixels(*cached, *fresh), 0) << what;
    }
};

// At a zoomed and scrolled view the kept pictures draw what a fresh drawing draws; a repaint
// draws no picture again, and the box far out of view is drawn nowhere.
TEST_F(NodeGraphPaintTest, KeptPicturesDrawWhatAFreshDrawingDraws)
{
    ASSERT_GT(area->GetWidth(), 300);
    const Int64 before = cFuncBox::picturesDrawn();
    const std::unique_ptr<HostCanvas> first = paint(true);
    EXPECT_EQ(cFuncBox::picturesDrawn() - before, 4) << "the four boxes in view, not the one far away";
    EXPECT_FALSE(farAway->hasPicture());
    EXPECT_EQ(farAway->zoom, 1.3) << "a box out of view is placed all the same";
    EXPECT_EQ(farAway->outPin.screenPos.x, farAway->p2s(farAway->getPinAbsPos(-1)).x);

    const Int64 again = cFuncBox::picturesDrawn();
    const std::unique_ptr<HostCanvas> second = paint(true);
    EXPECT_EQ(cFuncBox::picturesDrawn(), again) << "nothing changed: every picture is drawn again as kept";
    EXPECT_EQ(differingPixels(*first, *second), 0);
    const std::unique_ptr<HostCanvas> fresh = paint(false);
    EXPECT_EQ(differingPixels(*second, *fresh), 0);
    EXPECT_EQ(cFuncBox::picturesDrawn(), again + 5) << "the fresh drawing draws every box";

    // The drawing is not empty: the boxes are there.
    HostCanvas background(area->GetWidth(), area->GetHeight());
    std::vector<cFuncBox*> kept = area->boxes;
    for (cFuncBox* b : kept)
        b->shown = 0;
    area->HostPaint(background);
    for (cFuncBox* b : kept)
        b->shown = 1;
    EXPECT_GT(differingPixels(background, *second), 20000);
}

// Each edit that changes a box after a drawing shows in the next drawing, exactly as a fresh
// drawing shows it; only the boxes the edit changed are drawn again.
TEST_F(NodeGraphPaintTest, EditsAfterADrawingShowInTheNext)
{
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
        int redrawn;  // pictures drawn again; -1: not counted
    };
    const std::vector<Edit> edits = {
        {"selected", [&] { material->selectBox(1); }, 1},
        {"renamed",
         [&] {
             session->answerNext(true, "Renamed after the drawing");
             area->renameSelBoxes();
             ASSERT_EQ(material->name, String("Renamed after the drawing"));
         },
         1},
        {"disabled in the host",
         [&] {
             rgb->getC4Dnode()->SetParameter(DescID(991), GeData(true), DESCFLAGS_SET_0);
             EventAdd();
             session->runPending();
             ASSERT_EQ(rgb->disabled, 1);
         },
         1},
        {"disconnected",
         [&] {
             Int32 from = -1;
             const Int32 line = area->isBoxesConnected(from, multiply->id, 0);
             ASSERT_EQ(from, rgb->id);
             area->disconnectBoxes(from, multiply->id, 0, 1);
             area->removeConnection(line);
         },
         1},
        {"connected", [&] { ASSERT_TRUE(area->connectBoxes(marble->id, material->id, 2, 1)); }, 1},
        {"preview arrived", [&] { handPreview(*area, *marble, 30, 30, 220); }, 0},
        {"pin highlighted", [&] { material->highlightPin(&material->pins[2]); }, 1},
        {"collapsed", [&] { multiply->switchStates(); }, 1},
        {"resized",
         [&] {
             material->size = material->size + GraphPoint {30, 40};
             material->pinDuzenle(0);
         },
         1},
        {"moved", [&] { rgb->pos = rgb->pos + GraphPoint {15, 25}; }, -1},
        {"material kind",
         [&] {
             hostMaterial->SetParameter(DescID(2509), GeData(2511), DESCFLAGS_SET_0);
             area->changePinsOfMaterials(material);
             material->pinDuzenle(0);
         },
         1},
        {"zoomed", [&] { area->zoom = 0.9; }, -1},
        {"scrolled by part of a pixel", [&] { area->pan = area->pan + GraphPoint {0.45, 0.3}; }, -1},
        {"scrolled", [&] { area->pan = area->pan + GraphPoint {-170, 60}; }, -1},
    };
    for (const Edit& e : edits)
    {
        const std::unique_ptr<HostCanvas> before = paint(true);
        const Int64 drawn = cFuncBox::picturesDrawn();
        e.apply();
        if (HasFatalFailure())
            return;
        settlePreviews();
        const std::unique_ptr<HostCanvas> after = paint(true);
        if (e.redrawn >= 0)
        {
            EXPECT_EQ(cFuncBox::picturesDrawn() - drawn, e.redrawn) << e.what;
        }
        EXPECT_GT(differingPixels(*before, *after), 0) << e.what << " shows";
        expectLikeAFreshDrawing(e.what);
    }
}

// A box scrolled out of view gives its picture up and draws it again when it comes back.
TEST_F(NodeGraphPaintTest, BoxesOutOfViewGiveTheirPicturesUp)
{
    paint(true);
    ASSERT_TRUE(material->hasPicture());
    const GraphPoint pan = area->pan;
    area->pan = pan + GraphPoint {-3000, 0};
    paint(true);
    EXPECT_FALSE(material->hasPicture());
    material->selectBox(1);
    area->pan = pan;
    expectLikeAFreshDrawing("back in view, selected meanwhile");
    EXPECT_TRUE(material->hasPicture());
}

} // namespace plugintest
