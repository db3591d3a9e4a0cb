#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "live/ImageManager.h"
#include "ZizuzaVpRenderer.h"
#include "core/StatisticsTexts.h"
#include "export/ExportIds.h"
#include "export/LightCollector.h"
#include "live/RenderDialog.h"
#include "materials/MatManager.h"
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
// frame's inner render, once the plug-in's has rendered, it hands the frame to the test while
// the render's engine scene is still in place.
std::function<void(VideoPostStruct*)> probeFrame;
constexpr Int32 kFrameProbe = 2300077;

class FrameProbe : public VideoPostData
{
public:
    static NodeData* Alloc() { return new FrameProbe(); }
    RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* call) override
    {
        if (call->vp == VIDEOPOSTCALL_INNER && call->open && probeFrame)
            probeFrame(call);
        return RENDERRESULT_OK;
    }
};

Int32 frameOf(const VideoPostStruct* call)
{
    return Int32(std::lround(call->time.Get() * Float(call->fps)));
}

BaseObject* topObjectNamed(BaseDocument* doc, const char* name)
{
    BaseObject* op = doc->GetFirstObject();
    while (op != nullptr && op->GetName() != String(name))
        op = op->GetNext();
    return op;
}

// What the probe saw of the object named "Mover" at one frame.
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

MoverSeen seeMover(VideoPostStruct* call, std::unique_ptr<ValueChanges>& changes)
{
    MoverSeen seen;
    seen.frame = frameOf(call);
    seen.fullFrames = RVLLIVE->liveFinalRender.vpFullFrames;
    seen.incrementalFrames = RVLLIVE->liveFinalRender.vpIncrementalFrames;
    for (const ObjectLinker& linker : sendThread->objectPass.linkers)
        for (const ObjectLink& link : linker.links)
            if (const BaseList2D* op = link.hostLink != nullptr ? link.hostLink->ForceGetLink() : nullptr;
                op != nullptr && op->GetName() == String("Mover"))
            {
                seen.mesh = link.mesh;
                seen.scatter = link.scatter;
            }
    BaseObject* mover = topObjectNamed(call->doc, "Mover");
    if (seen.scatter == nullptr || mover == nullptr)
        return seen;
    seen.meshValid = itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), seen.mesh);
    // No transform written reads as no number, which no expectation takes.
    const Zizuza::ApiArray<Zizuza::Matrix<float>> transforms = seen.scatter->getMatrixArray(A_TRANSFORMS);
    seen.sentX = transforms.size > 0 ? transforms.data[0].m[0].w : std::nanf("");
    seen.hostX = mover->GetMg().off.x * sceneScale;
    if (!changes)
    {
        changes = std::make_unique<ValueChanges>();
        changes->observe(seen.mesh);
        changes->observe(seen.scatter);
    }
    seen.meshChanges = changes->count(seen.mesh);
    seen.scatterChanges = changes->count(seen.scatter);
    return seen;
}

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

    // An 8 x 6 incremental final render opened with the settings, its frame at 1 s started
    // through call and the send thread done with it.
    void startFirstFrame(BaseContainer& settings, VideoPostStruct& call)
    {
        ASSERT_TRUE(RVLLIVE->initVpRender(doc, &settings, 8, 6, 2));
        call.doc = doc;
        call.fps = doc->GetFps();
        call.time = BaseTime(1.0, Float(call.fps));
        EXPECT_EQ(RVLLIVE->startVpRender(doc, 1.0, &settings, &call, mySettings, 1.0, 2), 1);
        ASSERT_TRUE(waitFor([] { return sendThread->isFree(); }));
    }

    // A probe video post after the plug-in's, called at every frame of the next renders.
    void probeWith(std::function<void(VideoPostStruct*)> probe)
    {
        ASSERT_TRUE(RegisterVideoPostPlugin(kFrameProbe, String("Frame probe"), 0, FrameProbe::Alloc, String(), 0, 0));
        probeFrame = std::move(probe);
        doc->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(kFrameProbe));
    }
    void TearDown() override
    {
        probeFrame = nullptr;
        PluginEngineTest::TearDown();
    }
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
    EXPECT_EQ(RVLLIVE->liveFinalRender.vpFullFrames, 1) << "frame 1 exported in full";
    EXPECT_EQ(RVLLIVE->liveFinalRender.vpIncrementalFrames, 2) << "frames 2 and 3 updated";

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
    std::vector<MoverSeen> frames;
    std::unique_ptr<ValueChanges> changes;
    probeWith([&](VideoPostStruct* call) { frames.push_back(seeMover(call, changes)); });
    ASSERT_EQ(data()->GetInt32(VP_UPDATE_MODE), 1);

    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 16, 10);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    ASSERT_EQ(frames.size(), 3u);
    const MoverSeen& first = frames[0];
    EXPECT_EQ(first.fullFrames, 1);
    ASSERT_NE(first.scatter, nullptr) << "the box is movable: it has its own link";
    for (size_t i = 0; i < 3; ++i)
    {
        const MoverSeen& seen = frames[i];
        SCOPED_TRACE(seen.frame);
        EXPECT_EQ(seen.fullFrames, 1) << "no frame after the first is exported";
        EXPECT_EQ(seen.incrementalFrames, Int32(i));
        EXPECT_EQ(seen.scatter, first.scatter);
        EXPECT_EQ(seen.mesh, first.mesh);
        EXPECT_TRUE(seen.meshValid);
        EXPECT_NEAR(seen.sentX, float(seen.hostX), 1e-4f);
        EXPECT_EQ(seen.meshChanges, 0) << "the mesh is not written again";
        if (i > 0)
            EXPECT_GT(seen.scatterChanges, frames[i - 1].scatterChanges) << "the transform is written";
    }
    EXPECT_GT(frames[2].sentX, frames[0].sentX) << "the box moved along x";
}

