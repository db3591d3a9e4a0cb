/*
 * Checks how layouts pick and find the attributes of a version, and how info sets are joined. Each
 * test builds an info set, asks it for the layout of a version and looks at the indices that come
 * back. Sets own their layouts, so a set has to outlive the layout pointers and the items made
 * from them. The block size test also makes and destroys items, because a layout learns from what
 * its items owned.
 */
#include "nodes/AttributeLayout.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "nodes/AttributeContainer.h"

#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodesTestSupport.h"

namespace attributeLayoutTest
{
// The default is 0, so writing 1 is a change. Without a range the attribute exists in all
// versions.
AttributeInfo intInfo(AttributeId id, uint32_t minVersion = 0, uint32_t endVersion = AttributeInfo::allVersionsEnd)
{
    return AttributeInfo::makeInt(id, "", 0, minVersion, endVersion);
}

TEST(AttributeLayout, TableSizesAndLookups)
{
    const struct
    {
        uint32_t entries;
        // The table size less one, where the size is the smallest power of two that is at least
        // twice the entries: 5 entries need 10, so 16 slots and mask 15. An empty layout still has
        // one slot.
        uint32_t mask;
    } sizes[] = {{0, 0}, {1, 1}, {2, 3}, {3, 7}, {4, 7}, {5, 15}, {100, 255}};
    for (const auto& s : sizes)
    {
        std::vector<AttributeInfo> infos;
        // Ids start at 1 because 0 is A_UNKNOWN, which must not be found.
        for (uint32_t i = 0; i < s.entries; ++i)
            infos.push_back(intInfo(AttributeId(i + 1)));
        const AttributeInfoSet set(infos.data(), s.entries);
        const AttributeLayout* layout = set.layoutForVersion(currentEngineVersion);
        EXPECT_EQ(layout->idIndex().tableMask(), s.mask) << s.entries;
        for (uint32_t i = 0; i < s.entries; ++i)
            EXPECT_EQ(layout->findIndex(AttributeId(i + 1)), i);
        // The first id past the entries, absent in each of the sizes.
        EXPECT_EQ(layout->findIndex(AttributeId(s.entries + 1)), AttributeLayout::notFound);
        EXPECT_EQ(layout->findIndex(A_UNKNOWN), AttributeLayout::notFound);
    }

    // Ids that share a home slot are chained through the overflow slots.
    const AttributeInfo colliding[] = {intInfo(AttributeId(1)), intInfo(AttributeId(9)), intInfo(AttributeId(17)),
                                       intInfo(AttributeId(2))};
    const AttributeInfoSet set(colliding, 4);
    const AttributeLayout* layout = set.layoutForVersion(currentEngineVersion);
    // The collisions below depend on this mask: 1, 9 and 17 all leave 1 when masked with 7.
    ASSERT_EQ(layout->idIndex().tableMask(), 7u);
    // One of the three ids takes the home slot and the other two overflow. Id 2 has a slot to
    // itself.
    EXPECT_EQ(layout->idIndex().overflowCount(), 2u);
    EXPECT_EQ(layout->findIndex(AttributeId(17)), 2u);
    // 25 also leaves 1 under the mask, so the search meets the chain of that slot and must still
    // end without a match.
    EXPECT_EQ(layout->findIndex(AttributeId(25)), AttributeLayout::notFound);
    EXPECT_EQ(layout->findIndexByName(IdNameRegistry::instance().attributeName(AttributeId(9))), 1u);
    EXPECT_EQ(layout->findIndexByName("no such name"), AttributeLayout::notFound);
    EXPECT_EQ(layout->findIndexByName(nullptr), AttributeLayout::notFound);
}

// A range includes its first version and excludes its end. At 2210000 A_TIME ends and A_VALUE
// begins, so exactly one of them is present on either side, and A_SCALE lives for a single
// version.
TEST(AttributeLayout, VersionBoundaries)
{
    const AttributeInfo infos[] = {
        intInfo(A_SIZE),
        intInfo(A_TIME, 0, 2210000),
        intInfo(A_VALUE, 2210000),
        intInfo(A_SCALE, 2250000, 2250001),
    };
    const AttributeInfoSet set(infos, 4);
    const struct
    {
        uint32_t version;
        // In the order of the set, which is also the index order of the layout.
        std::vector<AttributeId> ids;
        // Compared with the current engine version. The one row with false has all the attributes
        // that version has.
        bool differs;
    } cases[] = {
        {0, {A_SIZE, A_TIME}, true},
        {2020000, {A_SIZE, A_TIME}, true},
        {2209999, {A_SIZE, A_TIME}, true},
        {2210000, {A_SIZE, A_VALUE}, true},
        {2249999, {A_SIZE, A_VALUE}, true},
        {2250000, {A_SIZE, A_VALUE, A_SCALE}, false},
        {2250001, {A_SIZE, A_VALUE}, true},
        {0xFFFFFFFFu, {A_SIZE, A_VALUE}, true},
    };
    for (const auto& c : cases)
    {
        const AttributeLayout* layout = set.layoutForVersion(c.version);
        EXPECT_EQ(layout, set.layoutForVersion(c.version)) << "layouts are built once";
        std::vector<AttributeId> ids;
        for (uint32_t i = 0; i < layout->count(); ++i)
            ids.push_back(layout->info(i)->id);
        EXPECT_EQ(ids, c.ids) << c.version;
        EXPECT_EQ(layout->differsFromCurrent(), c.differs) << c.version;
        EXPECT_EQ(layout->set(), &set);
    }
}

// A new item's first block holds what the layout's items mostly owned: a value more in every
// item costs more than a second block for a few, a second block for many more than the value.
TEST(AttributeLayout, FirstBlocksHoldWhatMostItemsOwned)
{
    const struct
    {
        const char* items;
        std::vector<uint32_t> owned; // each item's own values, in the order the items were made
        uint32_t firstBlock;
    } cases[] = {
        {"none yet", {}, 1},
        {"all alike", {3, 3, 3}, 3},
        {"the first owned one more than the many after it", {12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
                                                             11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
                                                             11, 11},
         11},
        {"one owned one more than the one after it", {12, 11}, 12},
        {"most owned few, a few owned many", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 30}, 2},
        {"half owned few, half many", {2, 30, 2, 30}, 30},
    };
    // Enough attributes for the largest item below, which owns 30.
    std::vector<AttributeInfo> infos;
    for (uint32_t i = 0; i < 40; ++i)
        infos.push_back(intInfo(AttributeId(i + 1)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.items);
        // A new set for each case, so that its layout starts without counts from the case before.
        const AttributeInfoSet set(infos.data(), uint32_t(infos.size()));
        const AttributeLayout* layout = set.layoutForVersion(currentEngineVersion);
        for (const uint32_t owned : c.owned)
        {
            AttributeContainer item(layout);
            // The default is 0, so each write makes the item keep a value of its own.
            for (uint32_t i = 0; i < owned; ++i)
                item.at(i).setInt(1);
        }
        // Follows the most values owned, but is at least 4.
        const uint32_t blockUnit = std::max(4u, layout->ownValuesNeeded());
        // For the last case the unit is 30: size 2 wastes 2 * 93 - 60 = 126 and size 30 wastes 2 *
        // 28 = 56, so 30 is chosen.
        EXPECT_EQ(layout->firstBlockValues(blockUnit), c.firstBlock);
    }
}

