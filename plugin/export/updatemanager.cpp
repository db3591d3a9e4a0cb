#include "updatemanager.h"

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "export/ExportState.h"

SendThread* sendThread = nullptr;

namespace {

// The loop's turn.
constexpr Int32 kTurnMilliseconds = 10;

} // namespace

SendThread::SendThread() = default;

SendThread::~SendThread()
{
    stop();
    End(true);
}

void SendThread::Main()
{
    running.store(1);
    objectPass.markAllGroupsChanged();
    // A flush owed before this thread ran belongs to an engine session that has gone.
    takeOwedFlush();
    while (running.load() && !TestBreak())
    {
        GeSleep(kTurnMilliseconds);
        if (!running.load())
            break;
        serveStart();
        serveFlush();
    }
}

void SendThread::serveStart()
{
    ExportState* live = exportState();
    if (!startRequested.load() || objectPass.isBusy() || live == nullptr || live->exportBusy.load())
        return;
    BaseDocument* doc = nullptr;
    BaseDocument* copy = nullptr;
    Int32 mode = 0;
    {
        PassDocuments& documents = objectPass.documents();
        std::lock_guard<std::mutex> guard(documents.mutex);
        if (documents.copy == nullptr)
            return;
        doc = documents.document;
        copy = documents.copy;
        mode = startMode;
        // Busy before the request is taken, so nobody sees the start taken and the export
        // not yet running.
        live->exportBusy.store(1);
        startRequested.store(0);
    }
    (void)mode;
    startsServed.fetch_add(1);
    live->SendAndStartRender(doc, copy, 0, nullptr);
    live->setInteractive(1);
}

void SendThread::serveFlush()
{
    // Owed flushes are a live render's: a final render flushes its frames itself, synchronously.
    const bool owed = liveRenderRuns() && takeOwedFlush();
    if (!flushRequested.load() && !owed)
        return;
    // A flush the engine refuses stays asked for and is tried again next turn.
    if (!ApiAsyncUpdate(false, String("SendThread callUpdate")))
    {
        if (owed)
            oweFlush();
        return;
    }
    flushRequested.store(0);
    flushesServed.fetch_add(1);
    SpecialEventAdd(MSG_ZIZUZA_REFRESH_VIEW, 1, 0);
}

void SendThread::StartRender(BaseDocument* doc, BaseDocument* copy, Int32 mode)
{
    PassDocuments& documents = objectPass.documents();
    std::lock_guard<std::mutex> guard(documents.mutex);
    startMode = mode;
    documents.document = doc;
    documents.copy = copy;
    startRequested.store(1);
}

bool SendThread::isFree() const
{
    return !startRequested.load() && !objectPass.isBusy() && !flushRequested.load();
}

bool SendThread::liveRenderRuns()
{
    ExportState* live = exportState();
    return live != nullptr && live->interactive.load() && !live->finalRenderActive.load();
}

Int32 SendThread::needFixOp(BaseDocument* doc) const
{
    ExportState* live = exportState();
    if (live != nullptr && live->finalRenderActive.load())
        return 0;
    return doc != getDoc() ? 1 : 0;
}

