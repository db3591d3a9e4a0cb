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
        delete this;
}
