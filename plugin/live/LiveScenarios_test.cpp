// The live render as a user drives it, through the host's event paths only (commands, gadget
// presses, the attribute and object managers' edits with their undo steps and change events,
// document switches and closes, time changes), checked on what the user sees: the colour and
// place of the box in the engine's picture, or the engine's placements against the host's
// objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "export/ExportIds.h"
#include "export/updatemanager.h"
#include "live/LiveViewerCommands.h"
#include "live/RenderDialog.h"
#include "live/TimerMessage.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;

namespace scenarios {

// The engine's beauty image averaged over square blocks, so that the noise of a few samples
// does not decide what a place shows.
struct BlockPicture
{
    static constexpr Int32 kBlock = 4;
    Int32 columns = 0, rows = 0;
    std::vector<Vector64> means;  // 0 to 255 each

    struct Found
    {
        Int32 blocks = 0;
        Float x = 0.0, y = 0.0;  // the blocks' centroid in image pixels
    };

    Found find(const std::function<bool(const Vector64&)>& test) const
    {
        Found f;
        for (Int32 by = 0; by < rows; ++by)
            for (Int32 bx = 0; bx < columns; ++bx)
                if (test(means[size_t(by * columns + bx)]))
                {
                    ++f.blocks;
                    f.x += (bx + 0.5) * kBlock;
                    f.y += (by + 0.5) * kBlock;
                }
        if (f.blocks > 0)
            f.x /= f.blocks, f.y /= f.blocks;
        return f;
    }
};

bool isRed(const Vector64& c)
{
    return c.x >= 4.0 && c.x > 2.0 * c.y && c.x > 2.0 * c.z;
}
bool isGreen(const Vector64& c)
{
    return c.y >= 4.0 && c.y > 1.8 * c.x && c.y > 1.8 * c.z;
}
bool isBlue(const Vector64& c)
{
    return c.z >= 4.0 && c.z > 2.0 * c.x && c.z > 1.5 * c.y;
}

// The engine's picture of the scene as it stands now (its change level is the engine's
// current one) once it has the samples; false while it has not.
bool takePicture(BlockPicture& picture, float samples)
{
    if (ApiRenderEngine::getRenderImageChangeLevel() < ApiRenderEngine::getCurrentChangeLevel())
        return false;
    ApiRenderImage image {};
    if (!ApiRenderEngine::synchronousTonemap(RenderPassId(0), LDR_TONEMAP, image))
        return false;
    const bool current = image.calculatedSamples >= samples && image.changeLevel >= ApiRenderEngine::getCurrentChangeLevel() &&
                         image.type == LDR_RGBA && image.size.x >= BlockPicture::kBlock && image.size.y >= BlockPicture::kBlock;
    if (current)
    {
        picture.columns = Int32(image.size.x) / BlockPicture::kBlock;
        picture.rows = Int32(image.size.y) / BlockPicture::kBlock;
        picture.means.assign(size_t(picture.columns * picture.rows), Vector64());
        for (Int32 y = 0; y < picture.rows * BlockPicture::kBlock; ++y)
        {
            const auto* row = static_cast<const unsigned char*>(image.buffer) + size_t(y) * image.pitch;
            for (Int32 x = 0; x < picture.columns * BlockPicture::kBlock; ++x)
                picture.means[size_t((y / BlockPicture::kBlock) * picture.columns + x / BlockPicture::kBlock)] +=
                    Vector64(row[4 * x], row[4 * x + 1], row[4 * x + 2]) / Float(BlockPicture::kBlock * BlockPicture::kBlock);
        }
    }
    ApiRenderEngine::freeRenderImage(image);
    return current;
}

} // namespace scenarios

using namespace scenarios;

