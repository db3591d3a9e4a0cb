#pragma once
// A shared object as a snapshot publishes it: one counted reference and the change level at
// which the object was last written. Level 0 with no object is the empty state; copying shares
// the object.

#include <cstdint>

#include "nodes/RefCounter.h"

template <typename T>
struct VersionedRef
{
    RefPtr<T> ref;
    uint64_t level = 0;

    void reset() noexcept
    {
        ref.reset();
        level = 0;
    }

    // The object as one of its concrete record types, or null when it is another type or absent.
    template <typename U>
    const U* as() const
    {
        return dynamic_cast<const U*>(ref.get());
    }
};
