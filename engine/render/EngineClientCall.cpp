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

// Sets the flag that refuses new calls and waits, at most the bound, until only the calling
// thread's own call is left; true when none other is.
bool refuseAndWait(bool ClientCalls::*refusal, std::chrono::milliseconds bound)
{
    ClientCalls& calls = clientCalls();
    std::unique_lock<std::mutex> lock(calls.mutex);
    calls.*refusal = true;
    const int own = callDepth > 0 ? 1 : 0;
    return calls.callEnded.wait_for(lock, bound, [&calls, own] { return calls.inFlight <= own; });
}

void admitAgain(bool ClientCalls::*refusal)
{
    ClientCalls& calls = clientCalls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    calls.*refusal = false;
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
    return refuseAndWait(&ClientCalls::closed, bound);
}

void EngineClientCall::open()
{
    admitAgain(&ClientCalls::closed);
}

bool EngineClientCall::beginDestruction(std::chrono::milliseconds bound)
{
    return refuseAndWait(&ClientCalls::destroying, bound);
}

void EngineClientCall::endDestruction()
{
    admitAgain(&ClientCalls::destroying);
}
