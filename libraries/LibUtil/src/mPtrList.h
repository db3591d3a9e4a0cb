#pragma once
// A list of pointers it does not own, grown by twice its capacity plus sixteen.

#include <cstdint>
#include <vector>

template <typename T>
class mPtrList
{
public:
    uint64_t count() const { return count_; }
    uint64_t capacity() const { return slots_.size(); }
    T* at(uint64_t index) const { return index < count_ ? slots_[index] : nullptr; }

    // Index -1 (or any index past the end) appends.
    void insertAt(T* item, int64_t index)
    {
        if (count_ >= slots_.size())
            slots_.resize(2 * slots_.size() + 16, nullptr);
        const uint64_t at = (index < 0 || uint64_t(index) > count_) ? count_ : uint64_t(index);
        for (uint64_t i = count_; i > at; --i)
            slots_[i] = slots_[i - 1];
        slots_[at] = item;
        ++count_;
    }

    void removeAt(uint64_t index)
    {
        if (index >= count_)
            return;
        for (uint64_t i = index; i + 1 < count_; ++i)
            slots_[i] = slots_[i + 1];
        slots_[--count_] = nullptr;
    }

private:
    std::vector<T*> slots_;
    uint64_t count_ = 0;
};
