#include "core/ObjectPath.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace plugintest {

// Paths built step by step downwards (the walks) and upwards (an object's path from its place)
// read the same, also past the length held in place, and stay the same through the host's text.
TEST(ObjectPathTest, StepsDownAndUpGiveTheSamePath)
{
    const struct
    {
        std::vector<Int64> steps;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{2}, "2."},
        {{0, 12, 3}, "0.12.3."},
        // As many characters as are packed in place, one more, and many more.
        {{123456, 1234567}, "123456.1234567."},
        {{1234567, 1234567}, "1234567.1234567."},
        {{1234567, 12345678}, "1234567.12345678."},
        {{123456, 7, 0, 99999, 42, 1}, "123456.7.0.99999.42.1."},
    };
    for (const auto& c : cases)
    {
        ObjectPath down;
        for (const Int64 step : c.steps)
            down.appendIndex(step);
        ObjectPath up;
        for (auto step = c.steps.rbegin(); step != c.steps.rend(); ++step)
            up.prependIndex(*step);
        EXPECT_EQ(down.GetStdString(), c.text);
        EXPECT_EQ(up, down) << c.text;
        EXPECT_EQ(ObjectPath(String(down)), down) << c.text;
        EXPECT_EQ(String(down).GetStdString(), c.text);
    }
    // A text of other characters stays as it was given.
    ObjectPath named("Tri 7.");
    named += String("0.");
    EXPECT_EQ(named.GetStdString(), "Tri 7.0.");
    EXPECT_NE(named, ObjectPath("7.0."));
    EXPECT_FALSE(ObjectPath().Content());
    EXPECT_TRUE(ObjectPath("0.").Content());
    ObjectPath one;
    one.appendIndex(1);
    ObjectPath eleven;
    eleven.appendIndex(11);
    EXPECT_NE(one, eleven);
    EXPECT_NE(ObjectPath("1.1."), eleven);
}

// A path is one word: packed up to fifteen characters, else a text of its own that copies,
// moves and assignments hand on without sharing it.
TEST(ObjectPathTest, APathIsOneWordAndALongOneHasItsOwnText)
{
    static_assert(sizeof(ObjectPath) == sizeof(UInt64), "a path is one word");
    EXPECT_TRUE(ObjectPath("123456.1234567.").isPacked());
    EXPECT_FALSE(ObjectPath("1234567.1234567.").isPacked());
    EXPECT_FALSE(ObjectPath("Tri 7.").isPacked());
    ObjectPath longer("1234567.1234567.");
    ObjectPath copy = longer;
    longer.appendIndex(3);
    EXPECT_EQ(copy.GetStdString(), "1234567.1234567.") << "the copy keeps its own text";
    EXPECT_EQ(longer.GetStdString(), "1234567.1234567.3.");
    ObjectPath assigned("0.");
    assigned = copy;
    EXPECT_EQ(assigned, copy);
    assigned = assigned;
    EXPECT_EQ(assigned.GetStdString(), "1234567.1234567.") << "assigned to itself";
    ObjectPath moved = std::move(copy);
    EXPECT_EQ(moved.GetStdString(), "1234567.1234567.");
    moved = ObjectPath("2.");
    EXPECT_TRUE(moved.isPacked());
    EXPECT_EQ(moved, ObjectPath("2."));
    longer = std::move(moved);
    EXPECT_EQ(longer.GetStdString(), "2.");
}

} // namespace plugintest

namespace plugintest {

// Each path finds the first place it was given at, packed or held as a text; a path given
// nowhere finds none.
TEST(ObjectPathTest, TheIndexFindsTheFirstPlaceOfEachPath)
{
    const char* const paths[] = {"3.", "0.1.", "3.", "Tri 7.", "1234567.12345678.", "Tri 7.", "1234567.12345678.", "", "0.1."};
    ObjectPathIndex index;
    for (Int32 place = 0; place < Int32(std::size(paths)); ++place)
        index.add(ObjectPath(paths[place]), place);
    index.seal();
    const struct
    {
        const char* path;
        Int32 place;
    } cases[] = {{"3.", 0}, {"0.1.", 1}, {"Tri 7.", 3}, {"1234567.12345678.", 4}, {"", 7}, {"3.0.", -1}, {"1234567.1234567.", -1}, {"Tri 8.", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(index.find(ObjectPath(c.path)), c.place) << '"' << c.path << '"';
}

} // namespace plugintest
