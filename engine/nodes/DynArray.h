#pragma once
// A growable array of plain values that readers fill before handing the block to an immutable
// ConstRefArray, which takes it over without copying.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "nodes/ConstRefArray.h"

template <typename T>
class DynArray
{
public:
    size_t count = 0;
    size_t capacity = 0;
    std::unique_ptr<T[]> items;

    static constexpr size_t limit = SIZE_MAX / sizeof(T);

    // Room for at least n elements: 16 at first, then doubling (or n when that is larger).
    // Throws std::bad_alloc past the element limit.
    void grow(size_t n)
    {
        if (capacity >= limit || n > limit)
            throw std::bad_alloc();
        size_t newCapacity = capacity == 0 ? 16 : (capacity > limit / 2 ? limit : capacity * 2);
        if (n > newCapacity)
            newCapacity = n;
        std::unique_ptr<T[]> block(new T[newCapacity]);
        for (size_t i = 0; i < count; ++i)
            block[i] = items[i];
        items = std::move(block);
        capacity = newCapacity;
    }

    void append(const T& value)
    {
        if (count + 1 > capacity)
            grow(count + 1);
        items[count++] = value;
    }

    const T& operator[](size_t index) const { return items[index]; }

    // Hands the block over; the array is empty afterwards.
    RefPtr<ConstRefArray<T>> release()
    {
        RefPtr<ConstRefArray<T>> array(count == 0 ? new ConstRefArray<T>()
                                                  : new ConstRefArray<T>(std::move(items), count, capacity));
        items.reset();
        count = 0;
        capacity = 0;
        return array;
    }
};
