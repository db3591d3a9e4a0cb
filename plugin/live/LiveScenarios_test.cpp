// The live render as a user drives it, through the host's event paths only (commands, gadget
// presses, the attribute and object managers' edits with their undo steps and change events,
// document switches and closes, time changes), checked on what the user sees: the colour and
// place of the box in the engine's picture, or the engine's placements against the host's
// objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Commands.h"
#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "settings/Settings.h"
#include "settings/SettingsTable.h"
#include "export/ExportIds.h"
#include "export/updatemanager.h"
#include "live/LiveViewerCommands.h"
#include "live/LiveUpdates.h"
#include "live/RenderDialog.h"
#include "live/TimerMessage.h"
#include "testing/PluginTestFixture.h"
#include "HostAnimation.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;

namespace scenarios {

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

// A picture of 8-bit pixels, looked at in square blocks, so that the noise of a few samples
// does not decide what a place shows.
struct BlockPicture
{
    static constexpr Int32 kBlock = 4;
    Int32 width = 0, height = 0;
    std::vector<Vector64> pixels;

    struct Found
    {
        Int32 blocks = 0;
        Float x = 0.0, y = 0.0;  // the blocks' centroid in image pixels
    };

    void fill(Int32 w, Int32 h, const std::function<Vector64(Int32, Int32)>& pixel)
    {
        width = w;
        height = h;
        pixels.resize(size_t(w) * size_t(h));
        for (Int32 y = 0; y < h; ++y)
            for (Int32 x = 0; x < w; ++x)
                pixels[size_t(y * w + x)] = pixel(x, y);
    }

    Vector64 blockMean(Int32 bx, Int32 by) const
    {
        Vector64 sum;
        for (Int32 y = by * kBlock; y < (by + 1) * kBlock; ++y)
            for (Int32 x = bx * kBlock; x < (bx + 1) * kBlock; ++x)
                sum += pixels[size_t(y * width + x)];
        return sum / Float(kBlock * kBlock);
    }

    Found find(const std::function<bool(const Vector64&)>& test) const
    {
        Found f;
        for (Int32 by = 0; by < height / kBlock; ++by)
            for (Int32 bx = 0; bx < width / kBlock; ++bx)
                if (test(blockMean(bx, by)))
                {
                    ++f.blocks;
                    f.x += (bx + 0.5) * kBlock;
                    f.y += (by + 0.5) * kBlock;
                }
        if (f.blocks > 0)
            f.x /= f.blocks, f.y /= f.blocks;
        return f;
    }

    // The columns where the red box fades into the room along its middle rows (between a
    // quarter and three quarters of its full red): a sharp box has about one at each side, a
    // blurred one as many as it moves while the shutter is open. -1 without a red box.
    Int32 softColumns() const
    {
        const Found box = find(isRed);
        if (box.blocks == 0)
            return -1;
        const Int32 from = std::max(Int32(box.y) - 6, 0), to = std::min(Int32(box.y) + 6, height - 1);
        std::vector<Float> redness(size_t(width), 0.0);
        for (Int32 x = 0; x < width; ++x)
            for (Int32 y = from; y <= to; ++y)
            {
                const Vector64& p = pixels[size_t(y * width + x)];
                redness[size_t(x)] += (p.x - 0.5 * (p.y + p.z)) / Float(to - from + 1);
            }
        const Float full = *std::max_element(redness.begin(), redness.end());
        return Int32(std::count_if(redness.begin(), redness.end(), [full](Float r) { return r > 0.25 * full && r < 0.75 * full; }));
    }
};

// The engine's picture of the scene as it stands now (its change level is the engine's
// current one) once it has the samples; false while it has not.
bool takePicture(BlockPicture& picture, float samples)
{
    // While an export builds the scene anew the render target has nothing to tonemap.
    ApiNode* target = ApiRenderEngine::getRenderTargetNode();
    if (target == nullptr || target->inputNode(P_MESH) == nullptr ||
        ApiRenderEngine::getRenderImageChangeLevel() < ApiRenderEngine::getCurrentChangeLevel())
        return false;
    ApiRenderImage image {};
    if (!ApiRenderEngine::synchronousTonemap(RenderPassId(0), LDR_TONEMAP, image))
        return false;
    const bool current = image.calculatedSamples >= samples && image.changeLevel >= ApiRenderEngine::getCurrentChangeLevel() &&
                         image.type == LDR_RGBA && image.size.x >= BlockPicture::kBlock && image.size.y >= BlockPicture::kBlock;
    if (current)
        picture.fill(Int32(image.size.x), Int32(image.size.y), [&](Int32 x, Int32 y) {
            const auto* p = static_cast<const unsigned char*>(image.buffer) + size_t(y) * image.pitch + 4 * size_t(x);
            return Vector64(p[0], p[1], p[2]);
        });
    ApiRenderEngine::freeRenderImage(image);
    return current;
}

// A picture the host's render wrote.
bool readPicture(BlockPicture& picture, const Filename& png)
{
    AutoAlloc<BaseBitmap> image;
    if (image->Init(png) != IMAGERESULT_OK)
        return false;
    picture.fill(image->GetBw(), image->GetBh(), [&](Int32 x, Int32 y) {
        UInt16 r = 0, g = 0, b = 0;
        image->GetPixel(x, y, &r, &g, &b);
        return Vector64(r, g, b);
    });
    return true;
}

} // namespace scenarios

