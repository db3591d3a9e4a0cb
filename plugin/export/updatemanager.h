// The send thread: the plug-in's one background worker. Its loop wakes every 10 ms, starts the
// interactive render that the message hub asked for (the controller's whole export, away from
// the main thread) and runs the asynchronous change flushes the live update asks for. It owns
// the incremental object pass (ObjectPass), whose passes the export runs on whatever thread it
// runs on.
//
// The flags cross threads: they are atomics. A render start waits while a pass holds the pass's
// `busy`.
#pragma once

#include <atomic>

#include "ObjectPass.h"
#include "c4d.h"

class SendThread : public C4DThread
{
public:
    SendThread();
    // Stops the loop and joins the thread before the members go.
    ~SendThread() override;

    void Main() override;
    const Char* GetThreadName() override { return "SendThread"; }

    // Stores the request and raises it; a request still waiting is replaced.
    void StartRender(BaseDocument* doc, BaseDocument* copy, Int32 mode);
    // No start waiting, no pass running, no flush waiting.
    bool isFree() const;
    // The loop ends at its next turn.
    void stop() { running.store(0); }
    // Asks the loop for an asynchronous flush.
    void requestFlush() { flushRequested.store(1); }

    BaseDocument* getDoc() const { return objectPass.document(); }
    // 1 outside a final render when doc is not the pass's document.
    Int32 needFixOp(BaseDocument* doc) const;
    bool meshesUpdated() const { return false; }

    ObjectPass objectPass;
    // Render starts the loop ran; read by tests and the statistics.
    std::atomic<Int32> startsServed {0};
    std::atomic<Int32> flushesServed {0};

private:
    void serveStart();
    void serveFlush();
    static bool liveRenderRuns();

    Int32 startMode = 0;
    std::atomic<Int32> startRequested {0};
    std::atomic<Int32> running {0};
    std::atomic<Int32> flushRequested {0};
};

extern SendThread* sendThread;
