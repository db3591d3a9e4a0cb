// A writer that changes shared data in place once it holds the only reference must find the
// reads of every holder that let go before its writes: settings records, tracked arrays, the
// spare arrays a move writes and the emitter tables a render thread uploads. The threads here
// meet only through the record's count (their own hand-over is a relaxed flag), so when the
// writer's look at the count orders nothing, ThreadSanitizer reports its writes. For the
// ThreadSanitizer build only (test_copy_on_write_tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "geometry/EmitterData.h"
#include "geometry/scene/SpareArray.h"
#include "nodes/TrackedArray.h"
#include "render/ResolutionSettings.h"
#include "render/SettingsTestSupport.h"

namespace copyOnWriteThreadsTest
{
// A thread that reads, lets go of what it read and raises a relaxed flag: nothing but the
// count it drops orders its reads before what the test thread does once the flag is up.
class Reader
{
public:
    explicit Reader(std::function<void()> read)
        : thread([this, read] {
              read();
              released.store(true, std::memory_order_relaxed);
          })
    {
        while (!released.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }

    ~Reader() { thread.join(); }

private:
    std::atomic<bool> released{false};
    std::thread thread;
};

// A render thread's use of a published array: it reads every element, then lets go.
std::function<void()> sumAndLetGo(VersionedRef<RefVector<float>>& published, float& sum)
{
    return [&published, &sum] {
        for (float value : *published.ref)
            sum += value;
        published.ref.reset();
    };
}

TEST(CopyOnWriteThreads, ATrackedArrayIsWrittenInPlaceOnlyAfterTheLastReadersReads)
{
    uint64_t level = 1;
    TrackedArray<float> array(&level);
    array.write().assign(1000, 1.0f);
    const RefVector<float>* first = array.get();
    VersionedRef<RefVector<float>> published;
    array.publishTo(published);
    float sum = 0.0f;
    {
        const Reader reader(sumAndLetGo(published, sum));
        level = 2;
        RefVector<float>& again = array.write();
        EXPECT_EQ(&again, first) << "held alone again: written in place";
        std::fill(again.begin(), again.end(), 2.0f);
        again.resize(5000, 3.0f);
    }
    EXPECT_EQ(sum, 1000.0f);
}

// A move publishes the array, writes a copy, publishes that and, once the render lets go of
// the first, brings the first up to date and writes it in place: the catching up and the writes
// come after the reads of the render thread that held it.
TEST(CopyOnWriteThreads, ASpareArrayIsBroughtUpToDateOnlyAfterTheLastReadersReads)
{
    uint64_t level = 1, copied = 0;
    TrackedArray<float> array(&level);
    SpareArray<float> spare;
    array.write().assign(1000, 1.0f);
    const RefVector<float>* first = array.get();
    VersionedRef<RefVector<float>> firstPublished, secondPublished;
    array.publishTo(firstPublished);
    level = 2;
    RefVector<float>& second = spare.writable(array, copied);
    ASSERT_NE(&second, first) << "the first is still read: the move writes a copy";
    std::fill(second.begin() + 10, second.begin() + 20, 2.0f);
    spare.noteWrite(10, 10);
    array.publishTo(secondPublished);
    float sum = 0.0f;
    {
        const Reader reader(sumAndLetGo(firstPublished, sum));
        level = 3;
        RefVector<float>& again = spare.writable(array, copied);
        EXPECT_EQ(&again, first) << "let go: the first takes the next move";
        again[500] = 3.0f;
        spare.noteWrite(500, 1);
    }
    EXPECT_EQ(sum, 1000.0f);
    EXPECT_EQ(copied, 1010u) << "the copy, then what the second move wrote";
    EXPECT_EQ((*array.get())[15], 2.0f);
    EXPECT_EQ((*array.get())[500], 3.0f);
    EXPECT_EQ((*secondPublished.ref)[500], 1.0f) << "the render's array is not written";
}

// The emission builder's rebuild empties the arrays a published table no longer holds and fills
// them again, as TriangleMesh::fillEmitterData does.
TEST(CopyOnWriteThreads, AnEmitterTableIsRefilledOnlyAfterTheLastReadersReads)
{
    TrackedEmitterData table;
    table.reset(1);
    table.cdf.write().assign(700, 0.5f);
    table.emitters.write().assign(300, Float2{1.0f, 2.0f});
    EmitterData published;
    table.copyTo(published);
    float sum = 0.0f;
    {
        const Reader reader([&] {
            for (float value : *published.cdf.ref)
                sum += value;
            for (const Float2& pair : *published.emitters.ref)
                sum += pair.y;
            published.cdf.reset();
            published.emitters.reset();
        });
        table.reset(2);
        for (int i = 0; i < 4000; ++i)
            table.cdf.write().push_back(float(i));
        table.emitters.write().push_back({3.0f, 4.0f});
    }
    EXPECT_EQ(sum, 950.0f);
    EXPECT_EQ(table.cdf.size(), 4000u);
}

using CopyOnWriteSettings = settingsTest::SettingsTest;

TEST_F(CopyOnWriteSettings, ARecordIsRereadInPlaceOnlyAfterTheLastReadersReads)
{
    Node* resolutionNode = create(NT_IMAGE_RESOLUTION);
    setIntPair(resolutionNode, 640, 480);
    ResolutionSettings resolution;
    resolution.setItem(resolutionNode);
    resolution.update(1);
    auto held = settingsTest::published(resolution);
    const ResolutionSettingsData* first = held.record.get();
    int32_t width = 0, height = 0;
    {
        const Reader reader([&] {
            width = held.record->width;
            height = held.record->height;
            held.record.reset();
        });
        setIntPair(resolutionNode, 1024, 512);
        resolution.update(2);
    }
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    const auto reread = settingsTest::published(resolution);
    EXPECT_EQ(reread.record.get(), first) << "held alone again: re-read in place";
    EXPECT_EQ(reread.record->width, 1024);
    EXPECT_EQ(reread.stamp, 2u);
}
} // namespace copyOnWriteThreadsTest
