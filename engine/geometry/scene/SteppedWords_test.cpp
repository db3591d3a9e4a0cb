#include "geometry/scene/SteppedWords.h"

#include <gtest/gtest.h>

namespace steppedWordsTest
{
TEST(SteppedWords, KeepsOnlyTheRuleWhereOneStepGivesEveryWord)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> words;
        bool stepped;
        size_t reserved = 0;
    };
    const Case cases[] = {
        {"one material", {3, 3, 3, 3}, true},
        {"records of one size", {0, 32, 64, 96, 128}, true},
        {"falling, past zero", {8, 3, 0xFFFFFFFEu, 0xFFFFFFF9u}, true},
        {"two words", {40, 7}, true},
        {"a larger record in the middle", {0, 32, 80, 112}, false},
        {"only the last word off", {0, 32, 64, 97}, false},
        {"one word", {5}, true},
        {"none", {}, false},
        // The room a compile reserves for a mesh that gives no triangle (hair alone) goes back.
        {"none, with room reserved", {}, false, 64},
        {"kept, with room reserved", {1, 2, 4}, false, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedWords table;
        table.reserve(c.reserved);
        for (uint32_t word : c.words)
            table.push_back(word);
        table.settle();
        EXPECT_EQ(table.isStepped(), c.stepped);
        EXPECT_EQ(table.keptBytes() == 0, c.stepped || c.words.empty());
        EXPECT_EQ(table.size(), c.words.size());
        EXPECT_EQ(table.allWords(), c.words);
        // A second settle changes nothing.
        table.settle();
        EXPECT_EQ(table.allWords(), c.words);
    }
}

TEST(SteppedWords, AClearedTableIsFilledAndSettledAgain)
{
    SteppedWords table;
    for (uint32_t word : {4u, 8u, 12u})
        table.push_back(word);
    table.settle();
    ASSERT_TRUE(table.isStepped());
    table.clear();
    EXPECT_TRUE(table.empty());
    for (uint32_t word : {9u, 1u, 9u})
        table.push_back(word);
    table.settle();
    EXPECT_FALSE(table.isStepped());
    EXPECT_EQ(table.allWords(), (std::vector<uint32_t>{9, 1, 9}));
}
// The rule and the kept words share their room: every way out of a rule (its words asked for,
// dropped, cleared, filled again) leaves a table that reads and settles as a new one would, and
// the words a table keeps go with it.
TEST(SteppedWords, LeavesARuleForKeptWordsAndBackAgain)
{
    struct Case
    {
        const char* what;
        void (*leave)(SteppedWords&);
        std::vector<uint32_t> refill;
        bool steppedAfter;
    };
    const Case cases[] = {
        {"words asked for", [](SteppedWords& t) { t.values(); }, {7, 3, 7}, false},
        {"words asked for, a rule again", [](SteppedWords& t) { t.values(); }, {5, 5}, true},
        {"dropped", [](SteppedWords& t) { t.dropWords(); }, {1, 2, 9}, false},
        {"cleared", [](SteppedWords& t) { t.clear(); }, {2, 4, 6, 8}, true},
        {"cleared, nothing after", [](SteppedWords& t) { t.clear(); }, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedWords table;
        for (uint32_t word : {0x10000u, 0x20000u, 0x30000u})
            table.push_back(word);
        table.settle();
        ASSERT_TRUE(table.isStepped());
        EXPECT_EQ(table.keptBytes(), 0u);
        c.leave(table);
        EXPECT_FALSE(table.isStepped());
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(table.keptBytes() == 0, true);
        for (uint32_t word : c.refill)
            table.push_back(word);
        EXPECT_EQ(table.allWords(), c.refill);
        table.settle();
        EXPECT_EQ(table.isStepped(), c.steppedAfter);
        EXPECT_EQ(table.allWords(), c.refill);
        EXPECT_EQ(table.keptBytes() != 0, !c.steppedAfter && !c.refill.empty());
    }
}
} // namespace steppedWordsTest
