#include "nodes/RefCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct CountedProbe : RefCounter
{
    explicit CountedProbe(int& deletions) : deletions(deletions) {}
    ~CountedProbe() override { ++deletions; }
    int& deletions;
};

} // namespace

TEST(RefCounter, LastOfTwoHoldersDeletesExactlyOnce)
{
    int deletions = 0;
    auto* record = new CountedProbe(deletions);
    EXPECT_EQ(record->referenceCount(), 0);
    record->addReference();
    record->addReference();
    record->release();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(record->referenceCount(), 1);
    record->release();
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounter, FreshRecordTakenAndDroppedIsDeleted)
{
    int deletions = 0;
    {
        RefPtr<CountedProbe> holder(new CountedProbe(deletions));
        EXPECT_EQ(holder->referenceCount(), 1);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(RefPtr, CopyMoveAssignAndResetKeepTheCountRight)
{
    int deletions = 0;
    RefPtr<CountedProbe> first(new CountedProbe(deletions));
    RefPtr<CountedProbe> copy = first;
    EXPECT_EQ(first->referenceCount(), 2);
    EXPECT_EQ(copy, first);

    RefPtr<CountedProbe> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(first->referenceCount(), 2);

    moved = moved; // self-assignment keeps the record
    EXPECT_EQ(first->referenceCount(), 2);

    int otherDeletions = 0;
    moved = RefPtr<CountedProbe>(new CountedProbe(otherDeletions)); // replacing releases
    EXPECT_EQ(first->referenceCount(), 1);
    moved.reset();
    EXPECT_EQ(otherDeletions, 1);

    RefPtr<RefCounter> base = first; // a holder of the base type shares the same record
    first = nullptr;
    EXPECT_EQ(deletions, 0);
    base.reset();
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounter, HoldersOnManyThreadsDeleteOnce)
{
    int deletions = 0;
    RefPtr<CountedProbe> shared(new CountedProbe(deletions));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([held = shared]() mutable {
            for (int i = 0; i < 20000; ++i)
            {
                RefPtr<CountedProbe> extra = held;
                held = extra;
            }
        });
    shared.reset();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(deletions, 1);
}
