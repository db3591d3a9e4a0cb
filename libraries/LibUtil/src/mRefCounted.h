#pragma once
// Intrusive reference counting: every object starts with one reference, which belongs to its
// creator; the last release deletes it. mRef holds one reference for a scope.

#include <atomic>
#include <cstdint>
#include <utility>

class IRefCounted
{
public:
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;

protected:
    virtual ~IRefCounted() = default;
};

class mRefCountedV : public IRefCounted
{
public:
    mRefCountedV() = default;
    mRefCountedV(const mRefCountedV&) = delete;
    mRefCountedV& operator=(const mRefCountedV&) = delete;

    // Both return the count before the change.
    int32_t addRef() override { return count_.fetch_add(1, std::memory_order_relaxed); }
    int32_t release() override
    {
        const int32_t previous = count_.fetch_sub(1, std::memory_order_acq_rel);
        if (previous == 1)
            delete this;
        return previous;
    }
    int32_t referenceCount() const { return count_.load(std::memory_order_relaxed); }

protected:
    ~mRefCountedV() override = default;

private:
    std::atomic<int32_t> count_{1};
};

template <typename T>
class mRef
{
public:
    mRef() = default;
    // Takes over a reference the caller holds (the one a create or open function returns).
    static mRef adopt(T* object)
    {
        mRef ref;
        ref.object_ = object;
        return ref;
    }
    // Adds a reference of its own.
    static mRef share(T* object)
    {
        if (object)
            object->addRef();
        return adopt(object);
    }

    mRef(const mRef& other) : object_(other.object_)
    {
        if (object_)
            object_->addRef();
    }
    mRef(mRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U>
    mRef(mRef<U>&& other) noexcept : object_(other.detach())
    {
    }
    ~mRef() { reset(); }

    mRef& operator=(mRef other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    void reset()
    {
        if (T* object = std::exchange(object_, nullptr))
            object->release();
    }
    // Hands the reference to the caller.
    T* detach() { return std::exchange(object_, nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