using namespace scenarios;

// The box room at 96 x 72 in the live viewer, started as the user starts it.
class LiveScenarioTest : public PluginEngineTest
{
protected:
    // The samples a picture is looked at with: 8 show the box's place and colour in blocks;
    // the blur's soft columns, counted in single columns, are looked at with more.
    float samples = 8.0f;

    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        rvlPrefs->allMovable = true;
        // The viewer's check switches and scan state as a new session has them (they live for
        // the process, and tests before may have switched them).
        checkCamera = checkMaterial = checkLight = true;
        inDragCheck.store(1);
        msgTimeChange = msgChange = msgAsyncEditor = 0;
        checkInProgress = false;
        checkBusy = 0;
        // No material or node editor has sent a change of its own yet.
        matHandled.store(-1);
        oglHandled.store(-1);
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

    // The viewer's command, then its start posted; false without a viewer.
    bool postStartInViewer()
    {
        session->callCommand(ID_ZIZUZA_LIVE);
        if (renderDlg == nullptr)
            return false;
        mySettings->setParameterL(String(), kLockResolutionKey, 1.0, 0);
        session->postCore(MSG_ZIZUZA_START_RENDER, 0, 0);
        return true;
    }

    // The viewer's command, then its start; true once the engine's picture of the scene came.
    bool startInViewer()
    {
        if (!postStartInViewer() ||
            !waitFor([&] { return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && takePicture(picture, samples); }))
            return false;
        // A host draws its views while the render starts.
        DrawViews(DRAWFLAGS_0);
        return true;
    }

