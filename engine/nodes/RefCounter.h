#pragma once
// Base of the engine's shared data records (arrays, images, file data, animators, undo
// actions): created once, shared by any number of holders, never copied, deleted by the
// release of its last holder.

#include <atomic>
#include <cstdint>
#include <utility>

class RefCounter
{
public:
    RefCounter() = default;
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;
    virtual ~RefCounter();

    // Counting is not a change of the record, so records held as const can be shared too.
    void addReference() const noexcept;
    // Deletes the record (through destroy) when this release drops the last reference.
    void release() const noexcept;
    // For caches that list records without holding them: adds a reference only while the count
    // is not zero, so a record whose last release is under way is never handed out again.
    bool addReferenceIfAlive() const noexcept;

    int32_t referenceCount() const noexcept { return count.load(std::memory_order_relaxed); }
    // Whether the caller's reference is the only one, for a writer that changes a shared record
    // in place only then. Acquires: what every other holder read before it let go happens before
    // the writer's changes, which a relaxed count (or a fence, which ThreadSanitizer does not
    // see) would leave unordered.
    bool isOnlyReference() const noexcept { return count.load(std::memory_order_acquire) == 1; }

protected:
    // Runs once, after the last release; records that a cache lists leave the cache here.
    virtual void destroy() const noexcept;

private:
    mutable std::atomic<int32_t> count{0};
};

// The intrusive reference through which holders keep RefCounter records: taking a record adds a
// reference, dropping or replacing it releases one; a null reference holds nothing.
template <typename T>
class RefPtr
{
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    RefPtr(T* record) noexcept : object(record) { retain(); }
    RefPtr(const RefPtr& other) noexcept : object(other.object) { retain(); }
    RefPtr(RefPtr&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) noexcept : object(other.get()) { retain(); }
    ~RefPtr() { if (object) object->release(); }

    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(object, other.object);
        return *this;
    }

    void reset() noexcept { RefPtr().swap(*this); }
    void swap(RefPtr& other) noexcept { std::swap(object, other.object); }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    friend bool operator==(const RefPtr& a, const RefPtr& b) noexcept { return a.object == b.object; }
    friend bool operator!=(const RefPtr& a, const RefPtr& b) noexcept { return a.object != b.object; }

private:
    void retain() const noexcept { if (object) object->addReference(); }

    T* object = nullptr;
};
