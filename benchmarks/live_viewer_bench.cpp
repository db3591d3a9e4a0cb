// The live viewer's refresh of a 1920 × 1080 image: from the engine's new-image callback (on
// the calling thread, as the engine calls it) through the core message, the copy of the
// engine's image into the view buffer and the redraw, to the end of the image area's DrawMsg.
// Beside it, a memcpy of the same image's bytes. Both in milliseconds and refreshes per second,
// in one run. The render is paused while the refresh is measured, so that the engine's
// threads leave the processors to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "export/updatemanager.h"
#include "live/RenderDialog.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"

namespace {

constexpr Int32 kWidth = 1920, kHeight = 1080;
constexpr int kRepeats = 20;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main()
{
    HostSessionOptions options;
    options.virtualClock = false;
    HostSession session(options);
    plugintest::copyPluginTexts();
    if (!PluginStart() || RVLLIVE == nullptr || rvlPrefs == nullptr)
    {
        std::printf("the plug-in did not start\n");
        return 1;
    }
    BaseDocument* doc = session.openScene("empty");
    BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
    rd->SetInt32(RDATA_XRES, kWidth);
    rd->SetInt32(RDATA_YRES, kHeight);
    session.callCommand(ID_ZIZUZA_LIVE);
    mySettings->setParameterL(String(), plugintest::kLockResolutionKey, 1.0, 0);
    rvlPrefs->infoMode = 1;
    session.postCore(MSG_ZIZUZA_START_RENDER, 0, 0);
    cRenderArea& area = renderDlg->renderArea;
    if (!session.runUntil([&] { return sendThread->isFree() && area.viewBitmap->GetBw() == kWidth; }, 600000))
    {
        std::printf("no image of %d x %d reached the viewer\n", kWidth, kHeight);
        return 1;
    }
    // The engine's threads would share the processors with the refresh: the image stays lent.
    Zizuza::ApiRenderEngine::pauseRendering();
    renderDlg->HostPaint();
    const HostRect rect = renderDlg->HostGadgetRect(RenderDialog::ID_AREA);
    HostCanvas canvas(std::max(rect.w, 1), std::max(rect.h, 1));
    double refreshBest = 1e300;
    for (int r = 0; r < kRepeats; ++r)
    {
        const Int32 redraws = area.HostRedrawCount();
        const Clock::time_point start = Clock::now();
        newImageCallBack(nullptr);
        session.runUntil([&] { return area.HostRedrawCount() > redraws; }, 60000);
        area.HostPaint(canvas);
        refreshBest = std::min(refreshBest, millisecondsSince(start));
    }
    std::vector<unsigned char> from(size_t(kWidth) * kHeight * 4, 7), to(from.size());
    double copyBest = 1e300;
    for (int r = 0; r < kRepeats; ++r)
    {
        const Clock::time_point start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        copyBest = std::min(copyBest, millisecondsSince(start) + 0.0 * to[r]);
    }
    std::printf("live viewer refresh of a %d x %d image (area %d x %d) beside a memcpy of its bytes (best of %d)\n", kWidth, kHeight,
                rect.w, rect.h, kRepeats);
    std::printf("%14s %14s %16s %8s\n", "refresh ms", "memcpy ms", "refreshes/s", "ratio");
    std::printf("%14.3f %14.3f %16.1f %8.1f\n", refreshBest, copyBest, 1000.0 / refreshBest, refreshBest / copyBest);
    Zizuza::ApiRenderEngine::stopRendering();
    closeZizuzaLive();
    return 0;
}
