#include "ChangeFlush.h"

#include "CoreMessages.h"
#include "api/zizuza.h"
#include "core/LiveState.h"

std::atomic<Int32> IP {1};

namespace {

std::atomic<bool> owedFlush {false};

// A final render flushes its frames itself; only a live render's refused flush is owed.
void oweFlushOfALiveRender()
{
    LiveState* live = liveState();
    if (live == nullptr || !live->finalRenderActive.load())
        owedFlush.store(true);
}

// A flush's end marks a live render as running again (one that had reached its samples renders
// the new changes). It must not mark a render that failed, was paused or stopped, or is still
// being exported: nothing renders then, and no later step would put the status back.
bool flushEndResumesTheRender(const LiveState& live)
{
    const Int32 status = live.getStatus();
    if (status != RENDERSTATUS_RENDERING && status != RENDERSTATUS_FINISHED)
        return false;
    return renderFailure.load() == 0 && live.finalRenderActive.load() == 0;
}

} // namespace

bool flushIsOwed()
{
    return owedFlush.load();
}

bool takeOwedFlush()
{
    return owedFlush.exchange(false);
}

void oweFlush()
{
    owedFlush.store(true);
}

int updateCompleted()
{
    const uint64_t current = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    const uint64_t image = Zizuza::ApiRenderEngine::getRenderImageChangeLevel();
    if (image >= current)
        return 1;
    return liveState() != nullptr && liveState()->updateInProgress.load() ? 0 : 1;
}

int ApiUpdate(bool, const String&)
{
    if (!updateCompleted())
    {
        oweFlushOfALiveRender();
        return 0;
    }
    if (Zizuza::ApiRenderEngine::updatesAreAsync())
    {
        // Back to synchronous updates; this call flushes nothing.
        Zizuza::ApiRenderEngine::setAsyncUpdateCallback(nullptr, nullptr);
        oweFlushOfALiveRender();
        return 0;
    }
    LiveState* live = liveState();
    if (live != nullptr)
    {
        live->startUpdateTimer();
        live->updateInProgress.store(1);
    }
    Zizuza::ApiChangeManager::update();
    if (live != nullptr)
    {
        live->endUpdateTimer();
        live->updateInProgress.store(0);
        live->setExportStatus(EXPORTSTATUS_UPDATE_DONE, 0, false);
    }
    return 1;
}

int ApiAsyncUpdate(bool, const String&)
{
    if (!updateCompleted())
        return 0;
    LiveState* live = liveState();
    if (!Zizuza::ApiRenderEngine::updatesAreAsync())
    {
        Zizuza::ApiRenderEngine::setAsyncUpdateCallback(asyncCallback, nullptr);
        if (!Zizuza::ApiRenderEngine::updatesAreAsync())
        {
            if (live != nullptr)
                live->setExportStatus(EXPORTSTATUS_UPDATE_DONE, 0, true);
            return 0;
        }
    }
    if (live != nullptr)
    {
        live->updateInProgress.store(1);
        live->startUpdateTimer();
    }
    const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    Zizuza::ApiChangeManager::update();
    // A flush with no change gives no new change level, and the engine calls back only for a new
    // level: nothing else would end this update.
    if (live != nullptr && Zizuza::ApiRenderEngine::getCurrentChangeLevel() == before)
    {
        live->endUpdateTimer();
        live->updateInProgress.store(0);
    }
    return 1;
}

void asyncCallback(uint64_t, void*)
{
    LiveState* live = liveState();
    if (live == nullptr)
        return;
    live->endUpdateTimer();
    live->setExportStatus(EXPORTSTATUS_UPDATE_DONE, 0, true);
    if (flushEndResumesTheRender(*live))
        live->setStatus(RENDERSTATUS_RENDERING, 0);
    // The viewer redraws on the main thread; it may be asked twice, as it wants.
    if (renderDlg != nullptr)
        SpecialEventAdd(MSG_ZIZUZA_REFRESH_VIEW, 0, 0);
    live->updateInProgress.store(0);
}

void resetID()
{
    IP.store(1);
}

Int32 getNewID()
{
    return IP.fetch_add(1);
}