// The box room at 96 x 72 in the live viewer, started as the user starts it.
class LiveScenarioTest : public PluginEngineTest
{
protected:
    static constexpr float kSamples = 8.0f;

    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        rvlPrefs->allMovable = true;
    }

    // The box room with its box in the colour, its render size small.
    BaseDocument* boxRoom(const Vector64& boxColour = Vector64(0.8, 0.3, 0.2))
    {
        BaseDocument* doc = session->openScene("box-room");
        if (doc == nullptr)
            return nullptr;
        BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
        rd->SetInt32(RDATA_XRES, 96);
        rd->SetInt32(RDATA_YRES, 72);
        if (BaseMaterial* box = SceneBuilder(doc).materialNamed("Box"))
            box->SetParameter(DescID(MATERIAL_COLOR_COLOR), GeData(boxColour), DESCFLAGS_SET_0);
        return doc;
    }

    // The viewer's command, then its start; true once the engine's picture of the scene came.
    bool startInViewer(bool hostDraws = true)
    {
        session->callCommand(ID_ZIZUZA_LIVE);
        if (renderDlg == nullptr)
            return false;
        mySettings->setParameterL(String(), kLockResolutionKey, 1.0, 0);
        session->postCore(MSG_ZIZUZA_START_RENDER, 0, 0);
        if (!waitFor([&] { return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && takePicture(picture, kSamples); }))
            return false;
        // A host draws its views while the render starts.
        if (hostDraws)
            DrawViews(DRAWFLAGS_0);
        return true;
    }

    // Waits for the edit's change to reach the engine, then for its picture.
    ::testing::AssertionResult reachesThePicture(const std::function<void()>& edit)
    {
        const uint64_t before = ApiRenderEngine::getCurrentChangeLevel();
        edit();
        if (!waitFor([&] { return ApiRenderEngine::getCurrentChangeLevel() > before; }))
            return ::testing::AssertionFailure() << "the edit never reached the engine";
        if (!waitFor([&] { return takePicture(picture, kSamples); }))
            return ::testing::AssertionFailure() << "no picture after the edit";
        return ::testing::AssertionSuccess();
    }

    // As the object manager moves the box: one undo step, the object's messages, the change
    // event.
    void moveBox(BaseDocument* doc, Float dx)
    {
        BaseObject* box = SceneBuilder(doc).objectNamed("Box");
        ASSERT_NE(box, nullptr);
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, box);
        box->SetRelPos(box->GetRelPos() + Vector64(dx, 0.0, 0.0));
        doc->EndUndo();
        session->objectEdited(box);
    }

    // As the attribute manager recolours the box's material.
    void recolourBox(BaseDocument* doc, const Vector64& colour)
    {
        BaseMaterial* material = SceneBuilder(doc).materialNamed("Box");
        ASSERT_NE(material, nullptr);
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, material);
        session->setParameter(material, DescID(MATERIAL_COLOR_COLOR), GeData(colour));
        doc->EndUndo();
        EventAdd();
    }

    // As the host's window menu makes a document active.
    void activate(BaseDocument* doc)
    {
        SetActiveDocument(doc);
        session->postCore(EVMSG_DOCUMENTRECALCULATED);
        EventAdd();
    }

    BlockPicture picture;
};

// The rendered document closed while another one is open: the viewer renders the one left, and
// edits of it reach the picture.
TEST_F(LiveScenarioTest, ClosingTheRenderedDocumentRendersTheOneLeftAndItsEdits)
{
    BaseDocument* other = boxRoom(Vector64(0.2, 0.8, 0.3));
    BaseDocument* rendered = boxRoom();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(rendered, nullptr);
    ASSERT_TRUE(startInViewer());
    const BlockPicture::Found red = picture.find(isRed);
    ASSERT_GT(red.blocks, 4) << "the red box";

    ASSERT_TRUE(reachesThePicture([&] {
        KillDocument(rendered);
        session->postCore(EVMSG_DOCUMENTRECALCULATED);
        EventAdd();
    }));
    ASSERT_EQ(GetActiveDocument(), other);
    const BlockPicture::Found green = picture.find(isGreen);
    EXPECT_EQ(picture.find(isRed).blocks, 0);
    EXPECT_NEAR(green.blocks, red.blocks, red.blocks / 3 + 1) << "the green box where the red one stood";
    EXPECT_NEAR(green.x, red.x, 2.0);

    ASSERT_TRUE(reachesThePicture([&] { moveBox(other, -40.0); }));
    const BlockPicture::Found moved = picture.find(isGreen);
    EXPECT_LT(moved.x, green.x - 4.0) << "the green box moved left";
}

// The first material edit after a render start that the host has not drawn its views for yet,
// and the first after a switch to another document, reach the picture with no further event.
TEST_F(LiveScenarioTest, TheFirstRecolourAfterAStartOrASwitchReachesThePicture)
{
    for (const bool afterSwitch : {false, true})
    {
        SCOPED_TRACE(afterSwitch ? "after a switch" : "after a start");
        BaseDocument* doc = boxRoom();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(startInViewer(afterSwitch));
        if (afterSwitch)
        {
            doc = boxRoom(Vector64(0.8, 0.35, 0.2));
            ASSERT_TRUE(reachesThePicture([&] { activate(doc); }));
        }
        const BlockPicture::Found red = picture.find(isRed);
        ASSERT_GT(red.blocks, 4);
        ASSERT_TRUE(reachesThePicture([&] { recolourBox(doc, Vector64(0.2, 0.3, 0.8)); }));
        const BlockPicture::Found blue = picture.find(isBlue);
        EXPECT_EQ(picture.find(isRed).blocks, 0);
        EXPECT_NEAR(blue.blocks, red.blocks, red.blocks / 3 + 1) << "the box turned blue";
        EXPECT_NEAR(blue.x, red.x, 2.0);
        closeRenderDialog();
        session->runPending();
    }
}

// A move made while the render is paused shows once the user resumes it, with no further edit.
TEST_F(LiveScenarioTest, AMoveWhilePausedShowsAfterTheResume)
{
    BaseDocument* doc = boxRoom();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(startInViewer());
    const BlockPicture::Found before = picture.find(isRed);
    ASSERT_TRUE(session->pressGadget(*renderDlg, LV_PAUSE));
    ASSERT_TRUE(ApiRenderEngine::isRenderingPaused());
    moveBox(doc, -40.0);
    // The host's events of the move come and go while the render is paused.
    session->runFor(300);
    ASSERT_TRUE(session->pressGadget(*renderDlg, LV_PAUSE));
    ASSERT_FALSE(ApiRenderEngine::isRenderingPaused());
    EXPECT_TRUE(waitFor([&] { return takePicture(picture, kSamples) && picture.find(isRed).x < before.x - 4.0; }))
        << "the box stays at " << picture.find(isRed).x << ", was at " << before.x;
}

} // namespace plugintest
