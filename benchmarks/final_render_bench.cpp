// The final render of the "animated" scene through the host's render pipeline and the plug-in's
// video post, frame by frame to a sample target (each frame exported in full, and then the first
// frame exported and the others updated), beside the same engine render driven through the
// exported interface in-process: the scene exported once, then per frame a restart of the engine
// and a wait (1 ms polls) until the beauty pass reaches the same target. Wall seconds per frame
// of each, and the video post's overhead per frame, in one run.
#include <chrono>
#include <cstdio>
#include <thread>

#include "live/zizuzaLive.h"
#include "settings/Settings.h"
#include "settings/SettingsTable.h"
#include "src/ZizuzaVpRenderer.h"
#include "testing/PluginTestFixture.h"

namespace {

constexpr int kFrames = 5;
constexpr int kSamples = 64;
constexpr int kWidth = 160, kHeight = 120;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool beautyFinished()
{
    Zizuza::ApiArray<Zizuza::RenderPassStats> passes;
    Zizuza::Vec2<uint32_t> size {0, 0};
    uint64_t level = 0;
    Zizuza::ApiRenderEngine::getAllRenderPassesStatistics(size, level, passes);
    bool finished = false;
    for (size_t i = 0; i < passes.size; ++i)
        if (passes.data[i].renderPassId == 0)
            finished = passes.data[i].maxSamples > 0.0f && passes.data[i].calculatedSamples >= passes.data[i].maxSamples;
    Zizuza::ApiRenderEngine::freeRenderPassStatistics(passes);
    return finished;
}

// The same scene exported once and rendered kFrames times to the target; seconds per frame.
double directPerFrame(BaseDocument* doc)
{
    BaseDocument* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
    RVLLIVE->setResolution(kWidth, kHeight);
    // The final render's close left every device off, as it does for the live render.
    RVLLIVE->deviceManager.restoreDeviceStates(RVLLIVE->getStatus());
    if (!RVLLIVE->liveExport.transferScene(copy, copy, 1, mySettings))
        return -1.0;
    RVLLIVE->liveExport.giveUpExport();
    const Clock::time_point start = Clock::now();
    for (int f = 0; f < kFrames; ++f)
    {
        Zizuza::ApiRenderEngine::restartRendering();
        const uint64_t level = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
        while (Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < level || !beautyFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Zizuza::ApiRenderImage image {};
        Zizuza::ApiRenderEngine::synchronousTonemap(Zizuza::RenderPassId(0), Zizuza::HDR_TONEMAP, image);
        Zizuza::ApiRenderEngine::freeRenderImage(image);
    }
    const double perFrame = secondsSince(start) / kFrames;
    Zizuza::ApiRenderEngine::stopRendering();
    RVLLIVE->liveExport.ResetAndInit(false);
    BaseDocument::Free(copy);
    return perFrame;
}

} // namespace

int main()
{
    const std::unique_ptr<HostSession> session = plugintest::benchmarkPluginSession([] { return mySettings != nullptr; });
    if (session == nullptr)
        return 1;
    BaseDocument* doc = session->openScene("animated");
    BaseVideoPost* post = BaseVideoPost::Alloc(ID_ZIZUZA_VIDEO_POST);
    doc->GetActiveRenderData()->InsertVideoPostLast(post);
    mySettings->setDocs(doc, true);
    mySettings->readParametersFromScene(1);
    doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER)->SetInt32(3003, kSamples);

    std::vector<Int32> frames;
    for (int f = 1; f <= kFrames; ++f)
        frames.push_back(f);
    // Update mode 0 exports every frame in full; 1 exports the first and updates the others.
    double videoPost[2] = {0.0, 0.0};
    for (Int32 mode : {0, 1})
    {
        post->GetDataInstance()->SetInt32(VP_UPDATE_MODE, mode);
        const Clock::time_point start = Clock::now();
        const RenderRun run = session->renderFrames(doc, frames, kWidth, kHeight);
        videoPost[mode] = secondsSince(start) / kFrames;
        if (run.result != RENDERRESULT_OK)
        {
            std::printf("the final render failed: %d\n", int(run.result));
            return 1;
        }
    }
    const double direct = directPerFrame(doc);
    std::printf("final render of %d frames of \"animated\" at %dx%d to %d samples\n", kFrames, kWidth, kHeight, kSamples);
    std::printf("%24s %16s %16s %16s\n", "", "video post s/f", "direct s/f", "overhead s/f");
    const char* names[2] = {"every frame exported", "frames after 1 updated"};
    for (int mode : {0, 1})
        std::printf("%24s %16.3f %16.3f %16.3f\n", names[mode], videoPost[mode], direct, videoPost[mode] - direct);
    closeZizuzaLive();
    return 0;
}
