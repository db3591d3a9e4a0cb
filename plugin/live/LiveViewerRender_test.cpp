#include <gtest/gtest.h>

#include <cmath>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "export/ExportIds.h"
#include "export/updatemanager.h"
#include "live/LiveUpdates.h"
#include "live/LiveViewerDrops.h"
#include "live/RenderDialog.h"
#include "live/TimerMessage.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;


// Samples of the beauty pass the engine has blended so far.
float beautySamples()
{
    Vec2<uint32_t> size {};
    uint64_t level = 0;
    ApiArray<RenderPassStats> passes {};
    ApiRenderEngine::getAllRenderPassesStatistics(size, level, passes);
    float samples = 0.0f;
    for (size_t i = 0; i < passes.size; ++i)
        if (passes.data[i].renderPassId == 0)
            samples = passes.data[i].blendedSamples;
    ApiRenderEngine::freeRenderPassStatistics(passes);
    return samples;
}

class LiveViewerRenderTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
    }
    // The box room rendered at width x height, with the live viewer its command opens; null
    // when either is missing.
    BaseDocument* boxRoomInTheViewer(Int32 width, Int32 height)
    {
        BaseDocument* doc = session->openScene("box-room");
        if (doc == nullptr)
            return nullptr;
        BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
        rd->SetInt32(RDATA_XRES, width);
        rd->SetInt32(RDATA_YRES, height);
        session->callCommand(ID_ZIZUZA_LIVE);
        return renderDlg != nullptr ? doc : nullptr;
    }
};

// The user's road: the command opens the live viewer, the render starts, and each new-image
// message brings the engine's image into the viewer, centred in its grey frame. (The box room's
// objects are movable: their groups are placeholders still, so the camera sees the grey
// environment.)
TEST_F(LiveViewerRenderTest, TheViewerShowsTheEnginesImageCentredInItsFrame)
{
    ASSERT_NE(boxRoomInTheViewer(160, 120), nullptr);
    EXPECT_EQ(renderDlg->HostOpenArgs().type, DLG_TYPE_ASYNC);
    EXPECT_EQ(renderDlg->HostOpenArgs().subId, 11999);
    EXPECT_EQ(renderDlg->GetTitle(), String("Live Viewer 2.25 R2.1"));
    // The toolbar's "Lock resolution", once the viewer read the scene's settings; then the
    // user makes the window larger than the locked image.
    mySettings->setParameterL(String(), kLockResolutionKey, 1.0, 0);
    rvlPrefs->infoMode = 1;
    renderDlg->Open(DLG_TYPE_ASYNC, ID_ZIZUZA_LIVE, 400, 400, 320, 260, 11999);
    renderDlg->HostPaint();

    session->postCore(MSG_ZIZUZA_START_RENDER, 0, 0);
    cRenderArea& area = renderDlg->renderArea;
    ASSERT_TRUE(waitFor([&] {
        return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && beautySamples() >= 16.0f &&
               area.viewBitmap->GetBw() == 160;
    }));
    const Int32 redraws = area.HostRedrawCount();
    session->postCore(MSG_ZIZUZA_REFRESH_VIEW, 0, 0);
    ASSERT_TRUE(waitFor([&] { return area.HostRedrawCount() > redraws; }));
    EXPECT_EQ(area.viewBitmap->GetBh(), 120);
    EXPECT_FALSE(renderDlg->needRefresh.load());

    const Filename shot = session->root() + Filename("live-viewer.png");
    ASSERT_TRUE(renderDlg->HostSavePng(shot));
    keepToLookAt(shot, "live-viewer.png");
    std::unique_ptr<HostCanvas> picture = renderDlg->HostPaint();
    const HostRect at = renderDlg->HostGadgetRect(RenderDialog::ID_AREA);
    const Int32 ix = at.x + (at.w - 160) / 2, iy = at.y + (at.h - 120) / 2;
    int centre[4] = {}, frame[4] = {}, outside[4] = {};
    picture->pixel(ix + 80, iy + 60, centre);
    picture->pixel(ix - 2, iy + 60, frame);
    picture->pixel(ix - 8, iy + 60, outside);
    EXPECT_GT(centre[0] + centre[1] + centre[2], 100) << "the lit room";
    EXPECT_NEAR(frame[0], 77, 2) << "the grey frame";
    EXPECT_EQ(frame[0], frame[2]);
    EXPECT_LT(outside[0] + outside[1] + outside[2], 10) << "black around the frame";

    // The image's context menu shows the engine's image in the host's picture viewer.
    session->answerNextPopup(LVMENU_PICTURE_VIEWER);
    RVLLIVE->interactive.store(1);
    EXPECT_TRUE(session->playGesture(*renderDlg, RenderDialog::ID_AREA, BFM_INPUT_MOUSERIGHT, {{at.w / 2, at.h / 2}}));
    const BaseBitmap* shown = HostShownBitmap();
    ASSERT_NE(shown, nullptr) << "nothing reached the picture viewer";
    EXPECT_EQ(shown->GetBw(), 160);
    EXPECT_EQ(shown->GetBh(), 120);
    UInt16 r = 0, g = 0, b = 0;
    shown->GetPixel(80, 60, &r, &g, &b);
    EXPECT_GT(r + g + b, 100) << "the lit room";
}

// A user who moves the box as soon as the render shows, before the host drew its views once:
// the draw after the change event (or the scan the start's own change event owed the export)
// binds the object checks to the user's document, and the move found there must still reach
// the render, with no further event.
TEST_F(LiveViewerRenderTest, AMoveBeforeTheFirstDrawReachesTheRender)
{
    rvlPrefs->allMovable = true;
    BaseDocument* doc = boxRoomInTheViewer(80, 60);
    ASSERT_NE(doc, nullptr);
    session->postCore(MSG_ZIZUZA_START_RENDER, 0, 0);
    ASSERT_TRUE(waitFor([] { return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && beautySamples() >= 1.0f; }));

    // The room's and the box's scatter nodes, in group 1 (main group input 2).
    ApiNode* main = mainGroupOf(RVLLIVE->renderTarget);
    ASSERT_NE(main, nullptr);
    ApiNode* group = main->connectedNodeIx(2);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getInt(A_PIN_COUNT), 2);
    ApiNode* boxScatter = group->connectedNodeIx(1);
    ASSERT_NE(boxScatter, nullptr);
    ASSERT_EQ(boxScatter->type(), NT_GEO_SCATTER);

    BaseObject* box = SceneBuilder(doc).objectNamed("Box");
    ASSERT_NE(box, nullptr);
    const uint64_t before = ApiRenderEngine::getCurrentChangeLevel();
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_CHANGE, box);
    box->SetRelPos(box->GetRelPos() + Vector64(-40.0, 0.0, 0.0));
    doc->EndUndo();
    session->objectEdited(box);
    const float movedX = float(box->GetMg().off.x * sceneScale);
    const auto sentX = [&] {
        const auto transforms = boxScatter->getMatrixArray(A_TRANSFORMS);
        return transforms.size > 0 ? transforms.data[0].m[0].w : 0.0f;
    };
    EXPECT_TRUE(waitFor([&] { return std::abs(sentX() - movedX) < 1e-4f && ApiRenderEngine::getCurrentChangeLevel() > before; }))
        << "the box stays at " << sentX() << ", moved to " << movedX;
    EXPECT_FALSE(sendThread->needFixOp(doc)) << "the draw bound the checks to the user's document";
}

} // namespace plugintest
