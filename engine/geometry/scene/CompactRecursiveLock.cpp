#include "geometry/scene/CompactRecursiveLock.h"

#include <condition_variable>
#include <mutex>

namespace
{
// Nonzero and distinct for every thread the process runs.
uint32_t threadTag()
{
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t tag = next.fetch_add(1, std::memory_order_relaxed);
    return tag;
}

struct SleepStripe
{
    std::mutex mutex;
    std::condition_variable woken;
};

SleepStripe& stripeOf(const void* lock)
{
    // Never destroyed: locks in objects released at process exit may still be given back.
    static SleepStripe* const stripes = new SleepStripe[32];
    return stripes[(reinterpret_cast<uintptr_t>(lock) >> 4) % 32];
}
} // namespace

void CompactRecursiveLock::lock()
{
    const uint32_t tag = threadTag();
    if (owner.load(std::memory_order_relaxed) == tag)
    {
        ++depth;
        return;
    }
    uint32_t free = 0;
    if (!owner.compare_exchange_strong(free, tag, std::memory_order_acquire))
        waitForTurn(tag);
    depth = 1;
}

void CompactRecursiveLock::waitForTurn(uint32_t tag)
{
    SleepStripe& stripe = stripeOf(this);
    std::unique_lock<std::mutex> hold(stripe.mutex);
    for (;;)
    {
        // Told before the last look: an unlock after that look sees the flag and wakes this
        // thread, which holds the stripe until it sleeps, so the wake cannot come before the sleep.
        sleepers.store(true, std::memory_order_seq_cst);
        uint32_t free = 0;
        if (owner.compare_exchange_strong(free, tag, std::memory_order_seq_cst))
            return;
        stripe.woken.wait(hold);
    }
}

void CompactRecursiveLock::unlock()
{
    if (--depth != 0)
        return;
    owner.store(0, std::memory_order_seq_cst);
    if (sleepers.exchange(false, std::memory_order_seq_cst))
    {
        SleepStripe& stripe = stripeOf(this);
        const std::lock_guard<std::mutex> hold(stripe.mutex);
        stripe.woken.notify_all();
    }
}
