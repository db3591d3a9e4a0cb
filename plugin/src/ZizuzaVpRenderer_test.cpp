#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ImageManager.h"
#include "ZizuzaVpRenderer.h"
#include "export/ExportIds.h"
#include "export/updatemanager.h"
#include "testing/PluginTestFixture.h"
#include "testing/ValueChanges.h"

namespace finalrendertest {

using namespace plugintest;

bool consoleHas(const std::string& part)
{
    const std::vector<std::string> lines = HostState::get().consoleLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

bool statusHas(const std::string& part)
{
    const std::vector<std::string> lines = HostState::get().statusLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string toolOutput(const std::string& command)
{
    return hosttest::runAndRead(command + " 2>&1");
}

// A break of the host's render thread, for driver calls made outside a host render.
class BreakingThread : public BaseThread
{
public:
    Bool TestBreak() override { return true; }
};

// A video post after the plug-in's, as another plug-in of the host would add one: at each
// frame's inner render, once the plug-in's has rendered, it looks at the engine nodes of the
// object named "Mover" while the render's object links still hold them.
struct MoverSeen
{
    Int32 frame = 0;
    Int32 fullFrames = 0, incrementalFrames = 0;
    Zizuza::ApiNode* mesh = nullptr;
    Zizuza::ApiNode* scatter = nullptr;
    bool meshValid = false;
    float sentX = 0.0f;
    Float hostX = 0.0;
    int meshChanges = 0, scatterChanges = 0;
};

struct MoverProbeLog
{
    std::vector<MoverSeen> frames;
    std::unique_ptr<ValueChanges> changes;
};
MoverProbeLog moverProbe;

constexpr Int32 kMoverProbe = 2300077;

class MoverProbe : public VideoPostData
{
public:
    static NodeData* Alloc() { return new MoverProbe(); }
    RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* call) override
    {
        if (call->vp != VIDEOPOSTCALL_INNER || !call->open)
            return RENDERRESULT_OK;
        MoverSeen seen;
        seen.frame = Int32(call->time.GetFrame(Float(call->fps)));
        seen.fullFrames = RVLLIVE->vpFullFrames;
        seen.incrementalFrames = RVLLIVE->vpIncrementalFrames;
        for (const ObjectLinker& linker : sendThread->linkers)
            for (const ObjectLink& link : linker.links)
        for (const ObjectLinker& linker : sendThread->linkers)
            for (const ObjectLink& link : linker.links)
                if (link.name == String("Mover"))
                {
                    seen.mesh = link.mesh;
                    seen.scatter = link.scatter;
                }
        if (seen.scatter != nullptr)
        {
            seen.meshValid = itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), seen.mesh);
            seen.sentX = seen.scatter->getMatrixArray(A_TRANSFORMS).data[0].m[0].w;
            BaseObject* mover = call->doc->GetFirstObject();
            while (mover != nullptr && mover->GetName() != String("Mover"))
                mover = mover->GetNext();
            seen.hostX = mover != nullptr ? mover->GetMg().off.x * sceneScale : -1.0;
            if (!moverProbe.changes)
            {
                moverProbe.changes = std::make_unique<ValueChanges>();
                moverProbe.changes->observe(seen.mesh);
                moverProbe.changes->observe(seen.scatter);
            }
            seen.meshChanges = moverProbe.changes->count(seen.mesh);
            seen.scatterChanges = moverProbe.changes->count(seen.scatter);
        }
        moverProbe.frames.push_back(seen);
        return RENDERRESULT_OK;
    }
};

