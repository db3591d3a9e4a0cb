// A matrix held apart from the records and links that need one only now and then, shared by
// their copies and never changed in place: one pointer in each holder (a shared pointer takes
// two, and every object of the scene has a record and a link).
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "c4d.h"

class SharedMatrix
{
public:
    SharedMatrix() = default;
    explicit SharedMatrix(const Matrix64& matrix) : held_(new Held {matrix, {1}}) {}
    SharedMatrix(const SharedMatrix& other) noexcept : held_(other.held_)
    {
        if (held_ != nullptr)
            held_->users.fetch_add(1, std::memory_order_relaxed);
    }
    SharedMatrix(SharedMatrix&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    SharedMatrix& operator=(SharedMatrix other) noexcept
    {
        std::swap(held_, other.held_);
        return *this;
    }
    ~SharedMatrix() { reset(); }

    void reset() noexcept
    {
        // The last holder frees it; the others' reads happened before their release.
        if (held_ != nullptr && held_->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete held_;
        held_ = nullptr;
    }
    const Matrix64& operator*() const { return held_->matrix; }
    bool operator==(std::nullptr_t) const { return held_ == nullptr; }
    bool operator!=(std::nullptr_t) const { return held_ != nullptr; }

private:
    struct Held
    {
        Matrix64 matrix;
        std::atomic<int> users;
    };
    Held* held_ = nullptr;
};
