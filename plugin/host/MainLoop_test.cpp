/*
 * Tests the main loop through the public calls and the session: order of delivery, merging of
 * change events, timers, synchronous messages and the redraw after a change. Receivers write what
 * they hear into a log owned by the test, the session runs the loop, and the test then compares
 * the log with the expected sequence. Posting alone delivers nothing, so each test runs the
 * session before it looks at the posted messages.
 */
#include <atomic>
#include <map>

#include "testing/HostTestFixture.h"

namespace hosttest {

// One delivery as a receiver saw it. Dialogs log zeros for p1 and p2, so these values count for
// plug-in receivers alone.
struct Received
{
    std::string who;
    Int32 id;
    UInt p1, p2;
};

class Recorder : public MessageData
{
public:
    Recorder(std::string name, std::vector<Received>& log, Int32 timer = 0) : name_(std::move(name)), log_(log), timer_(timer) {}
    Int32 GetTimer() override { return timer_; }
    Bool CoreMessage(Int32 id, const BaseContainer& bc) override
    {
        // deliverCore stores the two values as pointers, so they are cast back to integers here.
        log_.push_back({name_, id, UInt(reinterpret_cast<uintptr_t>(bc.GetVoid(BFM_CORE_PAR1))),
                        UInt(reinterpret_cast<uintptr_t>(bc.GetVoid(BFM_CORE_PAR2)))});
        return true;
    }

private:
    std::string name_;
    std::vector<Received>& log_;
    Int32 timer_;
};

class RecordingDialog : public GeDialog
{
public:
    RecordingDialog(std::string name, std::vector<Received>& log) : name_(std::move(name)), log_(log) {}
    Bool CoreMessage(Int32 id, const BaseContainer& bc) override
    {
        log_.push_back({name_, id, 0, 0});
        // Runs after the entry is logged, so a callback that closes dialogs does not lose this
        // dialog's own record.
        if (onMessage)
            onMessage();
        return true;
    }
    std::function<void()> onMessage;

private:
    std::string name_;
    std::vector<Received>& log_;
};

// Posts count core messages carrying its number and a running count.
class Poster : public C4DThread
{
public:
    Poster(UInt number, Int32 count) : number_(number), count_(count) {}
    void Main() override
    {
        for (Int32 i = 0; i < count_; ++i)
        {
            SpecialEventAdd(18023, number_, UInt(i));
            // Pauses at 0, 10, 20 and so on, which gives the other posters a chance to mix their
            // messages in.
            if (i % 10 == 0)
                GeSleep(1);
        }
    }
    const Char* GetThreadName() override { return "Poster"; }

private:
    UInt number_;
    Int32 count_;
};

TEST_F(HostTest, CoreMessagesFromThreadsArriveInOrderWithTheirValues)
{
    std::vector<Received> log;
    ASSERT_TRUE(RegisterMessagePlugin(2000001, String(), 0, new Recorder("hub", log)));
    constexpr Int32 kEach = 200;
    Poster a(1, kEach), b(2, kEach), c(3, kEach);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(c.Start());
    // The posters run while the main thread delivers; the wait ends at 600 entries, or after 60000
    // ms of host time if messages are missing.
    ASSERT_TRUE(session->runUntil([&] { return log.size() == 3 * kEach; }, 60000));
    a.End();
    b.End();
    c.End();
    std::map<UInt, UInt> next;
    for (const Received& r : log)
    {
        ASSERT_EQ(r.id, 18023);
        // The order between threads is open, so each thread has its own counter: its messages must
        // carry 0, 1, 2 up to 199 without a gap or repeat.
        EXPECT_EQ(r.p2, next[r.p1]++) << "thread " << r.p1;
    }
    EXPECT_EQ(next[1] + next[2] + next[3], UInt(3 * kEach));
    EXPECT_TRUE(RunningHostThreads().empty());
}

TEST_F(HostTest, ReceiversInRegistrationThenOpeningOrderAndChangeEventsMerge)
{
    std::vector<Received> log;
    RegisterMessagePlugin(2000002, String(), 0, new Recorder("first", log));
    RegisterMessagePlugin(2000003, String(), 0, new Recorder("second", log));
    RecordingDialog d1("dialog 1", log), d2("dialog 2", log), d3("dialog 3", log);
    // Opened as 2, 1, 3, unlike the order of construction, so the expected log shows which of the
    // two orders counts.
    d2.Open(DLG_TYPE_ASYNC, 0);
    d1.Open(DLG_TYPE_ASYNC, 0);
    d3.Open(DLG_TYPE_ASYNC, 0);
    // A dialog that closes another during the delivery: the closed one hears nothing more.
    d1.onMessage = [&] { d3.Close(); };
    EventAdd();
    EventAdd();
    EventAdd();
    session->runPending();
    std::vector<std::string> order;
    for (const Received& r : log)
        order.push_back(r.who + " " + std::to_string(r.id));
    // Three requests give one 604 for each receiver, and dialog 3 is absent because dialog 1
    // closed it before its turn.
    EXPECT_EQ(order, (std::vector<std::string> {"first 604", "second 604", "dialog 2 604", "dialog 1 604"}));
}

TEST_F(HostTest, TimersTickOnTheClockAndSyncMessagesWaitForTheLoop)
{
    std::vector<Received> log;
    RegisterMessagePlugin(2000004, String(), 0, new Recorder("timer", log, 100));
    const Int64 start = HostClock::get().nowMs();
    session->runFor(1000);
    // The host clock must stand exactly at the limit, which shows that runFor neither stops early
    // nor overshoots.
    EXPECT_EQ(HostClock::get().nowMs() - start, 1000);
    // The first tick comes one interval after the start, so ticks fall at 100, 200 and on to 1000;
    // the one at the limit still runs.
    EXPECT_EQ(log.size(), 10u);
    for (const Received& r : log)
        EXPECT_EQ(r.id, EVMSG_TIMERTICK);

    // A synchronous message from another host thread is delivered by the main loop while the
    // thread waits for it.
    log.clear();
    struct Sync : C4DThread
    {
        // Written by the thread and read by the test, hence atomic.
        std::atomic<bool> delivered {false};
        void Main() override { delivered = GeSyncMessage(18035); }
    } sync;
    sync.Start();
    // Searches by id and not by log size, since the 100 ms timer still writes ticks into the same
    // log.
    ASSERT_TRUE(session->runUntil([&] {
        for (const Received& r : log)
            if (r.id == 18035)
                return true;
        return false;
    }, 5000));
    // End comes before the check, so that the thread has stored the result of GeSyncMessage. The
    // loop marked the message done in the round that logged it, so the thread is no longer held
    // up.
    sync.End();
    EXPECT_TRUE(sync.delivered);
}

TEST_F(HostTest, CheckCoreMessageAnswersOncePerBroadcast)
{
    struct Dialog : GeDialog
    {
        Int32 fresh = 0, total = 0;
        Bool CoreMessage(Int32 id, const BaseContainer& msg) override
        {
            ++total;
            // Asked twice for each message, and just one of the answers may be true.
            fresh += CheckCoreMessage(msg) ? 1 : 0;
            fresh += CheckCoreMessage(msg) ? 1 : 0;
            return true;
        }
    } d;
    d.Open(DLG_TYPE_ASYNC, 0);
    session->postCore(18030);
    session->postCore(18030);
    session->runPending();
    EXPECT_EQ(d.total, 2);
    // Two broadcasts with the same id give 2. Answering yes each time would give 4, and going by
    // the id alone would give 1.
    EXPECT_EQ(d.fresh, 2);
}

// What scene hooks were asked to draw: the document, the view and the pass.
struct HookDraw
{
    BaseDocument* doc;
    BaseDraw* view;
    Int32 flags;
    bool operator==(const HookDraw& o) const { return doc == o.doc && view == o.view && flags == o.flags; }
};
// Static because Alloc takes no arguments and so cannot pass a log to the hook. It outlives a
// test, so the test that uses it clears it at its start and end.
std::vector<HookDraw>& hookDraws()
{
    static std::vector<HookDraw> draws;
    return draws;
}

struct DrawRecordingHook : SceneHookData
{
    static NodeData* Alloc() { return new DrawRecordingHook(); }
    Bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt, SCENEHOOKDRAW flags) override
    {
        // A call with a missing node, helper or thread, or a helper for another view, is not
        // recorded and so shows up as a missing draw.
        if (node != nullptr && bh != nullptr && bh->GetBaseDraw() == bd && bt != nullptr)
            hookDraws().push_back({doc, bd, Int32(flags)});
        return true;
    }
};