// The "animated" scene with the plug-in's video post and a sample target of 4, as a user sets
// it up for a final render.
class FinalRenderTest : public PluginEngineTest
{
protected:
    BaseDocument* doc = nullptr;
    BaseVideoPost* post = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_EQ(RVLLIVE->interfaceReady.load(), 1);
        doc = session->openScene("animated");
        ASSERT_NE(doc, nullptr);
        post = BaseVideoPost::Alloc(ID_ZIZUZA_VIDEO_POST);
        ASSERT_NE(post, nullptr);
        doc->GetActiveRenderData()->InsertVideoPostLast(post);
        setSamples(4);
    }

    void setSamples(Int32 samples)
    {
        mySettings->setDocs(doc, true);
        mySettings->readParametersFromScene(1);
        BaseContainer* storage = doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER);
        ASSERT_NE(storage, nullptr);
        storage->SetInt32(3003, samples);
        // The info passes' target too.
        storage->SetInt32(3024, std::min(samples, 4));
    }

    BaseContainer* data() { return post->GetDataInstance(); }
};

TEST_F(FinalRenderTest, ThreeFramesExportOnceUpdateTwiceAndGiveTheLiveStateBack)
{
    data()->SetBool(VP_STAMP, true);
    RVLLIVE->setResolution(111, 77);
    const Int32 clayBefore = Int32(Zizuza::ApiRenderEngine::clayMode());
    const bool deviceBefore = Zizuza::ApiRenderEngine::getRenderDeviceActivity(0);
    RVLLIVE->setInteractive(1);

    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 16, 10);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(RVLLIVE->vpFullFrames, 1) << "frame 1 exported in full";
    EXPECT_EQ(RVLLIVE->vpIncrementalFrames, 2) << "frames 2 and 3 updated";

    EXPECT_EQ(RVLLIVE->width, 111);
    EXPECT_EQ(RVLLIVE->height, 77);
    EXPECT_EQ(Int32(Zizuza::ApiRenderEngine::clayMode()), clayBefore);
    EXPECT_EQ(Zizuza::ApiRenderEngine::getRenderDeviceActivity(0), deviceBefore);
    EXPECT_EQ(RVLLIVE->interactive.load(), 1);
    EXPECT_EQ(RVLLIVE->finalRenderActive.load(), 0);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_FINISHED);
    EXPECT_EQ(Zizuza::ApiRenderEngine::asyncTonemapType(), Zizuza::LDR_TONEMAP) << "the live viewer's tonemapping is back";

    // The stamp covers the whole 10-row image with its rows 10 to 19: the finished progress bar
    // (its bottom 4 rows) runs across the bottom 4 image rows, the rows above are the stamp's
    // background.
    const std::string png = run.frames[2].png.GetString().GetStdString();
    EXPECT_EQ(toolOutput("pngcheck -q " + png), "");
    AutoAlloc<BaseBitmap> image;
    ASSERT_EQ(image->Init(run.frames[2].png), IMAGERESULT_OK);
    ASSERT_EQ(image->GetBh(), 10);
    for (Int32 x : {0, 15})
    {
        UInt16 r, g, b;
        image->GetPixel(x, 9, &r, &g, &b);
        EXPECT_LT(r, 20) << x;
        EXPECT_GT(g, 150) << x;
        EXPECT_GT(g, b + 60) << x;
    }
    UInt16 r, g, b;
    image->GetPixel(15, 4, &r, &g, &b);
    EXPECT_LT(g, 150) << "above the bar";
}

