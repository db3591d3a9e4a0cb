/*
 * Checks attribute containers from the outside: a container is built on the layout an info set
 * gives for an engine version, is changed through lookups, copies, resets, animators and upgrades,
 * and is then read back. An item reads its defaults until a write gives it a value of its own, so
 * several tests compare what the const lookups return with what ownCount and ownsValue report.
 * Dirtiness is kept twice, in the single values and in the container's anyDirty, and the two can
 * differ. The last test turns to single values: how array access checks the element type and
 * treats empty and repeated arrays.
 */
#include "nodes/AttributeContainer.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodesTestSupport.h"

namespace attributeContainerTest
{
using Zizuza::Vec3;

// Writes twice the time as a float and counts its applications.
class DoublingAnimator : public AttributeAnimator
{
public:
    // Lets a test tell a value that was animated again from one that was merely copied, since both
    // can read the same.
    int applied = 0;

    // Writes through setFloat whatever the attribute's type is, so on an int attribute a time of 3
    // reads back as the int 6.
    void apply(const float& time, AttributeValue& value) override
    {
        ++applied;
        value.setFloat(time * 2.0f);
    }
    Zizuza::Vec2<float> timeSpan() const override { return Zizuza::Vec2<float>{0, 1}; }
    int sampleCount(Zizuza::Vec2<float>) const override { return 2; }
    void dump(std::ostream&, unsigned, const std::string&) const override {}
};

// The range of A_VALUE ends at 2210000, where that of A_PIN_COUNT begins. The six infos therefore
// give five attributes at 2020000 and five at the current version, and the counts and index 4 used
// below rest on this.
const AttributeInfo containerTestInfos[] = {
    AttributeInfo::makeInt(A_SIZE, "", 1),
    AttributeInfo::makeFloat(A_TIME, "", 0.5f),
    AttributeInfo(A_VERTICES, AT_FLOAT3, true, ""),
    AttributeInfo::makeString(A_TEXT, "", "default"),
    AttributeInfo::makeBool(A_VALUE, "", false, 0, 2210000),
    AttributeInfo::makeInt(A_PIN_COUNT, "", 7, 2210000),
};

// Holds one set for the whole run. Containers keep using the layout they were built on, and the
// upgrade test compares layout pointers, so the set must outlive its containers and must not be
// rebuilt between calls.
const AttributeInfoSet& containerTestSet()
{
    static const AttributeInfoSet set(containerTestInfos, uint32_t(std::size(containerTestInfos)));
    return set;
}

// Makes a new array object on each call: two calls give equal points but different identities,
// which the dirty checks on arrays need. The two points take 2 * 3 * 4 = 24 bytes.
RefPtr<ConstRefArray<Vec3<float>>> somePoints()
{
    const Vec3<float> points[] = {{1, 2, 3}, {4, 5, 6}};
    return RefPtr<ConstRefArray<Vec3<float>>>(new ConstRefArray<Vec3<float>>(points, 2));
}

// Valid lookups by ID, name and index must log nothing. Failed ones must log their exact line and
// still return a usable reference, the shared null value.
TEST(AttributeContainer, LookupsAndMissingAttributes)
{
    NodesTestLog log;
    AttributeContainer c(containerTestSet().layoutForVersion(currentEngineVersion));
    ASSERT_EQ(c.count(), 5u);
    EXPECT_EQ(c.valueById(A_SIZE).getInt(), 1);
    EXPECT_STREQ(c.valueByName("text").getString(), "default");
    // A_VALUE is not in the current layout, so A_PIN_COUNT, the sixth info, moves up to index 4
    // and reads its default 7.
    EXPECT_EQ(c.valueByIndex(4).getInt(), 7);
    EXPECT_EQ(NodesTestLog::count(), 0u);

    // One row for each kind of failed lookup. "Size" with a capital is not found, a null name is
    // reported as '(null)' instead of crashing, and 5 is the first index past the five attributes.
    const struct
    {
        std::function<AttributeValue&()> lookup;
        const char* line;
    } missing[] = {
        {[&]() -> AttributeValue& { return c.valueById(A_COLOR); }, "Tried to access attribute via invalid ID A_COLOR (28)"},
        {[&]() -> AttributeValue& { return c.valueByName("Size"); }, "Tried to access attribute via invalid name 'Size'"},
        {[&]() -> AttributeValue& { return c.valueByName(nullptr); }, "Tried to access attribute via invalid name '(null)'"},
        {[&]() -> AttributeValue& { return c.valueByIndex(5); }, "Tried to access attribute via invalid index 5"},
    };
    for (const auto& m : missing)
    {
        // Without this, a line logged by an earlier row could satisfy the check of a later one.
        NodesTestLog::clear();
        AttributeValue& value = m.lookup();
        EXPECT_TRUE(NodesTestLog::contains(m.line)) << m.line;
        EXPECT_EQ(&value, &nullAttributeValue());
        // The rows all get the same null object, so a write that stuck would leak into the next
        // failed lookup. Both writes must vanish, and the reads must give 0, empty text and the
        // identity matrix.
        value.setInt(5);
        value.setString("lost");
        EXPECT_EQ(value.getInt(), 0);
        EXPECT_STREQ(value.getString(), "");
        EXPECT_EQ(value.getMatrix(), Zizuza::Matrix<float>::identity());
    }

    // The source itself is valid, so the failure comes from the index alone. A refused write
    // reports false and must not mark the container dirty.
    const AttributeValue source(&containerTestInfos[0]);
    NodesTestLog::clear();
    EXPECT_FALSE(c.setValueByIndex(5, source));
    EXPECT_TRUE(NodesTestLog::contains("Tried to access attribute via invalid index 5"));
    EXPECT_FALSE(c.anyDirty);
}

// Content is taken over when the types agree, while the animator is taken over in either case and
// applied at once at the container's time. A type mismatch is thus no failure: setValue still
// returns true.
TEST(AttributeContainer, SetValueCopiesContentOfTheSameTypeAndAlwaysTheAnimator)
{
    AttributeContainer c(containerTestSet().layoutForVersion(currentEngineVersion));
    // Set before an animator is attached, since setValue applies the new animator at this time: 2
    // * 3 = 6.
    c.time = 3.0f;
    RefPtr<DoublingAnimator> animator(new DoublingAnimator());
    AttributeValue source(&containerTestInfos[1]);
    // 9 is a value the animator does not produce at time 3, so a plain copy would be told apart
    // from the animated 6.
    source.setFloat(9.0f);
    source.animator = animator;

    ASSERT_TRUE(c.setValue(A_SIZE, source));
    EXPECT_EQ(c.valueById(A_SIZE).getInt(), 6) << "the float 9 is not copied into the int; the animator writes 2 * 3";
    EXPECT_EQ(c.valueById(A_SIZE).animator.get(), animator.get());
    EXPECT_EQ(animator->applied, 1);
    EXPECT_TRUE(c.valueById(A_SIZE).animated);

    ASSERT_TRUE(c.setValueByName("time", source));
    EXPECT_EQ(c.valueById(A_TIME).getFloat(), 6.0f) << "copied, then animated at the container's time";
    EXPECT_TRUE(c.anyDirty);

    // Two applications came from the two setValue calls. Two attributes now hold the animator, so
    // one setTime adds two more: 2 + 2 = 4. Skipping an unchanged time would leave the count at 2.
    c.setTime(3.0f);
    EXPECT_EQ(animator->applied, 4) << "the same time applies every animator again";
    c.setTime(1.0f);
    EXPECT_EQ(c.valueById(A_TIME).getFloat(), 2.0f);
    EXPECT_EQ(c.time, 1.0f);

    AttributeValue& time = c.valueById(A_TIME);
    // A null animator detaches the old one and ends the animated state.
    time.setAnimator(nullptr, 0.0f);
    EXPECT_FALSE(time.animated);
    EXPECT_EQ(time.animator.get(), nullptr);
    // Cleared by hand, as the earlier writes left it set and would hide whether setAnimator marks
    // the value itself.
    time.dirty = false;
    time.setAnimator(animator.get(), 4.0f);
    EXPECT_TRUE(time.dirty);
    EXPECT_EQ(time.getFloat(), 8.0f);
    time.setFloat(1.0f);
    EXPECT_FALSE(time.animated) << "a direct write ends the animated state";
}

// Follows the two levels of dirtiness. isAnyDirty sees the flags of the values, whereas anyDirty
// is raised by the container's own operations or by noteWrite, so a write through a held reference
// shows in the first but not in the second.
TEST(AttributeContainer, DirtyFlags)
{
    AttributeContainer c(containerTestSet().layoutForVersion(currentEngineVersion));
    EXPECT_FALSE(c.isAnyDirty());
    c.valueById(A_SIZE).setInt(4);
    EXPECT_TRUE(c.isAnyDirty());
    EXPECT_FALSE(c.anyDirty) << "set directly, without telling the container";
    // While anyDirty is false, clearing returns without touching the values. Code that writes
    // through a reference must call noteWrite first, or the flag of the value survives the
    // clearing.
    c.clearDirtyFlags();
    EXPECT_TRUE(c.valueById(A_SIZE).dirty) << "nothing to clear while the container's mark is clear";
    // Raises anyDirty for a write already made, so that the next clearing reaches the value.
    c.noteWrite(c.valueById(A_SIZE));
    c.clearDirtyFlags();
    EXPECT_FALSE(c.valueById(A_SIZE).dirty);
    EXPECT_FALSE(c.anyDirty);

    AttributeContainer other(c);
    other.valueById(A_TEXT).setString("changed");
    // The write through the reference above did not raise this mark, so it is set by hand to give
    // the other container both levels of dirtiness.
    other.anyDirty = true;
    c.copyDirtyFlags(other);
    EXPECT_TRUE(c.valueById(A_TEXT).dirty);
    EXPECT_TRUE(c.anyDirty);
    EXPECT_STREQ(c.valueById(A_TEXT).getString(), "default") << "only the flags are copied";

    // The int goes from 8 back to its default 1. The text was at its default already, because
    // copyDirtyFlags brought over no content.
    c.valueById(A_SIZE).setInt(8);
    c.resetAll();
    EXPECT_EQ(c.valueById(A_SIZE).getInt(), 1);
    EXPECT_STREQ(c.valueById(A_TEXT).getString(), "default");

    // A layout without attributes is valid. Any container has all of nothing, so hasAllOf holds
    // towards the empty side, whether given a set or a container, and fails the other way round.
    const AttributeInfoSet empty(nullptr, 0);
    AttributeContainer none(empty.layoutForVersion(currentEngineVersion));
    EXPECT_EQ(none.count(), 0u);
    EXPECT_TRUE(none.hasAllOf(empty));
    EXPECT_FALSE(none.isAnyDirty());
    EXPECT_TRUE(c.hasAllOf(none));
    EXPECT_FALSE(none.hasAllOf(c));
}

// Copying a container copies references to arrays and animators, not their contents. Equal data
// pointers prove the sharing, which equal contents would not.
TEST(AttributeContainer, CopiesShareArraysAndAnimators)
{
    AttributeContainer c(containerTestSet().layoutForVersion(currentEngineVersion));
    c.valueById(A_VERTICES).setFloat3Array(somePoints());
    RefPtr<DoublingAnimator> animator(new DoublingAnimator());
    c.valueById(A_TIME).setAnimator(animator.get(), 0.0f);

    const AttributeContainer copy(c);
    EXPECT_EQ(copy.find(A_VERTICES)->getRawData().data, c.valueById(A_VERTICES).getRawData().data);
    // The size is in bytes, not elements: 2 points * 3 floats * 4 bytes = 24.
    EXPECT_EQ(copy.find(A_VERTICES)->getRawData().size, 24u);
    EXPECT_EQ(copy.find(A_TIME)->animator.get(), animator.get());
    // The three owners are the local pointer, the value in c and the value in the copy.
    EXPECT_EQ(animator->referenceCount(), 3);

    // Keeps a counted reference, so dropping the array from c leaves these points readable and
    // gives a pointer to compare with further down.
    const auto held = c.valueById(A_VERTICES).getFloat3Array();
    c.valueById(A_VERTICES).setFloat3Array(nullptr);
    EXPECT_EQ(held->size(), 2u) << "a held array outlives the value's change";
    EXPECT_EQ((*held)[1], (Vec3<float>{4, 5, 6}));

    AttributeContainer target(containerTestSet().layoutForVersion(currentEngineVersion));
    // Differs from the time 0 at which the source was animated. A copied result would read 0,
    // while applying the animator again gives 2 * 5 = 10.
    target.time = 5.0f;
    target.assignMatching(copy);
    EXPECT_EQ(target.valueById(A_VERTICES).getRawData().data, held->data());
    EXPECT_EQ(target.valueById(A_TIME).getFloat(), 10.0f) << "re-applied at the target's own time";
    EXPECT_TRUE(target.anyDirty);
}

// Upgrading changes the container in place: values of attributes known to both layouts carry over,
// new ones start at their default, and dropped ones remain reachable through the returned
// container alone.
TEST(AttributeContainer, UpgradeToTheCurrentLayout)
{
    AttributeContainer old(containerTestSet().layoutForVersion(2020000));
    ASSERT_EQ(old.count(), 5u);
    // Exists in the old layout only, and is set away from its default false so that the returned
    // container can be seen to hold the written value.
    old.valueById(A_VALUE).setBool(true);
    old.valueById(A_SIZE).setInt(42);
    old.time = 2.0f;

    // The result owns the old values in their old layout. A caller that must convert a dropped
    // attribute reads it from there before letting the result go.
    std::unique_ptr<AttributeContainer> previous = old.upgradeToCurrentLayout();
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(old.layout(), containerTestSet().layoutForVersion(currentEngineVersion));
    EXPECT_EQ(old.valueById(A_SIZE).getInt(), 42);
    EXPECT_EQ(old.valueById(A_PIN_COUNT).getInt(), 7) << "new attributes start at their default";
    EXPECT_EQ(old.find(A_VALUE), nullptr);
    EXPECT_EQ(old.time, 2.0f);
    EXPECT_TRUE(previous->valueById(A_VALUE).getBool()) << "the old values stay readable for the upgrade";

    // A container already on the current layout gives null and stays as it is, so null means there
    // was nothing to upgrade, and repeated calls do no harm.
    EXPECT_EQ(old.upgradeToCurrentLayout(), nullptr);
    EXPECT_EQ(old.valueById(A_SIZE).getInt(), 42);
}

// Items keep values of their own only where they were written: every road that makes, copies,
// resets or drops one must read back what the item was given, never another item's value or a
// stale default.
TEST(AttributeContainer, WrittenValuesStayTheItemsOwnAndTheRestReadTheirDefaults)
{
    const AttributeLayout* layout = containerTestSet().layoutForVersion(currentEngineVersion);
    // The item is a copy of the original, and edit gets both after the copy was made. A row lists
    // what each side must read then, so a change that leaks across in either direction shows up.
    const struct
    {
        const char* name;
        bool copyOfAnEditedItem; // else a copy of an untouched one
        void (*edit)(AttributeContainer& item, AttributeContainer& other);
        int size, otherSize;
        float time, otherTime;
        const char* text;
        // Expected of the item alone. A copy takes over the dirty flags of an edited original, so
        // the row that edits only the other is dirty as well. Going back to a default, by a write
        // or by a reset, leaves the item dirty too.
        bool dirty;
    } cases[] = {
        {"untouched", false, [](AttributeContainer&, AttributeContainer&) {}, 1, 1, 0.5f, 0.5f, "default", false},
        {"set back to its default", false,
         [](AttributeContainer& item, AttributeContainer&) {
             item.valueById(A_SIZE).setInt(3);
             item.valueById(A_SIZE).setInt(1);
         },
         1, 1, 0.5f, 0.5f, "default", true},
        {"reset after edits", false,
         [](AttributeContainer& item, AttributeContainer&) {
             item.valueById(A_TIME).setFloat(4.0f);
             item.valueById(A_TEXT).setString("edited");
             item.resetAll();
         },
         1, 1, 0.5f, 0.5f, "default", true},
        {"the other edited after the copy", true,
         [](AttributeContainer&, AttributeContainer& other) { other.valueById(A_SIZE).setInt(9); }, 2, 9, 0.5f, 0.5f,
         "two", true},
        {"edited after the copy", true,
         [](AttributeContainer& item, AttributeContainer&) { item.valueById(A_TIME).setFloat(6.0f); }, 2, 2, 6.0f,
         0.5f, "two", true},
        {"matching values copied from the other", true,
         [](AttributeContainer& item, AttributeContainer& other) {
             // Written to the other after the copy, so the 8 can reach the item only through
             // assignMatching. Size 2 and "two" are the same on both sides already.
             other.valueById(A_TIME).setFloat(8.0f);
             item.assignMatching(other);
         },
         2, 2, 8.0f, 8.0f, "two", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AttributeContainer original(layout);
        if (c.copyOfAnEditedItem)
        {
            // Leaves the time unwritten, so the copy mixes values of its own with defaults.
            original.valueById(A_SIZE).setInt(2);
            original.valueById(A_TEXT).setString("two");
        }
        AttributeContainer item(original);
        c.edit(item, original);
        // The const reference picks the const lookups, so that checking the item does not itself
        // ask for writable values.
        const AttributeContainer& read = item;
        EXPECT_EQ(read.find(A_SIZE)->getInt(), c.size);
        EXPECT_FLOAT_EQ(read.find(A_TIME)->getFloat(), c.time);
        EXPECT_STREQ(read.find(A_TEXT)->getString(), c.text);
        EXPECT_EQ(read.find(A_PIN_COUNT)->getInt(), 7);
        EXPECT_EQ(read.find(A_VERTICES)->getFloat3Array()->size(), 0u);
        EXPECT_EQ(read.isAnyDirty(), c.dirty);
        const AttributeContainer& other = original;
        EXPECT_EQ(other.find(A_SIZE)->getInt(), c.otherSize);
        EXPECT_FLOAT_EQ(other.find(A_TIME)->getFloat(), c.otherTime);
        // A fresh item of the layout still reads the infos' defaults.
        const AttributeContainer fresh(layout);
        EXPECT_EQ(fresh.find(A_SIZE)->getInt(), 1);
        EXPECT_FLOAT_EQ(fresh.find(A_TIME)->getFloat(), 0.5f);
        EXPECT_STREQ(fresh.find(A_TEXT)->getString(), "default");
    }
}

// Reading through const access must not create values, and a reference handed out for writing must
// stay valid while other attributes get their values.
TEST(AttributeContainer, ReadsMakeNoValuesAndWrittenOnesStayWhereTheyAre)
{
    AttributeContainer c(containerTestSet().layoutForVersion(currentEngineVersion));
    const AttributeContainer& read = c;
    for (uint32_t i = 0; i < read.count(); ++i)
        (void)read.at(i).info;
    EXPECT_EQ(c.ownCount(), 0u) << "reads answer with the defaults";

    // Held references survive every later write (ASan reports a value that moved).
    AttributeValue& size = c.valueById(A_SIZE);
    size.setInt(11);
    AttributeValue& text = c.valueById(A_TEXT);
    text.setString("kept");
    c.valueById(A_TIME).setFloat(3.0f);
    c.valueById(A_PIN_COUNT).setInt(12);
    c.valueById(A_VERTICES).setFloat3Array(somePoints());
    // The five writes went to five different attributes, which is the whole current layout.
    EXPECT_EQ(c.ownCount(), 5u);
    EXPECT_EQ(size.getInt(), 11);
    EXPECT_STREQ(text.getString(), "kept");
    // Looking the attribute up again finds the same object, not a second value.
    EXPECT_EQ(&size, c.find(A_SIZE));
    EXPECT_EQ(read.find(A_PIN_COUNT)->getInt(), 12);
    EXPECT_EQ(read.find(A_VERTICES)->getFloat3Array()->size(), 2u);
}

// Items of a layout whose first items owned only a value or two get a first block of that
// size; an item that then writes every attribute must still find room for each (ASan reports a
// value placed past its block or a block pointer past the table) and keep every reference.
TEST(AttributeContainer, AnItemWritesEveryValueAfterItemsThatOwnedFew)
{
    // 12 attributes take exactly the two blocks a layout of that size indexes; 3 take one.
    for (const uint32_t size : {12u, 3u, 5u})
    {
        SCOPED_TRACE(size);
        std::vector<AttributeInfo> infos;
        // IDs start at 1, so index i has ID i + 1. The default -1 differs from the values written
        // below, so a lost write that falls back to the default is noticed.
        for (uint32_t i = 0; i < size; ++i)
            infos.push_back(AttributeInfo::makeInt(AttributeId(i + 1), "", -1));
        // With 1, one small item comes before the full one; with 2, a second item writes another
        // attribute first. Either way the layout has already seen items that own a single value.
        for (const uint32_t fewFirst : {1u, 2u})
        {
            SCOPED_TRACE(fewFirst);
            // A set of its own: its layout has seen no item yet.
            const AttributeInfoSet set(infos.data(), size);
            const AttributeLayout* layout = set.layoutForVersion(currentEngineVersion);
            for (uint32_t first = 0; first < fewFirst; ++first)
            {
                AttributeContainer few(layout);
                few.at(first).setInt(int(first));
                EXPECT_EQ(few.find(AttributeId(first + 1))->getInt(), int(first));
            }
            AttributeContainer every(layout);
            std::vector<AttributeValue*> held;
            for (uint32_t i = 0; i < size; ++i)
            {
                // Fills from the last index to the first, so values are not made in layout order.
                // With size 3, index 2 gets 100, index 1 gets 101 and index 0 gets 102.
                held.push_back(&every.at(size - 1 - i));
                held.back()->setInt(int(100 + i));
            }
            EXPECT_EQ(every.ownCount(), size);
            for (uint32_t i = 0; i < size; ++i)
            {
                // Asked again after the last write, the container must return the address it first
                // gave, and the const read must see the same number.
                EXPECT_EQ(held[i], &every.at(size - 1 - i));
                EXPECT_EQ(std::as_const(every).at(size - 1 - i).getInt(), int(100 + i));
            }
            // The copy is read in layout order, so the numbers run down: with 12 attributes, index
            // 0 reads 100 + 12 - 1 - 0 = 111 and index 11 reads 100.
            const AttributeContainer copy(every);
            for (uint32_t i = 0; i < size; ++i)
                EXPECT_EQ(copy.at(i).getInt(), int(100 + size - 1 - i));
        }
    }
}

// write passes a value to the given function and keeps it for the item only if it then differs
// from the default. A write that changes nothing costs no value and leaves the item clean.
TEST(AttributeContainer, AWriteThatLeavesTheDefaultAsItIsKeepsNoValue)
{
    const AttributeLayout* layout = containerTestSet().layoutForVersion(currentEngineVersion);
    const struct
    {
        const char* name;
        AttributeId id;
        void (*write)(AttributeValue&);
        // Serves as the expected ownership and as the expected dirtiness, which must agree after a
        // single write.
        bool kept;
    } cases[] = {
        {"the default int", A_SIZE, [](AttributeValue& v) { v.setInt(1); }, false},
        {"another int", A_SIZE, [](AttributeValue& v) { v.setInt(2); }, true},
        {"an empty array", A_VERTICES, [](AttributeValue& v) { v.setFloat3Array(nullptr); }, false},
        {"points", A_VERTICES, [](AttributeValue& v) { v.setFloat3Array(somePoints()); }, true},
        {"the default text", A_TEXT, [](AttributeValue& v) { v.setString("default"); }, false},
        {"another text", A_TEXT, [](AttributeValue& v) { v.setString("other"); }, true},
        // Equal to the default 0.5 as a comparison would not see it, yet another value.
        {"minus zero", A_TIME, [](AttributeValue& v) { v.setFloat(-0.0f); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AttributeContainer item(layout);
        item.write(layout->findIndex(c.id), c.write);
        EXPECT_EQ(item.ownsValue(layout->findIndex(c.id)), c.kept);
        EXPECT_EQ(item.isAnyDirty(), c.kept);
        const AttributeContainer& read = item;
        // Checks the other attributes too: a row may change only the one it names, and the rest
        // must still read 1, no points and "default".
        EXPECT_EQ(read.find(A_SIZE)->getInt(), c.id == A_SIZE && c.kept ? 2 : 1);
        EXPECT_EQ(read.find(A_VERTICES)->getFloat3Array()->size(), c.id == A_VERTICES && c.kept ? 2u : 0u);
        EXPECT_STREQ(read.find(A_TEXT)->getString(), c.id == A_TEXT && c.kept ? "other" : "default");
        // The default 0.5 has no sign bit, so it is set in the minus zero row alone.
        EXPECT_EQ(std::signbit(read.find(A_TIME)->getFloat()), c.id == A_TIME);
    }

    // Minus zero over a plus zero the item holds compares equal and marks nothing dirty: the
    // bytes still decide, as a kept value would have them.
    const AttributeInfo zeroInfos[] = {AttributeInfo::makeFloat(A_TIME, "", 0.0f)};
    static const AttributeInfoSet zeroSet(zeroInfos, 1);
    AttributeContainer zero(zeroSet.layoutForVersion(currentEngineVersion));
    zero.write(0, [](AttributeValue& v) { v.setFloat(-0.0f); });
    EXPECT_TRUE(zero.ownsValue(0));
    EXPECT_TRUE(std::signbit(std::as_const(zero).at(0).getFloat()));
}

// Version 2020000 of this set has A_SIZE default to 1; the current version to 5.
const AttributeInfo versionedDefaultInfos[] = {
    AttributeInfo::makeInt(A_SIZE, "", 1, 0, 2210000),
    AttributeInfo::makeInt(A_SIZE, "", 5, 2210000),
    AttributeInfo::makeFloat(A_TIME, "", 0.5f),
};

// An item that owns no value reads the default of its version. When that default changes, the
// upgrade must preserve the number the item used to read, not switch it to the new one.
TEST(AttributeContainer, AnUpgradeKeepsTheValueAnItemHadAlsoWhereTheNewVersionsDefaultDiffers)
{
    static const AttributeInfoSet set(versionedDefaultInfos, uint32_t(std::size(versionedDefaultInfos)));
    // The first row owns nothing and read 1, so it must read 1 after the upgrade and not 5. The
    // last row wrote 5 itself, which happens to be the new default, and must keep reading it.
    const struct
    {
        const char* name;
        int written; // 0: left at the old default
        int expected;
    } cases[] = {{"at the old default", 0, 1}, {"written", 8, 8}, {"written as the new default", 5, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AttributeContainer item(set.layoutForVersion(2020000));
        EXPECT_EQ(std::as_const(item).find(A_SIZE)->getInt(), 1);
        if (c.written != 0)
            item.valueById(A_SIZE).setInt(c.written);
        const std::unique_ptr<AttributeContainer> previous = item.upgradeToCurrentLayout();
        ASSERT_NE(previous, nullptr);
        EXPECT_EQ(std::as_const(item).find(A_SIZE)->getInt(), c.expected);
        EXPECT_FLOAT_EQ(std::as_const(item).find(A_TIME)->getFloat(), 0.5f);
    }
    // An item made on the current layout has no old value to preserve and gets the new default.
    const AttributeContainer current(set.layoutForVersion(currentEngineVersion));
    EXPECT_EQ(current.find(A_SIZE)->getInt(), 5);
}

// Array getters return an array object even when nothing is stored or the type is wrong, so
// callers need no null check. Setters compare arrays by object, not by content.
TEST(AttributeValue, ArrayReadsAndWritesCheckTheElementType)
{
    NodesTestLog log;
    AttributeContainer c(containerTestSet().layoutForVersion(currentEngineVersion));
    AttributeValue& points = c.valueById(A_VERTICES);

    // An array attribute that was not written is no error: it gives the one shared empty array of
    // its element type and logs nothing.
    const auto empty = points.getFloat3Array();
    EXPECT_EQ(empty.get(), ConstRefArray<Vec3<float>>::sharedEmpty().get());
    EXPECT_EQ(NodesTestLog::count(), 0u);

    // Asking a float3 attribute for floats logs the mismatch and still gives an empty array.
    // Asking the scalar A_TIME for an int array logs the same line.
    const auto wrong = points.getFloatArray();
    EXPECT_TRUE(NodesTestLog::contains("Trying to fetch array from attribute with incorrect type."));
    EXPECT_EQ(wrong->size(), 0u);
    NodesTestLog::clear();
    c.valueById(A_TIME).getIntArray();
    EXPECT_TRUE(NodesTestLog::contains("Trying to fetch array from attribute with incorrect type."));

    NodesTestLog::clear();
    // The element type is checked even for an array without elements.
    points.setFloatArray(RefPtr<ConstRefArray<float>>(new ConstRefArray<float>(nullptr, 0)));
    EXPECT_TRUE(NodesTestLog::contains("Trying to set array in attribute of wrong type"));

    const auto array = somePoints();
    // Reset before each write, since the flag stays set until cleared and would otherwise hide
    // that setting the same array is no change.
    points.dirty = false;
    points.setFloat3Array(array);
    EXPECT_TRUE(points.dirty);
    points.dirty = false;
    points.setFloat3Array(array);
    EXPECT_FALSE(points.dirty) << "the same array again is no change";
    points.setFloat3Array(somePoints());
    EXPECT_TRUE(points.dirty) << "an equal but other array is";

    // Setting an empty array object is like setting none: raw data is null and the getter gives
    // the shared empty array, not the object passed in.
    points.setFloat3Array(RefPtr<ConstRefArray<Vec3<float>>>(new ConstRefArray<Vec3<float>>(nullptr, 0)));
    EXPECT_EQ(points.getRawData().data, nullptr) << "an empty array stores nothing";
    EXPECT_EQ(points.getFloat3Array().get(), ConstRefArray<Vec3<float>>::sharedEmpty().get());

    const AttributeInfo fileNames(A_RECENT_PROJECT_FILES, AT_FILENAME, true, "");
    AttributeValue files(&fileNames);
    const char* texts[] = {"/a", "/b"};
    files.setStringArray(copyStringArray(texts, 2));
    EXPECT_EQ(files.getStringArray()->size(), 2u);
    EXPECT_EQ(files.getRawData().data, nullptr) << "text arrays have no raw data";

    // Both arrays have five elements, so the sizes show that raw data is measured in bytes: 5 * 1
    // = 5 for bytes and 5 * 4 = 20 for ints.
    const AttributeInfo bytes(A_BUFFER, AT_BYTE, true, "");
    const AttributeInfo ints(A_POLY_VERTEX_INDICES, AT_INT, true, "");
    AttributeValue byteValue(&bytes), intValue(&ints);
    const unsigned char raw[5] = {1, 2, 3, 4, 5};
    const int numbers[5] = {1, 2, 3, 4, 5};
    byteValue.setByteArray(RefPtr<ConstRefArray<unsigned char>>(new ConstRefArray<unsigned char>(raw, 5)));
    intValue.setIntArray(RefPtr<ConstRefArray<int>>(new ConstRefArray<int>(numbers, 5)));
    EXPECT_EQ(byteValue.getRawData().size, 5u);
    EXPECT_EQ(intValue.getRawData().size, 20u);
}
} // namespace attributeContainerTest