// Joining keeps duplicates and the order, common infos first, and links packages to files across
// the two sources.
TEST(AttributeInfoSet, ConcatenationDuplicatesAndPackageLinks)
{
    const AttributeInfo common[] = {AttributeInfo::makeFilename(A_FILENAME, "", A_PACKAGE), intInfo(A_SIZE)};
    // A_SIZE comes again with another type, so the two entries can be told apart.
    const AttributeInfo specific[] = {AttributeInfo::makeFilename(A_PACKAGE, "", A_UNKNOWN),
                                      AttributeInfo::makeFloat(A_SIZE, "", 2.0f)};
    const AttributeInfoSet commonSet(common, 2), specificSet(specific, 2);
    const AttributeInfoSet joined(commonSet, specificSet);
    ASSERT_EQ(joined.count(), 4u);
    EXPECT_EQ(joined.data()[2].fileAttributeId, A_FILENAME) << "the package names the file it serves";
    // The link goes on the package alone. The file's own entry keeps the unknown id.
    EXPECT_EQ(joined.data()[0].fileAttributeId, A_UNKNOWN);
    EXPECT_EQ(specificSet.data()[0].fileAttributeId, A_UNKNOWN) << "the sources keep their own links";

    const AttributeLayout* layout = joined.layoutForVersion(currentEngineVersion);
    EXPECT_EQ(layout->count(), 4u);
    EXPECT_EQ(layout->findIndex(A_SIZE), 1u) << "by id the first wins";
    EXPECT_EQ(layout->findIndexByName("size"), 3u) << "by name the last wins";

    uint32_t index = 0;
    // Must be the set's own copy, so the address is compared and not the content.
    EXPECT_EQ(joined.findInfo(A_SIZE, &index), &joined.data()[1]);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(joined.findInfo(A_TIME, &index), nullptr);
    // Absent ids give the count, one past the last valid index.
    EXPECT_EQ(index, 4u);

    const AttributeInfoSet empty(nullptr, 0);
    // An empty common set adds nothing and shifts no index.
    const AttributeInfoSet copy(empty, specificSet);
    EXPECT_EQ(copy.count(), 2u);
}

TEST(AttributeInfoSet, EmptySetsAndInvalidIndices)
{
    NodesTestLog log;
    // The count of 5 must be ignored, as there is nothing to read behind a null pointer.
    const AttributeInfoSet set(nullptr, 5);
    EXPECT_EQ(set.count(), 0u);
    const AttributeLayout* layout = set.layoutForVersion(currentEngineVersion);
    EXPECT_EQ(layout->count(), 0u);
    EXPECT_EQ(layout->findIndex(A_SIZE), AttributeLayout::notFound);
    // An empty set has no attributes in the current version either, so there is no difference.
    EXPECT_FALSE(layout->differsFromCurrent());
    // Even index 0 is out of range here. The call still returns a usable info, so callers need no
    // null check.
    const AttributeInfo& fallback = set.infoAt(0);
    EXPECT_TRUE(NodesTestLog::contains("Tried to access attribute info via invalid index 0"));
    EXPECT_EQ(fallback.type, AT_UNKNOWN);
    EXPECT_EQ(fallback.id, A_UNKNOWN);
}
} // namespace attributeLayoutTest