    // Waits for a condition of other threads without running the host's loop: nothing the loop
    // would run meanwhile (a window's timer scan, the engine's refresh message) comes before the
    // test's next step.
    static bool waitWithoutTheLoop(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Waits for the edit's change to reach the engine, then for its picture.
    ::testing::AssertionResult reachesThePicture(const std::function<void()>& edit)
    {
        const uint64_t before = ApiRenderEngine::getCurrentChangeLevel();
        edit();
        if (!waitFor([&] { return ApiRenderEngine::getCurrentChangeLevel() > before; }))
            return ::testing::AssertionFailure() << "the edit never reached the engine";
        if (!waitFor([&] { return takePicture(picture, samples); }))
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

    // The red box recoloured blue in the attribute manager: the picture shows a blue box where
    // the red one stood, and no red.
    void expectRecolourShows(BaseDocument* doc, BlockPicture::Found* recoloured = nullptr)
    {
        const BlockPicture::Found red = picture.find(isRed);
        ASSERT_GT(red.blocks, 4) << "the red box";
        ASSERT_TRUE(reachesThePicture([&] { recolourBox(doc, Vector64(0.2, 0.3, 0.8)); }));
        const BlockPicture::Found blue = picture.find(isBlue);
        EXPECT_EQ(picture.find(isRed).blocks, 0);
        EXPECT_NEAR(blue.blocks, red.blocks, red.blocks / 3 + 1) << "the box turned blue";
        EXPECT_NEAR(blue.x, red.x, 2.0);
        if (recoloured != nullptr)
            *recoloured = blue;
    }

    // As the host's window menu makes a document active.
    void activate(BaseDocument* doc)
    {
        SetActiveDocument(doc);
        session->postCore(EVMSG_DOCUMENTRECALCULATED);
        EventAdd();
    }

    // The box room whose box carries the plug-in's object tag (its motion blur: the transform)
    // and moves 40 units a frame along x, at frame 10 in the room's middle (or stands there);
    // the camera's tag asks for motion blur (or not) over a shutter of one frame.
    BaseDocument* movingBoxRoom(bool blur, bool moving = true)
    {
        BaseDocument* doc = boxRoom();
        if (doc == nullptr)
            return nullptr;
        SceneBuilder scene(doc);
        BaseObject* box = scene.objectNamed("Box");
        const Float fps = Float(doc->GetFps());
        if (moving)
            HostAnimateMatrix(box, [rest = box->GetMl(), fps](Float seconds) {
                Matrix64 m = rest;
                m.off.x = 40.0 * (seconds * fps - 10.0);
                return m;
            });
        box->MakeTag(ID_ZIZUZA_OBJECT_TAG);
        BaseTag* tag = scene.objectNamed("Camera")->MakeTag(ID_ZIZUZA_CAMERA_TAG);
        tag->SetParameter(DescID(kCameraTagMotionBlur), GeData(Int32(blur ? 1 : 0)), DESCFLAGS_SET_0);
        tag->SetParameter(DescID(kCameraTagShutter), GeData(1.0 / fps), DESCFLAGS_SET_0);
        doc->SetTime(BaseTime(10.0, fps));
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        return doc;
    }

    static constexpr Int32 kCameraTagMotionBlur = 1448, kCameraTagShutter = 1449;
    // The render settings' maximum samples.
    static constexpr Int32 kSettingsMaxSamples = 3003;

    // Two documents built alike (the other's box green), the second rendered in the viewer and
    // then closed: the viewer renders the one left, its green box where the red one stood. The
    // documents' objects keep equal counters: the first scan of the one left must not take the
    // closed one's for its own. Returns the document left.
    BaseDocument* closeTheRenderedOneOfTwo()
    {
        BaseDocument* result = nullptr;
        [&] {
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
            result = other;
        }();
        return result;
    }

    BlockPicture picture;
};

// The rendered document closed while another one is open: the viewer renders the one left.
TEST_F(LiveScenarioTest, ClosingTheRenderedDocumentRendersTheOneLeft)
{
    ASSERT_NO_FATAL_FAILURE(closeTheRenderedOneOfTwo());
}

// ... and edits of the one left reach the picture, though the move's change event may come while
// the render of the one left still exports.
TEST_F(LiveScenarioTest, ClosingTheRenderedDocumentRendersTheOneLeftAndItsEdits)
{
    BaseDocument* other = nullptr;
    ASSERT_NO_FATAL_FAILURE(other = closeTheRenderedOneOfTwo());
    ASSERT_NE(other, nullptr);
    const Float before = picture.find(isGreen).x;
    ASSERT_TRUE(reachesThePicture([&] { moveBox(other, -40.0); }));
    EXPECT_LT(picture.find(isGreen).x, before - 4.0) << "the green box moved left";
}

// The first material edit after a render start, and the first after a switch to another
// document, made as soon as the start's export is done and before the host's loop ran anything
// after it: the object checks still look at the export's copy until the draw of the edit's own
// change event binds them to the user's document, and the edit reaches the picture with no
// further event.
TEST_F(LiveScenarioTest, TheFirstRecolourAfterAStartOrASwitchReachesThePicture)
{
    for (const bool afterSwitch : {false, true})
    {
        SCOPED_TRACE(afterSwitch ? "after a switch" : "after a start");
        BaseDocument* doc = boxRoom();
        ASSERT_NE(doc, nullptr);
        if (afterSwitch)
        {
            ASSERT_TRUE(startInViewer());
            doc = boxRoom(Vector64(0.8, 0.35, 0.2));
            activate(doc);
        }
        else
            ASSERT_TRUE(postStartInViewer());
        // The loop runs until the render of the document starts, then stands still while the
        // export ends and the first image comes.
        ASSERT_TRUE(waitFor([&] {
            const Int32 status = RVLLIVE->getStatus();
            return RVLLIVE->getActDoc() == doc && (status == RENDERSTATUS_EXPORTING || status == RENDERSTATUS_RENDERING);
        }));
        ASSERT_TRUE(waitWithoutTheLoop([&] { return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && takePicture(picture, samples); }));
        ASSERT_NO_FATAL_FAILURE(expectRecolourShows(doc));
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
    EXPECT_TRUE(waitFor([&] { return takePicture(picture, samples) && picture.find(isRed).x < before.x - 4.0; }))
        << "the box stays at " << picture.find(isRed).x << ", was at " << before.x;
}

// While scans are too slow (a loaded machine) an update step leaves out the speculative walks,
// but never a change the dirty scan has already found: each move still reaches the picture.
TEST_F(LiveScenarioTest, EveryMoveShowsWhileScansAreTooSlow)
{
    BaseDocument* doc = boxRoom();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(startInViewer());
    // As a scan over the time limit leaves it, for longer than the test runs.
    struct SlowScans
    {
        const Int32 keptWait = waitIndragTime;
        SlowScans()
        {
            inDragCheck.store(0);
            waitIndragTime = GeGetTimer() + 1000000000;
        }
        ~SlowScans()
        {
            waitIndragTime = keptWait;
            inDragCheck.store(1);
        }
    } slowScans;
    for (const Float dx : {-40.0, 80.0, -60.0})
    {
        SCOPED_TRACE(dx);
        const Float before = picture.find(isRed).x;
        EXPECT_TRUE(reachesThePicture([&] { moveBox(doc, dx); }));
        const Float shift = picture.find(isRed).x - before;
        EXPECT_GT(dx < 0 ? -shift : shift, 4.0) << "the box moved the way the user moved it: " << shift;
    }
}

// The moving box blurs in the live render while the camera tag asks for motion blur, as the user
// switches it off and on again in the attribute manager, and at the next frame.
TEST_F(LiveScenarioTest, TheMovingBoxBlursLiveWhileTheCameraTagAsks)
{
    BaseDocument* doc = movingBoxRoom(true);
    ASSERT_NE(doc, nullptr);
    samples = 16.0f;
    ASSERT_TRUE(startInViewer());
    BaseTag* tag = SceneBuilder(doc).objectNamed("Camera")->GetTag(ID_ZIZUZA_CAMERA_TAG);
    const auto setBlur = [&](bool on) {
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, tag);
        session->setParameter(tag, DescID(kCameraTagMotionBlur), GeData(Int32(on ? 1 : 0)));
        doc->EndUndo();
        EventAdd();
    };
    // The box moves about 15 pixels a frame in the picture.
    const Int32 blurred = picture.softColumns();
    EXPECT_GT(blurred, 10) << "blurred at the start";
    ASSERT_TRUE(reachesThePicture([&] { setBlur(false); }));
    const Int32 sharp = picture.softColumns();
    EXPECT_GE(sharp, 0);
    EXPECT_LT(sharp, 6) << "sharp without blur";
    const Float sharpX = picture.find(isRed).x;
    ASSERT_TRUE(reachesThePicture([&] { setBlur(true); }));
    EXPECT_GT(picture.softColumns(), 10) << "blurred again";
    ASSERT_TRUE(reachesThePicture([&] { session->setTime(doc, BaseTime(11.0, Float(doc->GetFps()))); }));
    EXPECT_GT(picture.softColumns(), 10) << "blurred at the next frame";
    EXPECT_GT(picture.find(isRed).x, sharpX + 4.0) << "the box moved on";
}

// A box that stands still is sharp with motion blur on, also after the user moved it: the
// other frames of its shutter show it where it stands now, not where the render started.
TEST_F(LiveScenarioTest, AStillBoxMovedWithBlurOnIsSharpInItsNewPlace)
{
    BaseDocument* doc = movingBoxRoom(true, false);
    ASSERT_NE(doc, nullptr);
    samples = 16.0f;
    ASSERT_TRUE(startInViewer());
    const Float startX = picture.find(isRed).x;
    ASSERT_TRUE(reachesThePicture([&] { moveBox(doc, -40.0); }));
    EXPECT_LT(picture.softColumns(), 6);
    EXPECT_LT(picture.find(isRed).x, startX - 12.0) << "the whole box moved";
}

// The final render's frame of the moving box: blurred with the camera tag's motion blur on,
// sharp with it off.
TEST_F(LiveScenarioTest, TheFinalFrameBlursTheMovingBoxWhenTheCameraTagAsks)
{
    Int32 soft[2] = {-1, -1};
    for (const bool blur : {false, true})
    {
        BaseDocument* doc = movingBoxRoom(blur);
        ASSERT_NE(doc, nullptr);
        doc->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(ID_ZIZUZA_VIDEO_POST));
        mySettings->setDocs(doc, true);
        mySettings->readParametersFromScene(1);
        BaseContainer* storage = doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER);
        ASSERT_NE(storage, nullptr);
        storage->SetInt32(kSettingsMaxSamples, 16);
        const RenderRun run = session->renderFrames(doc, {10}, 96, 72);
        ASSERT_EQ(run.result, RENDERRESULT_OK);
        ASSERT_EQ(run.frames.size(), 1u);
        ASSERT_TRUE(readPicture(picture, run.frames[0].png));
        soft[blur] = picture.softColumns();
        KillDocument(doc);
    }
    EXPECT_GE(soft[0], 0);
    EXPECT_LT(soft[0], 6) << "sharp without blur";
    EXPECT_GT(soft[1], 10) << "blurred with it";
}

