// An item answers the attributes it holds no value of its own for from its layout's defaults.
// Threads that compile or sample a scene read items under the edit lock while the editing thread
// reads the same items without it, whichever way each reaches the value (a pin read of the value
// node behind a pin, a read through a writable item, a read through a read-only one). A read
// through a writable item gives the item a value of its own: that must be published so that the
// other thread's read, at the same index or another, sees the default or the finished copy. The
// threads here meet only through a relaxed flag, so an unpublished write is reported. A node's
// pin-group state, set on the editing thread without the lock, makes the item's extras that a
// compile reads its file data through. For the ThreadSanitizer build only (test_attribute_reads_tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/LiveGraphTestSupport.h"

namespace attributeReadThreadsTest
{
using namespace liveGraphTest;

// Reads the value node behind the pin.
using Read = std::function<float(NodePin&, Node&)>;

struct ReadKind
{
    const char* name;
    Read read;
};

const ReadKind readKinds[] = {
    {"a pin read", [](NodePin& pin, Node&) { return pin.readFloat(); }},
    {"a read through a writable item", [](NodePin&, Node& value) { return value.attributes().valueById(A_VALUE).getFloat(); }},
    {"a read through a read-only item",
     [](NodePin&, Node& value) { return std::as_const(value).attributes().valueById(A_VALUE).getFloat(); }},
};

// Reads on its own thread under the edit lock, then raises a relaxed flag.
class LockedReader
{
public:
    // The value is the caller's to look at once the reader is gone.
    LockedReader(std::mutex& editLock, NodePin& pin, Node& valueNode, const Read& read, float& value)
        : thread([this, &editLock, &pin, &valueNode, read, &value] {
              {
                  const std::lock_guard<std::mutex> edit(editLock);
                  value = read(pin, valueNode);
              }
              done.store(true, std::memory_order_relaxed);
          })
    {
    }

    ~LockedReader() { thread.join(); }

    void waitUntilRead() const
    {
        while (!done.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

class AttributeReadThreads : public LiveGraphTest
{
};

TEST_F(AttributeReadThreads, ReadsOfAValueAtItsDefaultOnTwoThreadsAgreeAndDoNotRace)
{
    std::mutex editLock;
    for (const ReadKind& locked : readKinds)
        for (const ReadKind& editing : readKinds)
        {
            SCOPED_TRACE(std::string("under the lock: ") + locked.name + ", on the editing thread: " + editing.name);
            TestNode* mixer = node(*root, TV_MIXER, "mixer");
            NodePin& amount = mixer->pin(P_AMOUNT);
            // A value node of its own, never written: its value is its layout's default.
            TestNode* value = node(*root, TV_FLOAT, "amount");
            amount.connectTo(value, 0);
            ASSERT_EQ(amount.inputNode(), value);
            float lockedValue = -1.0f;
            float editingValue = -1.0f;
            {
                LockedReader reader(editLock, amount, *value, locked.read, lockedValue);
                reader.waitUntilRead();
                editingValue = editing.read(amount, *value);
            }
            EXPECT_FLOAT_EQ(lockedValue, 0.25f);
            EXPECT_FLOAT_EQ(editingValue, 0.25f);
        }
}

// The inspector sets a node's pin-group state on the editing thread without the edit lock, while a
// compile reads the node's file data under it; both go through the item's extras, which the first
// state makes. The making is published through the lock, or the compile's read races it.
TEST_F(AttributeReadThreads, APinGroupStateSetWhileACompileReadsTheFileDataDoesNotRace)
{
    for (int round = 0; round < 50; ++round)
    {
        TestNode* consumer = node(*root, TV_MIXER, "consumer");
        ASSERT_TRUE(consumer->pinGroupStateMap().empty());
        std::atomic<bool> go{false};
        std::atomic<bool> done{false};
        bool lockedSawFileData = true;
        std::thread compile([&] {
            while (!go.load(std::memory_order_relaxed))
                std::this_thread::yield();
            {
                const ChangeManager::LockHold edit = ChangeManager::holdLock();
                lockedSawFileData = bool(consumer->fileData());
            }
            done.store(true, std::memory_order_relaxed);
        });
        go.store(true, std::memory_order_relaxed);
        consumer->setPinGroupState("Shape", 1);
        while (!done.load(std::memory_order_relaxed))
            std::this_thread::yield();
        compile.join();
        EXPECT_FALSE(lockedSawFileData);
        EXPECT_EQ(consumer->pinGroupState("Shape"), 1);
    }
}

const AttributeInfo twoInfos[] = {
    AttributeInfo::makeInt(A_SIZE, "", 3),
    AttributeInfo::makeFloat(A_TIME, "", 0.75f),
};

const AttributeInfoSet& twoInfoSet()
{
    static const AttributeInfoSet set(twoInfos, uint32_t(std::size(twoInfos)));
    return set;
}

// Reads through a writable item on both threads, each at an attribute of its own, so each makes
// a value in the same item at once: the item's room for values is shared, and only its stripe's
// lock keeps the two from taking the same place.
TEST(AttributeReadThreadsOfOneItem, ValuesMadeByReadsOnTwoThreadsAtOnceEachKeepTheirDefault)
{
    std::mutex editLock;
    for (int round = 0; round < 50; ++round)
    {
        AttributeContainer values(twoInfoSet().layoutForVersion(currentEngineVersion));
        std::atomic<bool> go{false};
        std::atomic<bool> done{false};
        int lockedSize = -1;
        std::thread locked([&] {
            while (!go.load(std::memory_order_relaxed))
                std::this_thread::yield();
            {
                const std::lock_guard<std::mutex> edit(editLock);
                lockedSize = values.valueById(A_SIZE).getInt();
            }
            done.store(true, std::memory_order_relaxed);
        });
        go.store(true, std::memory_order_relaxed);
        const float editingTime = values.valueById(A_TIME).getFloat();
        while (!done.load(std::memory_order_relaxed))
            std::this_thread::yield();
        locked.join();
        EXPECT_EQ(lockedSize, 3);
        EXPECT_FLOAT_EQ(editingTime, 0.75f);
        EXPECT_EQ(values.ownCount(), 2u);
        EXPECT_EQ(std::as_const(values).valueById(A_SIZE).getInt(), 3);
        EXPECT_FLOAT_EQ(std::as_const(values).valueById(A_TIME).getFloat(), 0.75f);
    }
}
} // namespace attributeReadThreadsTest
