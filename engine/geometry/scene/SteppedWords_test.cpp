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
} // namespace steppedWordsTest
