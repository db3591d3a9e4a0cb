// Counts heap allocations while a flag is set: event dispatch must allocate nothing once its
// scratch arrays have grown.
#include <atomic>
#include <cstdlib>
#include <new>

#include "nodes/LiveGraphTestSupport.h"

namespace dispatchAllocationDetail
{
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void noteAllocation()
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace dispatchAllocationDetail

#if defined(__SANITIZE_ADDRESS__) || defined(ZIZUZA_UNDER_ADDRESS_SANITIZER)
// Under the address sanitizer its allocator reports every allocation, operator new included.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace dispatchAllocationDetail
{
void mallocHook(const volatile void*, size_t)
{
    noteAllocation();
}

void freeHook(const volatile void*) {}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(&mallocHook, &freeHook);
} // namespace dispatchAllocationDetail
#else
void* operator new(std::size_t size)
{
    dispatchAllocationDetail::noteAllocation();
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#endif

namespace liveGraphTest
{
namespace
{

// Re-sends an event of another item from inside its notification, so deliveries nest.
class NestingObserver : public NodeItemObserver
{
public:
    NodeItem* nested = nullptr;
    int calls = 0;

    void notify(const ChangeEvent& event, void*) override
    {
        ++calls;
        if (nested && event.item != nested)
            ChangeManager::sendItemMoved(nested);
    }
};

class ChangeDispatchAllocationTest : public LiveGraphTest
{
};

TEST_F(ChangeDispatchAllocationTest, DispatchAllocatesNothingOnceThePoolsHaveGrown)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    TestNode* b = node(*root, TV_FLOAT, "b");
    NestingObserver first;
    NestingObserver second;
    first.nested = b;
    changes().observe(a, &first, ITEM_MOVED | ITEM_VALUE_CHANGED, nullptr);
    changes().observe(a, &second, ITEM_MOVED | ITEM_VALUE_CHANGED, nullptr);
    changes().observe(b, &second, ITEM_MOVED, nullptr);
    ChangeManager::sendItemMoved(a);

    dispatchAllocationDetail::allocations = 0;
    dispatchAllocationDetail::counting = true;
    for (int i = 0; i < 100; ++i)
    {
        ChangeManager::sendItemMoved(a);
        ChangeManager::sendValueChanged(a);
    }
    dispatchAllocationDetail::counting = false;
    EXPECT_EQ(dispatchAllocationDetail::allocations.load(), 0);
    EXPECT_EQ(first.calls, 201);
    EXPECT_EQ(second.calls, 201 + 201);
    changes().stopObserving(&first);
    changes().stopObserving(&second);
}
} // namespace
} // namespace liveGraphTest
