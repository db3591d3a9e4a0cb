#pragma once
// A growable array of pointers that may own its items. Reading one past the last item gives
// the empty slot there (null), which callers use as an end marker.

#include <cstdint>
#include <vector>

template <typename T>
class mPtrArray
{
public:
    explicit mPtrArray(uint64_t capacity = 8, bool ownsItems = true) : slots_(capacity, nullptr), owns_(ownsItems) {}
    ~mPtrArray() { clear(); }
    mPtrArray(const mPtrArray&) = delete;
    mPtrArray& operator=(const mPtrArray&) = delete;

    uint64_t count() const { return count_; }
    uint64_t capacity() const { return slots_.size(); }

    void append(T* item)
    {
        if (count_ + 1 >= slots_.size())
        {
            const uint64_t doubled = 2 * slots_.size();
            slots_.resize(count_ + 1 < doubled ? doubled : count_ + 2, nullptr);
        }
        slots_[count_++] = item;
    }

    T* at(uint64_t index) const { return slots_[index < count_ ? index : count_]; }

    void clear()
    {
        if (owns_)
            for (uint64_t i = 0; i < count_; ++i)
            {
                delete slots_[i];
                slots_[i] = nullptr;
            }
        count_ = 0;
    }

private:
    std::vector<T*> slots_;
    uint64_t count_ = 0;
    bool owns_;
};
