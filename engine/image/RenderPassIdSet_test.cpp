/*
 * Exercises the ordered set through small literal lists: setOf builds a set by inserting ids in
 * turn, and idsOf turns it back into numbers, so that one comparison covers both members and
 * order. The dump test reads the table back from the captured log.
 */
#include "image/RenderPassIdSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/NodesTestSupport.h"

namespace renderPassIdSetTest
{

std::vector<int> idsOf(const RenderPassIdSet& set)
{
    return std::vector<int>(set.begin(), set.end());
}

RenderPassIdSet setOf(std::initializer_list<int> ids)
{
    RenderPassIdSet set;
    for (int id : ids)
        set.insert(RenderPassId(id));
    return set;
}

TEST(RenderPassIdSet, KeepsInsertionOrderWithoutRepeats)
{
    RenderPassIdSet set;
    EXPECT_TRUE(set.insert(RenderPassId(3)));
    EXPECT_TRUE(set.insert(RenderPassId(1)));
    EXPECT_FALSE(set.insert(RenderPassId(3)));
    EXPECT_TRUE(set.insert(RenderPassId(2)));
    EXPECT_EQ(idsOf(set), (std::vector<int>{3, 1, 2}));
    // The index is a position in insertion order, not an id: position 1 of 3, 1, 2 holds id 1.
    EXPECT_EQ(set[1], RenderPassId(1));

    RenderPassIdSet fromArray;
    const RenderPassId array[] = {RenderPassId(5), RenderPassId(5), RenderPassId(6)};
    fromArray.insertAll(array, 3);
    EXPECT_EQ(idsOf(fromArray), (std::vector<int>{5, 6}));

    EXPECT_TRUE(set.erase(RenderPassId(1)));
    EXPECT_EQ(idsOf(set), (std::vector<int>{3, 2}));
    EXPECT_FALSE(set.contains(RenderPassId(1)));
    EXPECT_FALSE(set.erase(RenderPassId(7)));
    EXPECT_TRUE(set.insert(RenderPassId(1))); // erased ids can come back, at the end
    EXPECT_EQ(idsOf(set), (std::vector<int>{3, 2, 1}));
}

TEST(RenderPassIdSet, SetOperationsFollowTheFirstSetsOrder)
{
    const RenderPassIdSet a = setOf({3, 1, 2});
    const RenderPassIdSet b = setOf({2, 3});
    EXPECT_EQ(idsOf(RenderPassIdSet::intersection(a, b)), (std::vector<int>{3, 2}));
    EXPECT_EQ(idsOf(RenderPassIdSet::difference(a, b)), (std::vector<int>{1}));
    EXPECT_TRUE(RenderPassIdSet::isSubsetOf(setOf({3, 2}), a));
    EXPECT_FALSE(RenderPassIdSet::isSubsetOf(setOf({3, 4}), a));
    // The empty set is a subset of any set, as there is no member to fail the test.
    EXPECT_TRUE(RenderPassIdSet::isSubsetOf(RenderPassIdSet(), a));

    RenderPassIdSet copy = a; // a value: the copy changes alone
    copy.erase(RenderPassId(3));
    EXPECT_EQ(idsOf(a), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(idsOf(copy), (std::vector<int>{1, 2}));
}

TEST(RenderPassIdSet, DumpWritesATable)
{
    NodesTestLog log;
    RenderPassIdSet().dump();
    // An empty set still writes the rule, the heading, the rule and the closing rule. Each member
    // adds a line, hence 6 for two below.
    ASSERT_EQ(NodesTestLog::count(), 4u);
    EXPECT_NE(NodesTestLog::lines()[1].find("| idx | render pass             |"), std::string::npos);
    EXPECT_NE(NodesTestLog::lines()[3].find("+-----+-------------------------+"), std::string::npos);

    NodesTestLog::clear();
    setOf({RENDER_PASS_Z_DEPTH, RENDER_PASS_SSS}).dump();
    ASSERT_EQ(NodesTestLog::count(), 6u);
    EXPECT_NE(NodesTestLog::lines()[3].find("|    0|                  Z-depth|"), std::string::npos);
    EXPECT_NE(NodesTestLog::lines()[4].find("|    1|    Subsurface scattering|"), std::string::npos);
}

} // namespace renderPassIdSetTest