// A render region in the video post reaches the engine with its share of the samples; a
// region changed between frames is rendered from the next frame on, and the share is taken of
// the settings' samples each frame, not of the last frame's.
TEST_F(FinalRenderTest, TheVideoPostsRegionIsRenderedAndFollowedFromFrameToFrame)
{
    data()->SetBool(VP_REGION_ON, true);
    const Float borders[4] = {0.5, 0.0, 0.0, 0.0};
    for (Int32 i = 0; i < 4; ++i)
        data()->SetFloat(VP_REGION_LEFT + i, borders[i]);
    struct Seen
    {
        bool active = false;
        Zizuza::Vec2<uint32_t> min {}, max {};
        int maxSamples = 0;
        float progress = 0.0f;
    };
    std::vector<Seen> frames;
    probeWith([&](VideoPostStruct* call) {
        Seen seen;
        Zizuza::ApiRenderEngine::getRenderRegion(seen.active, seen.min, seen.max);
        Zizuza::ApiNode* target = Zizuza::ApiRenderEngine::getRenderTargetNode();
        Zizuza::ApiNode* kernel = target != nullptr ? target->inputNode(P_KERNEL) : nullptr;
        seen.maxSamples = kernel != nullptr ? kernel->getPinInt(P_MAX_SAMPLES) : -1;
        renderFinished(Zizuza::RenderPassId(0), seen.progress);
        frames.push_back(seen);
        // The user widens the region in the render's own settings after frame 1.
        if (frameOf(call) == 1)
            for (BaseVideoPost* vp = call->doc->GetActiveRenderData()->GetFirstVideoPost(); vp != nullptr; vp = vp->GetNext())
                if (vp->IsInstanceOf(ID_ZIZUZA_VIDEO_POST))
                    vp->GetDataInstance()->SetFloat(VP_REGION_LEFT, 0.25);
    });
    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 16, 10);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    ASSERT_EQ(frames.size(), 3u);
    const Int32 left[3] = {8, 4, 4};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(frames[i].active);
        EXPECT_EQ(frames[i].min.x, uint32_t(left[i]));
        EXPECT_EQ(frames[i].min.y, 0u);
        EXPECT_EQ(frames[i].max.x, 15u) << "the engine's region ends on the image's last pixel";
        EXPECT_EQ(frames[i].max.y, 9u);
        EXPECT_GE(frames[i].progress, 1.0f) << "the frame rendered its region to the end";
    }
    EXPECT_EQ(frames[1].maxSamples, 3) << "three quarters of the image, three quarters of 4 samples";
    EXPECT_EQ(frames[2].maxSamples, 3);
}

