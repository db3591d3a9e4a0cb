// A value held apart from the records and links that need one only now and then (a matrix, an
// object tag's settings), shared by their copies and never changed in place: one pointer in each
// holder (a shared pointer takes two, and every object of the scene has a record and a link).
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "c4d.h"

template <class T>
class SharedValue
{
public:
    SharedValue() = default;
    explicit SharedValue(const T& value) : held_(new Held {value, {1}}) {}
    SharedValue(const SharedValue& other) noexcept : held_(other.held_)
    {
        if (held_ != nullptr)
            held_->users.fetch_add(1, std::memory_order_relaxed);
    }
    SharedValue(SharedValue&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    SharedValue& operator=(SharedValue other) noexcept
    {
        std::swap(held_, other.held_);
        return *this;
    }
    ~SharedValue() { reset(); }

    void reset() noexcept
    {
        // The last holder frees it; the others' reads happened before their release.
        if (held_ != nullptr && held_->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete held_;
        held_ = nullptr;
    }
    const T& operator*() const { return held_->value; }
    bool operator==(std::nullptr_t) const { return held_ == nullptr; }
    bool operator!=(std::nullptr_t) const { return held_ != nullptr; }

private:
    struct Held
    {
        T value;
        std::atomic<int> users;
    };
    Held* held_ = nullptr;
};

using SharedMatrix = SharedValue<Matrix64>;