// Frames 2 and 3 of an incremental render keep the moving box's engine mesh and scatter node:
// its move costs a transform write, and the transform follows the box.
TEST_F(FinalRenderTest, FollowingFramesMoveTheBoxByItsTransformOnly)
{
    ASSERT_TRUE(RegisterVideoPostPlugin(kMoverProbe, String("Mover probe"), 0, MoverProbe::Alloc, String(), 0, 0));
    moverProbe = MoverProbeLog();
    doc->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(kMoverProbe));
    ASSERT_EQ(data()->GetInt32(VP_UPDATE_MODE), 1);

    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 16, 10);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    ASSERT_EQ(moverProbe.frames.size(), 3u);
    const MoverSeen& first = moverProbe.frames[0];
    EXPECT_EQ(first.fullFrames, 1);
    ASSERT_NE(first.scatter, nullptr) << "the box is movable: it has its own link";
    for (size_t i = 0; i < 3; ++i)
    {
        const MoverSeen& seen = moverProbe.frames[i];
        SCOPED_TRACE(seen.frame);
        EXPECT_EQ(seen.fullFrames, 1) << "no frame after the first is exported";
        EXPECT_EQ(seen.incrementalFrames, Int32(i));
        EXPECT_EQ(seen.scatter, first.scatter);
        EXPECT_EQ(seen.mesh, first.mesh);
        EXPECT_TRUE(seen.meshValid);
        EXPECT_NEAR(seen.sentX, float(seen.hostX), 1e-4f);
        EXPECT_EQ(seen.meshChanges, 0) << "the mesh is not written again";
        if (i > 0)
            EXPECT_GT(seen.scatterChanges, moverProbe.frames[i - 1].scatterChanges) << "the transform is written";
    }
    EXPECT_GT(moverProbe.frames[2].sentX, moverProbe.frames[0].sentX) << "the box moved along x";
    moverProbe.changes.reset();
}

TEST_F(FinalRenderTest, EveryFrameInFullWhenChangesAreNotUpdated)
{
    data()->SetInt32(VP_UPDATE_MODE, 0);
    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 8, 6);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    EXPECT_EQ(RVLLIVE->vpFullFrames, 3);
    EXPECT_EQ(RVLLIVE->vpIncrementalFrames, 0);
    EXPECT_EQ(RVLLIVE->analyzerInUse, 0);
}

TEST_F(FinalRenderTest, TimeLimitEndsTheFrameAtTheSamplesReached)
{
    setSamples(1000000);
    data()->SetFloat(VP_TIME_LIMIT, 2.0);
    const Float started = GeGetMilliSeconds();
    const RenderRun run = session->renderFrames(doc, {1}, 8, 6);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    EXPECT_GE(GeGetMilliSeconds() - started, 2000.0);
    const std::vector<std::string> lines = HostState::get().consoleLines();
    const auto cspp = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("cspp:", 0) == 0; });
    ASSERT_NE(cspp, lines.end()) << "the kernel's maximum became the samples reached";
    EXPECT_GT(std::stoi(cspp->substr(5)), 0);
    EXPECT_LT(std::stoi(cspp->substr(5)), 1000000);
}

TEST_F(FinalRenderTest, ASecondRenderIsRefused)
{
    RVLLIVE->finalRenderActive.store(1);
    const RenderRun run = session->renderFrames(doc, {1}, 8, 6);
    RVLLIVE->finalRenderActive.store(0);
    EXPECT_EQ(run.result, RENDERRESULT_USERBREAK);
    EXPECT_TRUE(statusHas("Cannot start render !!!"));
}