// An area light the render's document gains between frames shines from the next frame on.
TEST_F(FinalRenderTest, AnAreaLightAddedBetweenFramesIsInTheNextFrame)
{
    struct Seen
    {
        Int32 lights = 0;
        Zizuza::ApiNode* lightGroup = nullptr;
    };
    std::vector<Seen> frames;
    probeWith([&](VideoPostStruct* call) {
        Zizuza::ApiNode* main = mainGroupOf(RVLLIVE->renderTarget);
        frames.push_back({lightCollector->getLightCount(), main != nullptr ? main->connectedNodeIx(unsigned(SLOT_AREALIGHT)) : nullptr});
        if (frameOf(call) != 1)
            return;
        BaseObject* light = BaseObject::Alloc(Olight);
        light->GetDataInstance()->SetInt32(LIGHT_TYPE, LIGHT_TYPE_AREA);
        light->GetDataInstance()->SetVector(LIGHT_COLOR, Vector64(1.0, 1.0, 1.0));
        light->GetDataInstance()->SetFloat(LIGHT_BRIGHTNESS, 1.0);
        light->SetName(String("Panel"));
        call->doc->InsertObject(light, nullptr, nullptr);
    });
    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 16, 10);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].lights, 0);
    for (size_t i = 1; i < 3; ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(frames[i].lights, 1);
        EXPECT_NE(frames[i].lightGroup, nullptr) << "the light's geometry is in the scene";
    }
    EXPECT_EQ(frames[2].lightGroup, frames[1].lightGroup) << "an unchanged light is not made again";
}

// A frame of a render copy (the host renders a copy of the document per frame) takes the
// material links over to the copy's materials, position by position, instead of converting
// its materials anew.
TEST_F(FinalRenderTest, ARenderCopyFrameBindsTheMaterialLinksToItsOwnMaterials)
{
    for (const char* name : {"Second", "First"})
    {
        BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
        material->SetName(String(name));
        doc->InsertMaterial(material);
    }
    BaseContainer settings = *data();
    VideoPostStruct call;
    ASSERT_NO_FATAL_FAILURE(startFirstFrame(settings, call));
    const Int32 links = matManager->getLinkCount();
    ASSERT_GE(links, 2);

    auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
    ASSERT_NE(copy, nullptr);
    call.doc = copy;
    call.renderCopies = 2;
    call.renderCopyIndex = 1;
    call.time = BaseTime(2.0, Float(call.fps));
    EXPECT_EQ(RVLLIVE->startVpRender(copy, 2.0, &settings, &call, mySettings, 1.0, 2), 1);
    EXPECT_EQ(matManager->getLinkCount(), links) << "no material was converted anew";
    Int32 i = 0;
    for (BaseMaterial* m = copy->GetFirstMaterial(); m != nullptr && i < links; m = m->GetNext(), ++i)
    {
        const MatLink* link = matManager->getMatLink(i);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->material, m) << i;
        EXPECT_EQ(link->getC4Dmat(), m) << i;
    }
    RVLLIVE->VpRenderFinished();
    BaseDocument::Free(copy);
}

