#include "render/EngineClientCall.h"

#include <condition_variable>
#include <mutex>

#include "base/NeverDestroyed.h"

namespace
{
struct ClientCalls
{
    std::mutex mutex;
    std::condition_variable callEnded;
    // Outermost calls in flight, one per thread at most.
    int inFlight = 0;
    bool closed = false;
    bool destroying = false;
};

// Never destroyed: a client thread may still end its call while the process's exit handlers run.
ClientCalls& clientCalls()
{
    static NeverDestroyed<ClientCalls> calls;
    return *calls;
}

// How deep the calling thread is in admitted calls.
thread_local int callDepth = 0;

// Waits, with the calls' mutex held by lock, until only the calling thread's own call is left.
bool waitForOtherCalls(ClientCalls& calls, std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound)
{
    const int own = callDepth > 0 ? 1 : 0;
    return calls.callEnded.wait_for(lock, bound, [&calls, own] { return calls.inFlight <= own; });
}
} // namespace

EngineClientCall::EngineClientCall()
{
    if (callDepth > 0)
    {
        ++callDepth;
        admittedCall = true;
        return;
    }
    ClientCalls& calls = clientCalls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    if (calls.closed || calls.destroying)
        return;
    ++calls.inFlight;
    callDepth = 1;
    admittedCall = true;
}

EngineClientCall::~EngineClientCall()
{
    if (!admittedCall || --callDepth > 0)
        return;
    ClientCalls& calls = clientCalls();
    {
        std::lock_guard<std::mutex> lock(calls.mutex);
        --calls.inFlight;
    }
    calls.callEnded.notify_all();
}

bool EngineClientCall::close(std::chrono::milliseconds bound)
{
    ClientCalls& calls = clientCalls();
    std::unique_lock<std::mutex> lock(calls.mutex);
    calls.closed = true;
    return waitForOtherCalls(calls, lock, bound);
}

void EngineClientCall::open()
{
    ClientCalls& calls = clientCalls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    calls.closed = false;
}

bool EngineClientCall::beginDestruction(std::chrono::milliseconds bound)
{
    ClientCalls& calls = clientCalls();
    std::unique_lock<std::mutex> lock(calls.mutex);
    calls.destroying = true;
    return waitForOtherCalls(calls, lock, bound);
}

void EngineClientCall::endDestruction()
{
    ClientCalls& calls = clientCalls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    calls.destroying = false;
}