TEST_F(FinalRenderTest, ABreakDuringFrameTwoEndsTheRunAtOnce)
{
    std::atomic<bool> done {false};
    std::thread breaker([&] {
        // Frame 2 has started once two frames were counted; bounded like every test wait.
        for (Int32 i = 0; i < 1200000 && !done.load(); ++i)
        {
            if (RVLLIVE->vpFullFrames + RVLLIVE->vpIncrementalFrames >= 2)
            {
                session->renderBreak() = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const Float started = GeGetMilliSeconds();
    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 8, 6);
    done = true;
    breaker.join();
    EXPECT_EQ(run.result, RENDERRESULT_USERBREAK);
    EXPECT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_FINISHED);
    EXPECT_EQ(RVLLIVE->finalRenderActive.load(), 0);
    EXPECT_LT(GeGetMilliSeconds() - started, RVLLIVE->exportWaitLimitMs) << "the close did not wait for a frame that never ended";
}

// The driver's frame update stops at the host's break and leaves status 6, so the close goes
// on at once; a frame start while the send thread has work does nothing.
TEST_F(FinalRenderTest, ABrokenIncrementalFrameLeavesStatusFinished)
{
    BaseContainer settings = *data();
    ASSERT_TRUE(RVLLIVE->initVpRender(doc, &settings, 8, 6, 2));
    VideoPostStruct call;
    call.doc = doc;
    call.fps = doc->GetFps();
    call.time = BaseTime(1.0, Float(call.fps));
    EXPECT_EQ(RVLLIVE->startVpRender(doc, 1.0, &settings, &call, mySettings, 1.0, 2), 1);
    ASSERT_TRUE(waitFor([] { return sendThread->isFree(); }));

    BreakingThread breaking;
    call.thread = &breaking;
    call.time = BaseTime(2.0, Float(call.fps));
    EXPECT_EQ(RVLLIVE->startVpRender(doc, 2.0, &settings, &call, mySettings, 1.0, 2), 0);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_FINISHED);
    EXPECT_EQ(RVLLIVE->vpIncrementalFrames, 0);

    const Float started = GeGetMilliSeconds();
    RVLLIVE->VpRenderFinished();
    EXPECT_LT(GeGetMilliSeconds() - started, RVLLIVE->exportWaitLimitMs);
    EXPECT_EQ(RVLLIVE->finalRenderActive.load(), 0);
}

// A controller whose engine cannot start (the library runs for the plug-in's controller
// already) refuses the render and gives its state back.
TEST_F(FinalRenderTest, ARefusedOpenUndoesTheFinalRenderState)
{
    zizuzaLive other;
    other.setInteractive(1);
    other.setResolution(31, 17);
    BaseContainer settings = *data();
    EXPECT_EQ(other.initVpRender(doc, &settings, 8, 6, 2), 0);
    EXPECT_EQ(other.finalRenderActive.load(), 0);
    EXPECT_EQ(other.analyzerInUse, 0);
    EXPECT_EQ(other.interactive.load(), 1);
    EXPECT_EQ(other.width, 31);
    EXPECT_EQ(other.height, 17);
}

TEST_F(FinalRenderTest, PassFilesLayeredAndPerPass)
{
    const std::string out = session->root().GetString().GetStdString() + "/out";
    data()->SetBool(VP_PASSES_ON, true);
    // The info passes' sample target.
    data()->SetInt32(3356, 4);
    data()->SetFilename(VP_PASS_FILE, Filename(String((out + "/shot").c_str())));
    for (Int32 id : {3301, 3302, 3303, 3335, 3346})
        data()->SetBool(id, true);
    data()->SetBool(VP_LAYER_MASK_FIRST + 1, true);
    data()->SetBool(VP_LAYER_MASK_FIRST + 4, true);
    GeFCreateDir(Filename(String(out.c_str())));

    // One layered EXR per frame, 32 bits, with the two render layer masks.
    data()->SetInt32(VP_PASS_FORMAT, 3);
    data()->SetBool(VP_LAYERED_FILE, true);
    data()->SetInt32(VP_PASS_DEPTH, 2);
    ASSERT_EQ(session->renderFrames(doc, {7}, 8, 6).result, RENDERRESULT_OK);
    const std::string header = toolOutput("exrheader " + out + "/shot0007.exr");
    for (const char* layer : {"RLMask2", "RLMask5"})
        EXPECT_NE(header.find(layer), std::string::npos) << layer << " in\n" << header;

    // Per-pass folders of PNG files: every layer gets its file.
    data()->SetInt32(VP_PASS_FORMAT, 6);
    data()->SetBool(VP_LAYERED_FILE, false);
    data()->SetBool(VP_PER_PASS_FOLDERS, true);
    data()->SetInt32(VP_PASS_DEPTH, 0);
    data()->SetBool(VP_LAYER_MASK_FIRST + 1, false);
    data()->SetBool(VP_LAYER_MASK_FIRST + 4, false);
    ASSERT_EQ(session->renderFrames(doc, {12}, 8, 6).result, RENDERRESULT_OK);
    const std::string shortName = Zizuza::ApiInfo::renderPassShortName(Zizuza::RenderPassId(3));
    const std::string diffuse = out + "/" + shortName + "/shot_" + shortName + "_0012.png";
    EXPECT_EQ(toolOutput("pngcheck -q " + diffuse), "");
    for (Int32 pass : {1, 2, 3, 100003})
    {
        const std::string s = Zizuza::ApiInfo::renderPassShortName(Zizuza::RenderPassId(pass));
        EXPECT_TRUE(GeFExist(Filename(String((out + "/" + s + "/shot_" + s + "_0012.png").c_str())))) << s;
    }

    // A layered PSD that ImageMagick lists: with the beauty pass, the engine's images
    // [beauty, emit, environment] become the layers environment, emit, beauty.
    data()->SetInt32(VP_PASS_FORMAT, 2);
    data()->SetBool(VP_LAYERED_FILE, true);
    data()->SetBool(VP_INCLUDE_BEAUTY, true);
    for (Int32 id : {3303, 3335, 3346})
        data()->SetBool(id, false);
    ASSERT_EQ(session->renderFrames(doc, {3}, 8, 6).result, RENDERRESULT_OK);
    const auto name = [](Int32 pass) { return getPassName(pass).GetStdString(); };
    const std::string listed = toolOutput("identify -format '%m %w %h %l|' " + out + "/shot0003.psd");
    EXPECT_EQ(listed, "PSD 8 6 |PSD 8 6 " + name(2) + "|PSD 8 6 " + name(1) + "|PSD 8 6 " + name(0) + "|");
}

TEST_F(FinalRenderTest, AFailedLayeredSaveIsLogged)
{
    data()->SetBool(VP_PASSES_ON, true);
    data()->SetBool(3301, true);
    data()->SetInt32(VP_PASS_FORMAT, 3);
    // Outside the sandbox: the host refuses the write.
    data()->SetFilename(VP_PASS_FILE, Filename(String("/nonexistent-folder/shot")));
    ASSERT_EQ(session->renderFrames(doc, {1}, 8, 6).result, RENDERRESULT_OK);
    EXPECT_TRUE(consoleHas("could'nt be saved!!!!"));
}

TEST(VpRendererNames, PassFileNamesAreSafe)
{
    ZizuzaVpRenderer vp;
    vp.passFormat = passFormatId(6);
    vp.perPassFolders = 1;
    const Filename file(String("/out/shot"));
    EXPECT_EQ(vp.separatePassFile(file, String("S"), 12).GetString(), String("/out/S/shot_S_0012.png"));
    EXPECT_EQ(vp.separatePassFile(file, String("../x/y"), 1).GetString(), String("/out/__x_y/shot___x_y_0001.png"));
    vp.passFormat = passFormatId(3);
    EXPECT_EQ(vp.layeredPassFile(file, 7).GetString(), String("/out/shot0007.exr"));
    const std::pair<const char*, const char*> names[] = {{"a/b", "a_b"}, {"..", "_"}, {"", "_"}, {"ok.name", "ok.name"}, {"a\\b", "a_b"}};
    for (const auto& [in, safe] : names)
        EXPECT_EQ(safeFileNamePart(String(in)), String(safe)) << in;
}

// The region button copies only the values that lie in 0 to 1.
TEST_F(FinalRenderTest, RegionButtonTakesOnlyValuesInRange)
{
    data()->SetFloat(1018, 0.1);
    data()->SetFloat(1019, 0.2);
    data()->SetFloat(1031, 1.5);
    data()->SetFloat(1032, 0.25);
    data()->SetFloat(1033, -0.5);
    data()->SetFloat(1034, 2.0);
    DescriptionCommand command;
    command.id = DescID(VP_APPLY_REGION);
    ASSERT_TRUE(post->Message(MSG_DESCRIPTION_COMMAND, &command));
    EXPECT_EQ(data()->GetFloat(1018), 0.1);
    EXPECT_EQ(data()->GetFloat(1019), 0.25);
    EXPECT_EQ(data()->GetFloat(1020), 0.0);
    EXPECT_EQ(data()->GetFloat(1021), 0.0);
}

} // namespace finalrendertest