// The 8-bit copy shows the live viewer's background picture where the render is transparent,
// opaque, and leaves the pixels beside the picture as the render made them.
TEST_F(FinalRenderTest, AnEightBitCopyShowsTheBackgroundPictureWhereTheRenderIsTransparent)
{
    BaseContainer* storage = doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER);
    for (Int32 alphaChannel : {3004, 3026, 3066})
        storage->SetBool(alphaChannel, true);
    data()->SetInt32(VP_COPY_MODE, 0);
    AutoAlloc<BaseBitmap> picture;
    ASSERT_EQ(picture->Init(8, 10, 24), IMAGERESULT_OK);
    for (Int32 y = 0; y < 10; ++y)
        for (Int32 x = 0; x < 8; ++x)
            picture->SetPixel(x, y, 255, 0, 0);
    RVLLIVE->backgroundPicture = picture;
    RVLLIVE->backgroundLoaded = 1;
    std::vector<float> top(16 * 4);
    probeWith([&](VideoPostStruct* call) { call->render->GetBuffer(VPBUFFER_RGBA, 0)->GetLine(0, 0, 16, top.data(), 32, false); });
    const RenderRun run = session->renderFrames(doc, {1}, 16, 10);
    RVLLIVE->backgroundLoaded = 0;
    RVLLIVE->backgroundPicture = nullptr;
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    // The top row looks at the empty sky above the scene.
    for (Int32 x = 0; x < 16; ++x)
    {
        const float* p = &top[size_t(x) * 4];
        if (x < 8)
        {
            EXPECT_FLOAT_EQ(p[0], 1.0f) << x;
            EXPECT_FLOAT_EQ(p[1], 0.0f) << x;
            EXPECT_FLOAT_EQ(p[3], 1.0f) << x;
        }
        else
            EXPECT_FLOAT_EQ(p[3], 0.0f) << x << ": no picture there, the render's transparency stays";
    }
}

// The close of a final render puts its statistics into the open live viewer's status line,
// on the main thread.
TEST_F(FinalRenderTest, TheLiveViewerShowsTheRendersStatisticsAfterIt)
{
    ASSERT_TRUE(openRenderDialog());
    ASSERT_NE(renderDlg, nullptr);
    ASSERT_NE(renderDlg->HostGadget(RenderDialog::ID_STATUS), nullptr);
    // The viewer's opening sets the live size through the hub; it is done before the render
    // reads it.
    session->runPending();
    ASSERT_EQ(session->renderFrames(doc, {1}, 8, 6).result, RENDERRESULT_OK);
    session->runPending();
    const std::vector<std::string> lines = HostState::get().statusLines();
    const std::string prefix = "Render finished:";
    const auto finished = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(finished, lines.rend());
    const std::string statistics = finished->substr(prefix.size());
    ASSERT_FALSE(statistics.empty());
    const std::string shown = renderDlg->statusLine.text().GetStdString();
    ASSERT_GE(shown.size(), statistics.size());
    EXPECT_EQ(shown.substr(shown.size() - statistics.size()), statistics) << shown;
}

// The description as the attribute manager shows it: the cycles offer what the values allow
// and the groups of the video post's own settings show only with them.
TEST_F(FinalRenderTest, TheDescriptionOffersWhatTheValuesAllow)
{
    const auto build = [&] {
        std::unique_ptr<Description> d(Description::Alloc());
        EXPECT_TRUE(HostBuildDescription(post, d.get(), DESCFLAGS_DESC_0));
        return d;
    };
    const auto entries = [](const Description& d, Int32 id) {
        BaseContainer element;
        std::vector<Int32> values;
        if (!d.GetParameter(DescID(DescLevel(id, DTYPE_LONG, 0)), element, nullptr))
            return values;
        if (const BaseContainer* cycle = element.GetContainerInstance(DESC_CYCLE))
            for (Int32 i = 0; i < 10; ++i)
                if (cycle->GetDataPointer(i) != nullptr)
                    values.push_back(i);
        return values;
    };
    const auto hidden = [](const Description& d, Int32 id, Int32 dtype) { return d.HostIsHidden(DescID(DescLevel(id, dtype, 0))); };

    // Depths by pass format: JPEG and TGA 8 bits, PNG 8 and 16, EXR 16 and 32, TIFF all.
    const std::pair<Int32, std::vector<Int32>> depths[] = {{4, {0}}, {5, {0}}, {6, {0, 1}}, {3, {1, 2}}, {1, {0, 1, 2}}};
    for (const auto& [format, offered] : depths)
    {
        data()->SetInt32(VP_PASS_FORMAT, format);
        const auto d = build();
        EXPECT_EQ(entries(*d, VP_PASS_DEPTH), offered) << format;
        EXPECT_EQ(hidden(*d, VP_EXR_COMPRESSION, DTYPE_LONG), format != 3) << format;
        EXPECT_EQ(d->HostGroupOf(DescID(DescLevel(VP_PASS_DEPTH, DTYPE_LONG, 0))), DescID(DescLevel(VP_PASS_GROUP)));
    }

    // Full motion blur only while the frames after the first are updated.
    data()->SetInt32(VP_UPDATE_MODE, 0);
    EXPECT_EQ(entries(*build(), VP_BLUR_MODE), (std::vector<Int32> {0, 1}));
    data()->SetInt32(VP_UPDATE_MODE, 1);
    EXPECT_EQ(entries(*build(), VP_BLUR_MODE), (std::vector<Int32> {0, 1, 2}));

    // The kernel groups: none without own settings; with them the chosen kernel's.
    data()->SetBool(VP_OWN_SETTINGS, false);
    auto d = build();
    EXPECT_TRUE(hidden(*d, VP_KERNEL_TYPE, DTYPE_LONG));
    for (Int32 group = VP_KERNEL_GROUP_FIRST; group <= VP_POST_GROUP; ++group)
        EXPECT_TRUE(hidden(*d, group, DTYPE_GROUP)) << group;
    data()->SetBool(VP_OWN_SETTINGS, true);
    data()->SetInt32(VP_KERNEL_TYPE, 2);
    d = build();
    EXPECT_FALSE(hidden(*d, VP_KERNEL_TYPE, DTYPE_LONG));
    for (Int32 group = VP_KERNEL_GROUP_FIRST; group <= VP_POST_GROUP; ++group)
        EXPECT_EQ(hidden(*d, group, DTYPE_GROUP), group < VP_IMAGER_GROUP && group != VP_KERNEL_GROUP_FIRST + 2) << group;
}

