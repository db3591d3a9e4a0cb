/*
 * Builds enum value lists from small literal arrays and checks their index, default, intersection,
 * labels and menus. An info points into the array it was given, so in these tests the array is
 * declared first and outlives it; only an intersection owns its entries. Faulty input is expected
 * to give a log message plus a usable info, with NodesTestLog capturing the messages.
 */
#include "nodes/EnumPinInfo.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/NodesTestSupport.h"

namespace
{
const EnumEntry enumTestSpaces[] = {{1, "World space"}, {3, "Object space"}, {4, "Normal space (IES Lights)"}};

TEST(EnumPinInfo, IndexesValuesAndRepairsTheDefault)
{
    NodesTestLog log;
    const EnumPinInfo info(enumTestSpaces, 3, 3);
    EXPECT_EQ(info.valueIndex.at(1), 0u);
    EXPECT_EQ(info.valueIndex.at(4), 2u);
    EXPECT_EQ(info.defaultValue, 3);
    EXPECT_EQ(NodesTestLog::count(), 0u);

    // 2 is none of the values 1, 3 and 4, so the default falls back to 1, the first entry's value.
    const EnumPinInfo repaired(enumTestSpaces, 3, 2);
    EXPECT_TRUE(NodesTestLog::contains("Invalid default enum 2"));
    EXPECT_EQ(repaired.defaultValue, 1);

    // A repeated value stays in the list, hence count 2, but the index keeps the position of its
    // first entry, 0.
    const EnumEntry duplicates[] = {{5, "first"}, {5, "second"}};
    const EnumPinInfo dup(duplicates, 2, 5);
    EXPECT_TRUE(NodesTestLog::contains("Duplicate enum 5"));
    EXPECT_EQ(dup.valueIndex.at(5), 0u);
    EXPECT_EQ(dup.count, 2u);

    // A null array outweighs the stated count of 4, and with no entries to check against, the
    // default 7 is kept as given.
    const EnumPinInfo empty(nullptr, 4, 7);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.entries, nullptr);
    EXPECT_EQ(empty.defaultValue, 7);
}

TEST(EnumPinInfo, IntersectionKeepsCommonEntriesAndSurvivesCopies)
{
    const EnumEntry a[] = {{0, "zero"}, {1, "one"}, {2, "two"}};
    // The label of 2 differs in case, so only 0 and 1 are common; the other order here proves that
    // the result follows the first info.
    const EnumEntry b[] = {{1, "one"}, {2, "TWO"}, {0, "zero"}};
    const EnumEntry c[] = {{7, "seven"}};
    const EnumPinInfo infoA(a, 3, 0), infoB(b, 3, 1), infoC(c, 1, 7);

    std::unique_ptr<EnumPinInfo> common(new EnumPinInfo(std::vector<const EnumPinInfo*>{&infoA, &infoB}));
    const EnumPinInfo copy(*common);
    // Destroying the original first proves that the copy's entries pointer leads into its own
    // vector; a pointer copied as it stands would dangle here.
    common.reset();
    ASSERT_EQ(copy.count, 2u);
    EXPECT_EQ(copy.entries[0].value, 0);
    EXPECT_EQ(copy.entries[1].value, 1);
    EXPECT_EQ(copy.defaultValue, 0);
    EXPECT_EQ(copy.shortLabel(1), "one");

    const EnumPinInfo none(std::vector<const EnumPinInfo*>{&infoA, &infoC});
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.entries, nullptr);
}

TEST(EnumPinInfo, ShortLabelsAndMenus)
{
    NodesTestLog log;
    const EnumEntry entries[] = {{0, "A|x"}, {1, "B|y"}, {-1, "A|z"}, {5, ""}, {8, nullptr}, {6, "C||w"}, {7, "Agfa|Agfacolor Futura 100CD"}};
    const EnumPinInfo info(entries, 7, 0);
    EXPECT_EQ(info.shortLabel(8), "");
    EXPECT_EQ(info.shortLabel(7), "Agfacolor Futura 100CD");
    EXPECT_EQ(info.shortLabel(99), "");
    EXPECT_TRUE(NodesTestLog::contains("Invalid index specified for enum pin."));

    std::unique_ptr<juce::PopupMenu[]> menus = info.buildMenu();
    juce::PopupMenu::MenuItemIterator top(menus[0]);
    std::vector<std::string> topTitles;
    while (top.next())
    {
        EXPECT_NE(top.getItem().subMenu, nullptr) << "every entry sits in a sub-menu";
        topTitles.push_back(top.getItem().text.toStdString());
    }
    // The entries 5 and 8, without label text, add no item, the two "A" entries share one
    // sub-menu, and the titles come sorted, not in declared order.
    EXPECT_EQ(topTitles, (std::vector<std::string>{"A", "Agfa", "B", "C"}));

    juce::PopupMenu::MenuItemIterator a(menus[0]);
    ASSERT_TRUE(a.next());
    juce::PopupMenu::MenuItemIterator inA(*a.getItem().subMenu);
    std::vector<std::pair<std::string, int>> itemsOfA;
    while (inA.next())
        itemsOfA.emplace_back(inA.getItem().text.toStdString(), inA.getItem().itemID);
    // Item IDs are the enum values themselves, negative ones included.
    EXPECT_EQ(itemsOfA, (std::vector<std::pair<std::string, int>>{{"x", 1}, {"z", -1}}));

    juce::PopupMenu::MenuItemIterator deep(menus[0]);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(deep.next());
    juce::PopupMenu::MenuItemIterator inC(*deep.getItem().subMenu);
    ASSERT_TRUE(inC.next());
    EXPECT_EQ(inC.getItem().text, "") << "two bars in a row make a sub-menu without title";
    ASSERT_NE(inC.getItem().subMenu, nullptr);
}
} // namespace