// The daylight the viewer's Objects menu makes lights the sky; deleting it, as the object
// manager does, gives the environment back, and undoing the delete brings the daylight again.
TEST_F(LiveScenarioTest, TheDaylightOfTheObjectsMenuGoesWithItsDeleteAndComesWithItsUndo)
{
    // A box under the open sky.
    BaseDocument* doc = session->newDocument();
    SceneBuilder(doc)
        .renderSize(96, 72)
        .material("Box", Mmaterial)
        .box("Box", Vector64(100, 100, 100))
        .tag(texture("Box"))
        .camera("Camera")
        .at(Vector64(0, 50, -400))
        .sceneCamera("Camera");
    ASSERT_TRUE(startInViewer());
    // The sky above the box: the top two rows of blocks, by green and blue. The daylight's sky
    // is a deep blue far above white; its red, sampled by wavelength, still swings across zero
    // at a few samples, which would make a mean of all three channels a toss of that noise.
    const auto sky = [&] {
        Float sum = 0.0;
        const Int32 columns = picture.width / BlockPicture::kBlock;
        for (Int32 by = 0; by < 2; ++by)
            for (Int32 bx = 0; bx < columns; ++bx)
            {
                const Vector64 c = picture.blockMean(bx, by);
                sum += (c.y + c.z) / 2.0;
            }
        return sum / Float(2 * columns);
    };
    const Float environment = sky();
    ASSERT_TRUE(reachesThePicture([&] { ASSERT_TRUE(session->pickMenu(*renderDlg, ID_CMD_DAYLIGHT)); }));
    BaseObject* daylight = SceneBuilder(doc).objectNamed("ZizuzaDayLight");
    ASSERT_NE(daylight, nullptr);
    const Float lit = sky();
    ASSERT_GT(lit, environment + 40.0) << "the daylight's sky";
    ASSERT_TRUE(reachesThePicture([&] {
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_DELETE, daylight);
        daylight->Remove();
        doc->EndUndo();
        EventAdd();
    }));
    EXPECT_NEAR(sky(), environment, 15.0) << "the environment again";
    ASSERT_TRUE(reachesThePicture([&] {
        doc->DoUndo();
        EventAdd();
    }));
    EXPECT_NEAR(sky(), lit, 15.0) << "the daylight again";
}

