#include "LibUtil/src/mList.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mListTest {

// A key that counts how often it is copied or moved: the work of building a sorted list.
struct CountedKey
{
    static int64_t& moves()
    {
        static int64_t count = 0;
        return count;
    }
    CountedKey() = default;
    CountedKey(int v) : value(v) {}
    CountedKey(const CountedKey& other) : value(other.value) { ++moves(); }
    CountedKey(CountedKey&& other) noexcept : value(other.value) { ++moves(); }
    CountedKey& operator=(const CountedKey& other)
    {
        value = other.value;
        ++moves();
        return *this;
    }
    CountedKey& operator=(CountedKey&& other) noexcept
    {
        value = other.value;
        ++moves();
        return *this;
    }
    bool operator<(const CountedKey& other) const { return value < other.value; }
    int value = 0;
};

} // namespace mListTest

TEST(mList, PairsAppendedInAnyOrderSortWithTheLastOfEqualKeysKept)
{
    // 100,000 keys in reverse order, every tenth twice: inserting each at its place would move
    // n^2/2 = 5 * 10^9 items; appending and sorting once stays near n log n.
    using mListTest::CountedKey;
    const int n = 100000;
    mList<mPair<CountedKey, int>> list;
    for (int k = n - 1; k >= 0; --k)
    {
        list.append({CountedKey(k), 1});
        if (k % 10 == 0)
            list.append({CountedKey(k), 2});
    }
    CountedKey::moves() = 0;
    mPairSortUnique(list);
    EXPECT_LT(CountedKey::moves(), int64_t(64) * n);

    ASSERT_EQ(list.count(), uint64_t(n));
    for (int k = 0; k < n; ++k)
    {
        ASSERT_EQ(list.at(uint64_t(k)).first.value, k);
        ASSERT_EQ(list.at(uint64_t(k)).second, k % 10 == 0 ? 2 : 1) << k;
    }
    EXPECT_EQ(*mPairFind(list, CountedKey(500)), 2);
    EXPECT_EQ(list.at(uint64_t(n)).second, 0); // past the end: the default element
}

TEST(mList, SortingSmallAndEmptyListsKeepsTheirPairs)
{
    mList<mPair<int, int>> empty;
    mPairSortUnique(empty);
    EXPECT_EQ(empty.count(), 0u);

    mList<mPair<int, int>> list;
    for (auto pair : {mPair<int, int>{3, 1}, {1, 1}, {3, 2}, {2, 1}, {1, 2}, {3, 3}})
        list.append(pair);
    mPairSortUnique(list);
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list.at(0).second, 2);
    EXPECT_EQ(list.at(1).second, 1);
    EXPECT_EQ(list.at(2).second, 3);
    mPairSet(list, 0, 9); // the sorted form takes single insertions as before
    EXPECT_EQ(list.at(0).second, 9);
}