TEST_F(FinalRenderTest, EveryFrameInFullWhenChangesAreNotUpdated)
{
    data()->SetInt32(VP_UPDATE_MODE, 0);
    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 8, 6);
    ASSERT_EQ(run.result, RENDERRESULT_OK);
    EXPECT_EQ(RVLLIVE->liveFinalRender.vpFullFrames, 3);
    EXPECT_EQ(RVLLIVE->liveFinalRender.vpIncrementalFrames, 0);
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
            if (RVLLIVE->liveFinalRender.vpFullFrames + RVLLIVE->liveFinalRender.vpIncrementalFrames >= 2)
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
    EXPECT_LT(GeGetMilliSeconds() - started, RVLLIVE->liveFinalRender.exportWaitLimitMs) << "the close did not wait for a frame that never ended";
}

// The driver's frame update stops at the host's break and leaves status 6, so the close goes
// on at once; a frame start while the send thread has work does nothing.
TEST_F(FinalRenderTest, ABrokenIncrementalFrameLeavesStatusFinished)
{
    BaseContainer settings = *data();
    VideoPostStruct call;
    ASSERT_NO_FATAL_FAILURE(startFirstFrame(settings, call));

    BreakingThread breaking;
    call.thread = &breaking;
    call.time = BaseTime(2.0, Float(call.fps));
    EXPECT_EQ(RVLLIVE->startVpRender(doc, 2.0, &settings, &call, mySettings, 1.0, 2), 0);
    EXPECT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_FINISHED);
    EXPECT_EQ(RVLLIVE->liveFinalRender.vpIncrementalFrames, 0);

    const Float started = GeGetMilliSeconds();
    RVLLIVE->VpRenderFinished();
    EXPECT_LT(GeGetMilliSeconds() - started, RVLLIVE->liveFinalRender.exportWaitLimitMs);
    EXPECT_EQ(RVLLIVE->finalRenderActive.load(), 0);
}