// A region dragged from the image's last pixel outward covers that pixel alone: the render
// goes on there, its images come, and nobody is asked anything.
TEST_F(LiveScenarioTest, ARegionDraggedOutOfTheImagesCornerRendersItsPixelWithoutAQuestion)
{
    BaseDocument* doc = boxRoom();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(startInViewer());
    // The viewer shows the image, centred in its area, once a refresh found one of the
    // render's size: the engine's tonemapped images may not be there at the first ask, and the
    // area places the user's drag by the image it shows.
    const auto shown = [&] {
        const BaseBitmap* view = renderDlg->renderArea.viewBitmap;
        return view != nullptr && view->GetBw() == picture.width && view->GetBh() == picture.height;
    };
    ASSERT_TRUE(waitFor([&] {
        if (!shown())
            session->postCore(MSG_ZIZUZA_REFRESH_VIEW, 0, 0);
        return shown();
    }));
    renderDlg->HostPaint();
    ASSERT_TRUE(session->pressGadget(*renderDlg, LV_REGION));
    const HostRect area = renderDlg->HostGadgetRect(RenderDialog::ID_AREA);
    const Int32 x = (area.w - picture.width) / 2 + picture.width - 1, y = (area.h - picture.height) / 2 + picture.height - 1;
    EXPECT_TRUE(session->playGesture(*renderDlg, RenderDialog::ID_AREA, BFM_INPUT_MOUSELEFT, {{x, y}, {x + 25, y + 20}, {x + 45, y + 30}}));
    bool active = false;
    Vec2<uint32_t> lo {}, hi {};
    ApiRenderEngine::getRenderRegion(active, lo, hi);
    EXPECT_TRUE(active);
    EXPECT_EQ(lo.x, uint32_t(picture.width - 1));
    EXPECT_EQ(lo.y, uint32_t(picture.height - 1));
    EXPECT_EQ(hi.x, lo.x);
    EXPECT_EQ(hi.y, lo.y);
    // The images come as the region renders: its samples count for the whole film, so a
    // pixel's image is asked for before it has one.
    for (int image = 0; image < 3; ++image)
        ASSERT_TRUE(waitFor([&] { return takePicture(picture, 0.0f); })) << "no image of the region";
    EXPECT_TRUE(session->questions().empty()) << session->questions().front().second;
}

