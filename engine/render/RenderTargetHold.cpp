#include "render/RenderTargetHold.h"

#include <condition_variable>
#include <mutex>

#include "base/NeverDestroyed.h"
#include "render/RenderEngine.h"

namespace renderTargetHoldDetail
{
struct Holds
{
    std::mutex mutex;
    std::condition_variable changed;
    // Threads that hold the target (a thread's nested holds count once).
    int holders = 0;
    // Stops waiting for the holders or deleting the target.
    int clearances = 0;
};

// Never destroyed: a client thread may end its call while the process's exit handlers run.
Holds& holds()
{
    static NeverDestroyed<Holds> table;
    return *table;
}

thread_local int depth = 0;
} // namespace renderTargetHoldDetail

using namespace renderTargetHoldDetail;

RenderTargetHold::RenderTargetHold(RenderEngine& engine, bool createWhenMissing)
{
    if (depth > 0)
    {
        // The outer hold keeps whatever target exists.
        ++depth;
        held = engine.existingRenderTarget();
        return;
    }
    for (;;)
    {
        // Made before the hold begins: a new target registers with the change manager, whose lock
        // comes before a hold.
        if (createWhenMissing)
            engine.renderTarget();
        begin();
        held = engine.existingRenderTarget();
        // Null only when a stop came between the two, or when none was wanted.
        if (held != nullptr || !createWhenMissing)
            return;
        end();
    }
}

RenderTargetHold::~RenderTargetHold()
{
    if (--depth == 0)
        end();
}

bool RenderTargetHold::heldByThisThread()
{
    return depth > 0;
}

void RenderTargetHold::begin()
{
    Holds& table = holds();
    {
        std::unique_lock<std::mutex> lock(table.mutex);
        table.changed.wait(lock, [&table] { return table.clearances == 0; });
        ++table.holders;
    }
    depth = 1;
}

void RenderTargetHold::end()
{
    depth = 0;
    Holds& table = holds();
    {
        const std::lock_guard<std::mutex> lock(table.mutex);
        --table.holders;
    }
    table.changed.notify_all();
}

RenderTargetHold::Clearance::Clearance()
{
    Holds& table = holds();
    std::unique_lock<std::mutex> lock(table.mutex);
    ++table.clearances;
    table.changed.wait(lock, [&table] { return table.holders == 0; });
}

RenderTargetHold::Clearance::~Clearance()
{
    Holds& table = holds();
    {
        const std::lock_guard<std::mutex> lock(table.mutex);
        --table.clearances;
    }
    table.changed.notify_all();
}
