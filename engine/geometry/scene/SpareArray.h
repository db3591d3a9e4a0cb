#pragma once
// The second buffer of a published array that moves rewrite in a few places. Readers keep the
// vector they were given, so a write to a shared vector must go to another one; copying the
// whole array for every move costs what the scene costs. The vector published the time before
// is kept instead, with the element ranges in which the current one has changed since: once its
// readers let go, those ranges are copied over and it takes the next writes, the current one
// becoming the spare. Only when the spare is still read is the array copied whole.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "nodes/TrackedArray.h"

template <typename T>
class SpareArray
{
public:
    // The array's vector, ready for writes that the caller then notes; elements copies counts
    // what it took to get there.
    RefVector<T>& writable(TrackedArray<T>& array, uint64_t& elementsCopied)
    {
        if (!array.data || !array.isShared())
            return array.write();
        if (spare && spare->isOnlyReference() && spare->size() == array.data->size())
        {
            for (const auto& [first, count] : stale)
                std::copy(array.data->begin() + std::ptrdiff_t(first),
                          array.data->begin() + std::ptrdiff_t(first + count), spare->begin() + std::ptrdiff_t(first));
            elementsCopied += staleElements;
            forgetStale();
            spare.swap(array.data);
            array.stamp();
            return *array.data;
        }
        spare = array.data;
        forgetStale();
        elementsCopied += spare->size();
        return array.write();
    }

    // Elements first .. first + count - 1 of the array's vector were written.
    void noteWrite(size_t first, size_t count)
    {
        if (!spare)
            return;
        stale.emplace_back(first, count);
        staleElements += count;
        // Catching up would cost more than a copy: the spare is let go.
        if (staleElements > spare->size() / 2)
            clear();
    }

    void clear()
    {
        spare.reset();
        forgetStale();
    }

    void swap(SpareArray& other) noexcept
    {
        spare.swap(other.spare);
        stale.swap(other.stale);
        std::swap(staleElements, other.staleElements);
    }

    bool holdsSpare() const { return bool(spare); }

private:
    void forgetStale()
    {
        stale.clear();
        staleElements = 0;
    }

    RefPtr<RefVector<T>> spare;
    std::vector<std::pair<size_t, size_t>> stale;
    size_t staleElements = 0;
};
