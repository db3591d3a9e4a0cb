#pragma once
// The producer's side of a published array. Snapshots keep references to the vector they were
// given; write() therefore replaces a vector that anyone else holds by a private copy before the
// caller changes it, so a snapshot never sees a later write. Every write stamps the array with
// the owner's change level.

#include <cstdint>
#include <vector>

#include "nodes/RefVector.h"
#include "nodes/VersionedRef.h"

template <typename T>
struct TrackedArray
{
    using Vector = RefVector<T>;

    explicit TrackedArray(const uint64_t* levelSource = nullptr) noexcept : levelSource(levelSource) {}
    // The level source points into the owner: a copy would stamp from the wrong owner.
    TrackedArray(const TrackedArray&) = delete;
    TrackedArray& operator=(const TrackedArray&) = delete;

    // The elements, ready to be changed: created when absent, copied when shared.
    Vector& write()
    {
        if (!data)
            data = new Vector();
        else if (isShared())
            data = new Vector(static_cast<const std::vector<T>&>(*data));
        stamp();
        return *data;
    }

    void stamp() noexcept { level = levelSource ? *levelSource : 0; }
    // False once every other holder let go, and then their reads happen before our writes.
    bool isShared() const noexcept { return data && !data->isOnlyReference(); }

    size_t size() const noexcept { return data ? data->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    // Null while the array was never written.
    const Vector* get() const noexcept { return data.get(); }

    // Hands the current vector and its level to a record; the record shares the vector.
    void publishTo(VersionedRef<Vector>& target) const
    {
        target.ref = data;
        target.level = level;
    }

    const uint64_t* levelSource = nullptr;
    RefPtr<Vector> data;
    uint64_t level = 0;
};
