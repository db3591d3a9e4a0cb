#include "render/EngineClientCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Leaves the calls open for the tests after, whatever a test closed.
struct ClientCallsReopened
{
    ~ClientCallsReopened()
    {
        EngineClientCall::endDestruction();
        EngineClientCall::open();
    }
};

// A call held on a thread of its own until released.
class HeldCall
{
public:
    HeldCall()
        : thread([this] {
              const EngineClientCall call;
              admitted.set_value(call.admitted());
              release.get_future().wait();
              ended = true;
          })
    {
        wasAdmitted = admitted.get_future().get();
    }
    ~HeldCall()
    {
        letGo();
        thread.join();
    }
    void letGo()
    {
        if (!released.exchange(true))
            release.set_value();
    }
    bool wasAdmitted = false;
    std::atomic<bool> ended{false};

private:
    std::promise<bool> admitted;
    std::promise<void> release;
    std::atomic<bool> released{false};
    std::thread thread;
};
} // namespace

TEST(EngineClientCall, TheStopRefusesLaterCallsUntilTheStartAndWaitsForTheCallsInFlight)
{
    const ClientCallsReopened reopened;
    {
        const EngineClientCall beforeAnyStart;
        EXPECT_TRUE(beforeAnyStart.admitted());
    }
    {
        HeldCall inFlight;
        ASSERT_TRUE(inFlight.wasAdmitted);
        // The call ends only once the stop has closed the engine to new calls: the stop is then
        // waiting for it, or about to.
        std::thread letter([&inFlight] {
            while (EngineClientCall().admitted())
                std::this_thread::sleep_for(1ms);
            inFlight.letGo();
        });
        EXPECT_TRUE(EngineClientCall::close(EngineClientCall::waitBound));
        EXPECT_TRUE(inFlight.ended.load()) << "the stop returned while a call was still in flight";
        letter.join();
    }
    {
        const EngineClientCall afterTheStop;
        EXPECT_FALSE(afterTheStop.admitted());
        HeldCall onAnotherThread;
        EXPECT_FALSE(onAnotherThread.wasAdmitted);
    }
    EngineClientCall::open();
    const EngineClientCall afterTheStart;
    EXPECT_TRUE(afterTheStart.admitted());
}

TEST(EngineClientCall, ACallThatDoesNotEndOnlyDelaysTheStopByTheBound)
{
    const ClientCallsReopened reopened;
    HeldCall stuck;
    ASSERT_TRUE(stuck.wasAdmitted);
    EXPECT_FALSE(EngineClientCall::beginDestruction(30ms));
    EXPECT_FALSE(stuck.ended.load());
    HeldCall duringTheDestruction;
    EXPECT_FALSE(duringTheDestruction.wasAdmitted);
    EngineClientCall::endDestruction();
    HeldCall afterIt;
    EXPECT_TRUE(afterIt.wasAdmitted);
}

// The stop may come from inside a call (a script, a client's callback): the thread's own call,
// however deep, does not count, and the calls nested in it stay admitted.
TEST(EngineClientCall, AStopInsideACallOfItsOwnThreadDoesNotWaitForIt)
{
    const ClientCallsReopened reopened;
    const EngineClientCall outer;
    const EngineClientCall inner;
    ASSERT_TRUE(inner.admitted());
    EXPECT_TRUE(EngineClientCall::close(EngineClientCall::waitBound));
    const EngineClientCall nestedAfterTheStop;
    EXPECT_TRUE(nestedAfterTheStop.admitted());
}
