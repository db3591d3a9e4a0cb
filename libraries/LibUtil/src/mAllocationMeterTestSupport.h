#pragma once
// For tests that bound what an input may cost: the heap's largest growth while a meter lives.

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(ZIZUZA_UNDER_ADDRESS_SANITIZER)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace mAllocationMeterTestSupport {

// The largest growth of the heap while one is alive, where the sanitizers' allocator can tell it
// (every malloc, calloc and new passes its hook); elsewhere available() is false.
class AllocationMeter
{
public:
    AllocationMeter()
    {
        if (available())
        {
            baseline() = int64_t(currentBytes());
            peak() = baseline();
            armed() = true;
        }
    }
    ~AllocationMeter() { armed() = false; }
    int64_t peakGrowth() const { return available() ? peak() - baseline() : 0; }

    static bool available()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(ZIZUZA_UNDER_ADDRESS_SANITIZER)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
        return installed;
#else
        return false;
#endif
    }

private:
    static std::atomic<bool>& armed()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static std::atomic<int64_t>& peak()
    {
        static std::atomic<int64_t> bytes{0};
        return bytes;
    }
    static int64_t& baseline()
    {
        static int64_t bytes = 0;
        return bytes;
    }
#if defined(__SANITIZE_ADDRESS__) || defined(ZIZUZA_UNDER_ADDRESS_SANITIZER)
    static size_t currentBytes() { return __sanitizer_get_current_allocated_bytes(); }
    static void onMalloc(const volatile void*, size_t)
    {
        if (!armed())
            return;
        const int64_t now = int64_t(currentBytes());
        int64_t seen = peak();
        while (now > seen && !peak().compare_exchange_weak(seen, now))
        {
        }
    }
    static void onFree(const volatile void*) {}
#else
    static size_t currentBytes() { return 0; }
#endif
};

} // namespace mAllocationMeterTestSupport
