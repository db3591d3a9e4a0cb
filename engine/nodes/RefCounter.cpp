#include "nodes/RefCounter.h"

RefCounter::~RefCounter() = default;

void RefCounter::addReference() const noexcept
{
    count.fetch_add(1, std::memory_order_relaxed);
}

void RefCounter::release() const noexcept
{
    // acq_rel: every holder's last use happens before the deleting holder frees the record.
    if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        destroy();
}

bool RefCounter::addReferenceIfAlive() const noexcept
{
    int32_t current = count.load(std::memory_order_relaxed);
    while (current > 0)
        if (count.compare_exchange_weak(current, current + 1, std::memory_order_relaxed))
            return true;
    return false;
}

void RefCounter::destroy() const noexcept
{
    delete this;
}