// A host redraws the active document's views once the change event has reached every receiver,
// and its scene hooks draw in that pass; other core messages redraw nothing.
TEST_F(HostTest, ChangeEventsRedrawTheActiveViewsWithTheirSceneHooks)
{
    hookDraws().clear();
    // Stays inactive, so a redraw that reached documents other than the active one would add
    // entries to the list.
    BaseDocument* other = session->newDocument();
    BaseDocument* doc = session->newDocument();
    SetActiveDocument(doc);
    ASSERT_TRUE(RegisterSceneHookPlugin(2000010, String("Recorder"), 0, DrawRecordingHook::Alloc, 100, 0));
    // The hook is registered after both documents were made, and must be found in one that already
    // existed.
    ASSERT_NE(other->FindSceneHook(2000010), nullptr);
    struct Hub : MessageData
    {
        std::vector<size_t> drawsWhenHeard;
        Bool CoreMessage(Int32 id, const BaseContainer&) override
        {
            // Notes how many draws had happened when the change was heard; 0 means that the redraw
            // had not begun.
            if (id == EVMSG_CHANGE)
                drawsWhenHeard.push_back(hookDraws().size());
            return true;
        }
    };
    auto* hub = new Hub();
    ASSERT_TRUE(RegisterMessagePlugin(2000011, String(), 0, hub));
    EventAdd();
    EventAdd();
    session->runPending();
    const HookDraw activeView {doc, doc->GetActiveBaseDraw(), Int32(SCENEHOOKDRAW_DRAW_PASS)};
    EXPECT_EQ(hookDraws(), std::vector<HookDraw> {activeView}) << "one redraw for the merged change events";
    EXPECT_EQ(hub->drawsWhenHeard, std::vector<size_t> {0}) << "the receivers hear of the change before the views redraw";

    session->postCore(18030);
    session->runPending();
    EXPECT_EQ(hookDraws().size(), 1u) << "no redraw for other core messages";
    // Draws at once on the main thread, without a round of the loop.
    DrawViews(DRAWFLAGS_0);
    EXPECT_EQ(hookDraws().size(), 2u);
    EXPECT_EQ(hookDraws().back(), activeView);
    hookDraws().clear();
}

} // namespace hosttest
