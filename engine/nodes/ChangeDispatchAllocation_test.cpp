// Counts heap allocations while a flag is set: event dispatch must allocate nothing once its
// scratch arrays have grown, and the parts of a large scene's items cost the allocations they
// must and no more.
#include <atomic>
#include <cstdlib>
#include <new>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePinInfo.h"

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

// The allocations made while the action runs.
template <typename Action>
int allocationsOf(Action&& action)
{
    dispatchAllocationDetail::allocations = 0;
    dispatchAllocationDetail::counting = true;
    action();
    dispatchAllocationDetail::counting = false;
    return dispatchAllocationDetail::allocations.load();
}

// A container that owns no value allocates nothing; its first own value takes one allocation
// (the table with the first block), and the values the first block holds no more.
TEST(ItemPartAllocations, AContainerAllocatesAtItsFirstOwnValueOnce)
{
    std::vector<AttributeInfo> infos;
    for (uint32_t i = 0; i < 40; ++i)
        infos.push_back(AttributeInfo::makeInt(AttributeId(i + 1), "", -1));
    const AttributeInfoSet set(infos.data(), uint32_t(infos.size()));
    const AttributeLayout* layout = set.layoutForVersion(currentEngineVersion);
    {
        // Items that owned three values each: the first block holds three.
        AttributeContainer first(layout);
        for (uint32_t i = 0; i < 3; ++i)
            first.at(i).setInt(1);
    }
    std::unique_ptr<AttributeContainer> container;
    EXPECT_EQ(allocationsOf([&] { container = std::make_unique<AttributeContainer>(layout); }), 1) << "the container alone";
    const AttributeContainer& read = *container;
    EXPECT_EQ(allocationsOf([&] {
                  for (uint32_t i = 0; i < read.count(); ++i)
                      (void)read.at(i).getInt();
              }),
              0);
    EXPECT_EQ(allocationsOf([&] { container->at(7).setInt(70); }), 1);
    EXPECT_EQ(allocationsOf([&] {
                  container->at(8).setInt(80);
                  container->at(9).setInt(90);
              }),
              0);
    EXPECT_EQ(allocationsOf([&] { container->at(10).setInt(100); }), 1) << "the second block";
    for (uint32_t i = 0; i < read.count(); ++i)
        EXPECT_EQ(read.at(i).getInt(), i >= 7 && i <= 10 ? int(i) * 10 : -1) << i;
}

class DynamicPinAllocationTest : public LiveGraphTest
{
};

// A dynamic pin of a name of up to 15 characters costs the pin alone, and a node's only dynamic
// pin no block of its index.
TEST_F(DynamicPinAllocationTest, AShortNamedPinCostsThePinAlone)
{
    Node* host = node(*root, TV_MIXER, "host");
    const NodePinInfo& info = host->pin(P_AMOUNT).info();
    // The pin list's first growth and the event pools' are not the pin's.
    host->addDynamicPin(info, "warm", false, false);
    host->removeDynamicPins(1, false);
    const std::string name = "Material 123456";
    EXPECT_EQ(allocationsOf([&] { host->addDynamicPin(info, name, false, false); }), 1);
    EXPECT_EQ(host->dynamicPinList().back()->name(), name);
}
} // namespace
} // namespace liveGraphTest