// A frame that starts while the send thread still works for the user's last edit waits until
// it is free, then renders: a frame that did not start would wait for samples that never come.
TEST_F(FinalRenderTest, AFrameStartedWhileTheSendThreadWorksWaitsForItAndRenders)
{
    BaseContainer settings = *data();
    VideoPostStruct call;
    ASSERT_NO_FATAL_FAILURE(startFirstFrame(settings, call));
    ASSERT_TRUE(sendThread->objectPass.beginPass());
    call.time = BaseTime(2.0, Float(call.fps));
    std::atomic<Int32> started {-1};
    std::thread frame([&] { started = RVLLIVE->startVpRender(doc, 2.0, &settings, &call, mySettings, 1.0, 2); });
    const bool waited = waitFor([] { return statusHas("Waiting for the scene update..."); });
    sendThread->objectPass.endPass();
    frame.join();
    EXPECT_TRUE(waited) << "the start waited for the send thread";
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(RVLLIVE->liveFinalRender.vpIncrementalFrames, 1);
    RVLLIVE->VpRenderFinished();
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
    EXPECT_NE(header.find("compression (type compression): zip"), std::string::npos) << "the default choice, ZIP";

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

// A pass folder that cannot be made (a file of its name is in the way) costs that pass its file,
// with the line, and no other pass.
TEST_F(FinalRenderTest, AFailedPassFileIsLoggedAndTheOthersAreWritten)
{
    const std::string out = session->root().GetString().GetStdString() + "/out";
    data()->SetBool(VP_PASSES_ON, true);
    data()->SetInt32(3356, 4);
    data()->SetFilename(VP_PASS_FILE, Filename(String((out + "/shot").c_str())));
    for (Int32 id : {3301, 3303})
        data()->SetBool(id, true);
    data()->SetInt32(VP_PASS_FORMAT, 6);
    data()->SetBool(VP_LAYERED_FILE, false);
    data()->SetBool(VP_PER_PASS_FOLDERS, true);
    GeFCreateDir(Filename(String(out.c_str())));
    const std::string blocked = Zizuza::ApiInfo::renderPassShortName(Zizuza::RenderPassId(3));
    std::FILE* inTheWay = std::fopen((out + "/" + blocked).c_str(), "w");
    ASSERT_NE(inTheWay, nullptr);
    std::fclose(inTheWay);

    ASSERT_EQ(session->renderFrames(doc, {12}, 8, 6).result, RENDERRESULT_OK);
    EXPECT_TRUE(consoleHas("Image:" + out + "/" + blocked + "/shot_" + blocked + "_0012.png could'nt be saved!!!!"));
    const std::string emit = Zizuza::ApiInfo::renderPassShortName(Zizuza::RenderPassId(1));
    EXPECT_EQ(toolOutput("pngcheck -q " + out + "/" + emit + "/shot_" + emit + "_0012.png"), "");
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

// The beauty pass buttons switch every beauty pass (ids 0 to 10) in the video post and in the
// scene's settings, and leave the other passes; an edited pass switch reaches the settings too.
TEST_F(FinalRenderTest, PassButtonsAndEditedPassSwitchesReachTheSettings)
{
    std::vector<PassPer> beauty, others;
    for (const PassPer& row : mySettings->passRows())
        if (row.isSwitch())
            (row.passId <= 10 ? beauty : others).push_back(row);
    ASSERT_GE(beauty.size(), 3u);
    ASSERT_FALSE(others.empty());
    const PassPer& other = others.front();
    data()->SetBool(other.containerId, true);
    const BaseContainer* scene = doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER);
    ASSERT_NE(scene, nullptr);
    for (const bool on : {true, false})
    {
        session->pressDescriptionButton(post, on ? VP_BEAUTY_PASSES_ON : VP_BEAUTY_PASSES_OFF);
        for (const PassPer& row : beauty)
        {
            EXPECT_EQ(data()->GetBool(row.containerId), on) << row.name.GetStdString();
            EXPECT_EQ(row.flag(), on) << row.name.GetStdString();
            EXPECT_EQ(scene->GetBool(row.containerId), on) << row.name.GetStdString();
        }
        EXPECT_TRUE(data()->GetBool(other.containerId)) << "not a beauty pass";
    }

    // The user ticks one beauty pass in the attribute manager.
    const PassPer& edited = beauty[1];
    session->setParameter(post, DescID(edited.containerId), GeData(true));
    EXPECT_TRUE(edited.flag());
    EXPECT_TRUE(scene->GetBool(edited.containerId));
    EXPECT_FALSE(beauty[2].flag());
}

} // namespace finalrendertest