// The HDR sky and the IES light of the viewer's Objects menu come with placeholder file names
// the user has not set yet: neither they nor the next export ask the user anything.
TEST_F(LiveScenarioTest, ANewHdrSkyAndIesLightAskNothing)
{
    BaseDocument* doc = boxRoom();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(startInViewer());
    for (const Int32 command : {ID_CMD_HDRI_ENVIRONMENT, ID_CMD_IES_LIGHT})
        ASSERT_TRUE(reachesThePicture([&] { ASSERT_TRUE(session->pickMenu(*renderDlg, command)); })) << command;
    ASSERT_NE(SceneBuilder(doc).objectNamed("ZizuzaSky"), nullptr);
    ASSERT_NE(SceneBuilder(doc).objectNamed("ZizuzaLight"), nullptr);
    // The next export, as the viewer's start gives it.
    ASSERT_TRUE(reachesThePicture([&] { session->postCore(MSG_ZIZUZA_START_RENDER, 0, 0); }));
    ASSERT_TRUE(waitFor([&] { return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && takePicture(picture, samples); }));
    session->runFor(500);
    for (const auto& q : session->questions())
        ADD_FAILURE() << q.second;
}

// A render started for the host's viewport, without the live viewer, follows the user's edits
// as the viewer's render does.
TEST_F(LiveScenarioTest, ARenderStartedWithoutTheViewerFollowsTheEdits)
{
    BaseDocument* doc = boxRoom();
    ASSERT_NE(doc, nullptr);
    // The render takes the size of the host's view, small as the viewer's image is here.
    doc->GetRenderBaseDraw()->HostSetViewSize(96, 72);
    session->postCore(MSG_ZIZUZA_START_RENDER, 1, 0);
    ASSERT_TRUE(waitFor([&] { return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && takePicture(picture, samples); }));
    ASSERT_EQ(renderDlg, nullptr) << "no viewer opened";
    DrawViews(DRAWFLAGS_0);
    BlockPicture::Found blue;
    ASSERT_NO_FATAL_FAILURE(expectRecolourShows(doc, &blue));
    ASSERT_TRUE(reachesThePicture([&] { moveBox(doc, -40.0); }));
    EXPECT_LT(picture.find(isBlue).x, blue.x - 4.0) << "the box moved left";
}

