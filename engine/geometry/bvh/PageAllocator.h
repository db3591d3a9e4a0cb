#pragma once
// An allocator whose large blocks are pages mapped for them alone and unmapped when freed. The
// builders' workers fill fragments that the laying out frees a moment later; from the general
// heap those blocks would stay with each worker's own arena, whose free top the allocator gives
// back to the system only past a threshold that a compile's large arrays raise to tens of
// megabytes: a render would keep tens of bytes a triangle of them.

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace Bvh
{
template <typename T>
class PageAllocator
{
public:
    using value_type = T;

    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (!isMapped(count))
            return static_cast<T*>(::operator new(count * sizeof(T)));
        void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }

    void deallocate(T* block, size_t count) noexcept
    {
        if (isMapped(count))
            munmap(block, count * sizeof(T));
        else
            ::operator delete(block);
    }

    template <typename U>
    bool operator==(const PageAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const PageAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    // Below this the general heap's small pieces cost less than a mapping each.
    static constexpr size_t mappedBytes = size_t(64) << 10;
    static bool isMapped(size_t count) { return count * sizeof(T) >= mappedBytes; }
};
} // namespace Bvh