// The objects the engine's scatter nodes place, one per clone: the cloner's own child, its
// template, is not one of them.
Int64 placedCount()
{
    ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
    if (root == nullptr)
        return -1;
    ApiNodeArray scatters;
    root->findNodes(NT_GEO_SCATTER, scatters, false);
    Int64 placed = 0;
    for (size_t i = 0; i < scatters.size(); ++i)
        if (ApiNode* scatter = scatters.get(i))
            placed += Int64(scatter->getMatrixArray(A_TRANSFORMS).size);
    return placed;
}

// The cloner scene in the viewer places as many cubes as the cloner's count says, as the user
// sets it in the attribute manager, down to none.
TEST_F(LiveScenarioTest, TheEnginePlacesAsManyClonesAsTheClonersCount)
{
    BaseDocument* doc = session->openScene("cloner");
    ASSERT_NE(doc, nullptr);
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_XRES, 96);
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_YRES, 72);
    BaseObject* cloner = SceneBuilder(doc).objectNamed("Cloner");
    ASSERT_NE(cloner, nullptr);
    ASSERT_TRUE(startInViewer());
    EXPECT_EQ(placedCount(), 5);
    for (const Int32 count : {2, 0})
    {
        ASSERT_TRUE(reachesThePicture([&] {
            doc->StartUndo();
            doc->AddUndo(UNDOTYPE_CHANGE, cloner);
            session->setParameter(cloner, DescID(MG_CLONER_COUNT), GeData(count));
            doc->EndUndo();
            EventAdd();
        })) << count;
        EXPECT_EQ(placedCount(), count);
    }
}

// The viewer's clay button greys the box; a recolour made while clay is on shows once clay is
// off. The viewer's material checks are switched off in its menu first, so that only the clay
// button's own check of the materials can bring the new colour.
TEST_F(LiveScenarioTest, ClayGreysTheBoxAndARecolourMadeMeanwhileShowsWhenClayEnds)
{
    BaseDocument* doc = boxRoom();
    ASSERT_NE(doc, nullptr);
    clay = 0;
    ASSERT_TRUE(startInViewer());
    const BlockPicture::Found red = picture.find(isRed);
    ASSERT_GT(red.blocks, 4) << "the red box";
    // The switch lives for the process: the tests after this one find it on.
    struct MaterialChecksBackOn
    {
        ~MaterialChecksBackOn() { checkMaterial = true; }
    } backOn;
    ASSERT_TRUE(session->pickMenu(*renderDlg, LV_CHECK_MATERIALS));
    ASSERT_FALSE(checkMaterial);

    ASSERT_TRUE(reachesThePicture([&] { ASSERT_TRUE(session->pressGadget(*renderDlg, LV_CLAY)); }));
    EXPECT_EQ(picture.find(isRed).blocks, 0) << "clay greys the red box";
    const Vector64 grey = picture.blockMean(Int32(red.x) / BlockPicture::kBlock, Int32(red.y) / BlockPicture::kBlock);
    EXPECT_LT(std::max({grey.x, grey.y, grey.z}) - std::min({grey.x, grey.y, grey.z}), 0.2 * grey.x + 4.0) << "grey where the box stands";

    recolourBox(doc, Vector64(0.2, 0.3, 0.8));
    session->runPending();
    ASSERT_TRUE(reachesThePicture([&] { ASSERT_TRUE(session->pressGadget(*renderDlg, LV_CLAY)); }));
    ASSERT_EQ(clay, 2);
    ASSERT_TRUE(reachesThePicture([&] { ASSERT_TRUE(session->pressGadget(*renderDlg, LV_CLAY)); }));
    ASSERT_EQ(clay, 0);
    // Clay's end reaches the engine at once; the recolour comes with the flush the press asks
    // for, a change level later.
    EXPECT_TRUE(waitFor([&] { return takePicture(picture, samples) && picture.find(isBlue).blocks > 0; }))
        << "the recolour made while clay was on";
    const BlockPicture::Found blue = picture.find(isBlue);
    EXPECT_EQ(picture.find(isRed).blocks, 0) << "not the colour from before clay";
    EXPECT_NEAR(blue.blocks, red.blocks, red.blocks / 3 + 1) << "the box in its new colour";
    EXPECT_NEAR(blue.x, red.x, 2.0);
}

} // namespace plugintest
