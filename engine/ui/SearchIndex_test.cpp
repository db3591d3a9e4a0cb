#include "ui/SearchIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace searchIndexTest
{

int destroyedEntries = 0;

class TestEntry : public SearchIndexEntry
{
public:
    explicit TestEntry(const std::string& text) : SearchIndexEntry(text), display("Show " + text) {}
    ~TestEntry() override { ++destroyedEntries; }
    const std::string& getDisplayText() const override { return display; }
    void activate() override { ++activations; }

    int activations = 0;

private:
    std::string display;
};

RefPtr<SearchIndexEntry> entry(const std::string& text)
{
    return RefPtr<SearchIndexEntry>(new TestEntry(text));
}

std::vector<std::string> texts(const SearchResults& results)
{
    std::vector<std::string> found;
    for (const RefPtr<SearchIndexEntry>& result : results)
        found.push_back(result->searchText());
    return found;
}

std::vector<std::string> find(const SearchIndex& index, const std::string& query)
{
    SearchResults results;
    index.find(query, results);
    return texts(results);
}

TEST(SearchIndex, FindsEveryTextThatContainsTheQueryIgnoringAsciiCase)
{
    const std::string smallUmlaut = "\xC3\xA4rger";
    const std::string capitalUmlaut = "\xC3\x84rger";
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    for (const char* text : {"Render target", "Current", "aaa", "Zebra", "apple", "Node 2", "Node", ""})
        index->addEntry(entry(text));
    index->addEntry(entry(smallUmlaut));
    index->addEntry(entry(capitalUmlaut));

    const struct
    {
        std::string query;
        std::vector<std::string> found;
    } cases[] = {
        {"", {}},
        {"REN", {"Current", "Render target"}},
        {"a", {"Render target", "Zebra", "aaa", "apple"}},
        {"node", {"Node", "Node 2"}},
        {"E 2", {"Node 2"}},
        {"render target", {"Render target"}},
        {"render targets", {}},
        {"xyz", {}},
        {"\xC3\xA4", {smallUmlaut}},
        {"RGER", {capitalUmlaut, smallUmlaut}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(find(*index, entry.query), entry.found) << "query \"" << entry.query << "\"";
}

TEST(SearchIndex, EqualTextsAreKeptInTheOrderTheyWereFound)
{
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    const RefPtr<SearchIndexEntry> first = entry("Diffuse");
    const RefPtr<SearchIndexEntry> second = entry("Diffuse");
    index->addEntry(second);
    index->addEntry(entry("Diffuse 2"));
    index->addEntry(first);
    index->addEntry(first);

    SearchResults results;
    index->find("diff", results);
    ASSERT_EQ(texts(results), (std::vector<std::string>{"Diffuse", "Diffuse", "Diffuse 2"}));
    EXPECT_EQ(results.begin()->get(), first.get()) << "the entry made first comes first";
    EXPECT_EQ(std::next(results.begin())->get(), second.get());

    (*results.begin())->activate();
    EXPECT_EQ(static_cast<TestEntry*>(first.get())->activations, 1);
    EXPECT_EQ(first->getDisplayText(), "Show Diffuse");
}

TEST(SearchIndex, SeveralIndexesFillOneMergedList)
{
    std::unique_ptr<SearchIndex> scripts = SearchIndex::create();
    std::unique_ptr<SearchIndex> items = SearchIndex::create();
    const RefPtr<SearchIndexEntry> shared = entry("Camera");
    scripts->addEntry(entry("Turntable camera"));
    scripts->addEntry(shared);
    items->addEntry(entry("Animated camera"));
    items->addEntry(shared);

    SearchResults results;
    scripts->find("CAM", results);
    items->find("CAM", results);
    EXPECT_EQ(texts(results), (std::vector<std::string>{"Animated camera", "Camera", "Camera", "Turntable camera"}));
    SearchIndex::destroy(std::move(scripts));
    EXPECT_EQ(results.size(), 4u) << "results hold their entries beyond the index";
}

TEST(SearchIndex, ClearAndDestroyReleaseEveryNodeAndEntry)
{
    const size_t liveBefore = SearchIndex::liveNodeCount();
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    const RefPtr<SearchIndexEntry> kept = entry("kept");
    index->addEntry(kept);
    index->addEntry(entry("dropped"));
    destroyedEntries = 0;
    index->clear();
    EXPECT_EQ(destroyedEntries, 1) << "the entry no one else holds";
    EXPECT_EQ(kept->referenceCount(), 1);
    EXPECT_TRUE(find(*index, "e").empty());
    EXPECT_EQ(index->nodeCount(), 1u);

    index->addEntry(kept);
    EXPECT_EQ(find(*index, "EP"), std::vector<std::string>{"kept"}) << "a cleared index is as new";
    SearchIndex::destroy(std::move(index));
    EXPECT_EQ(SearchIndex::liveNodeCount(), liveBefore);
    EXPECT_EQ(kept->referenceCount(), 1);
}

TEST(SearchIndex, RemovalPrunesTheBranchesLeftEmpty)
{
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    const RefPtr<SearchIndexEntry> abc = entry("abc");
    const RefPtr<SearchIndexEntry> ab = entry("AB");
    const RefPtr<SearchIndexEntry> xyz = entry("xyz");
    index->addEntry(abc);
    EXPECT_EQ(index->nodeCount(), 7u) << "a, ab, abc, b, bc, c and the root";
    index->addEntry(ab);
    index->addEntry(xyz);
    EXPECT_EQ(index->nodeCount(), 13u);

    index->removeEntry(entry("abc"));
    index->removeEntry(entry(""));
    index->removeEntry(RefPtr<SearchIndexEntry>());
    EXPECT_EQ(index->nodeCount(), 13u) << "entries that are not there change nothing";

    index->removeEntry(xyz);
    EXPECT_EQ(index->nodeCount(), 7u);
    EXPECT_TRUE(find(*index, "x").empty());
    index->removeEntry(abc);
    EXPECT_EQ(index->nodeCount(), 4u) << "the nodes of ab stay for AB";
    EXPECT_EQ(find(*index, "b"), std::vector<std::string>{"AB"});
    EXPECT_TRUE(find(*index, "bc").empty());
    EXPECT_EQ(abc->referenceCount(), 1);
}

TEST(SearchIndex, WithoutNodesFromThePoolAnEntryIsLinkedWhereItFits)
{
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    const RefPtr<SearchIndexEntry> text = entry("abcd");
    SearchIndex::limitNodesForTesting(SearchIndex::liveNodeCount() + 5);
    index->addEntry(text);
    SearchIndex::limitNodesForTesting(0);
    // abcd took four nodes, d the fifth; bcd and cd stopped for want of one and left none behind.
    EXPECT_EQ(index->nodeCount(), 6u);
    EXPECT_EQ(find(*index, "ABC"), std::vector<std::string>{"abcd"});
    EXPECT_EQ(find(*index, "d"), std::vector<std::string>{"abcd"});
    EXPECT_TRUE(find(*index, "cd").empty());

    index->addEntry(entry("cd"));
    EXPECT_EQ(find(*index, "cd"), std::vector<std::string>{"cd"});
    index->removeEntry(text);
    EXPECT_EQ(find(*index, "c"), std::vector<std::string>{"cd"});
    EXPECT_EQ(index->nodeCount(), 4u) << "c, cd, d and the root";
}

std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// What the index must answer: every text that contains the query, ignoring ASCII case.
std::vector<std::string> scanned(const std::vector<RefPtr<SearchIndexEntry>>& entries, const std::string& query)
{
    std::vector<std::string> found;
    if (query.empty())
        return found;
    for (const RefPtr<SearchIndexEntry>& entry : entries)
        if (lowered(entry->searchText()).find(lowered(query)) != std::string::npos)
            found.push_back(entry->searchText());
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char l, char r) { return static_cast<signed char>(l) < static_cast<signed char>(r); });
    });
    return found;
}

TEST(SearchIndex, LongTextsAndQueriesFindWhatAScanFinds)
{
    // Few letters, so that long queries share long stretches with texts they do not match; text
    // lengths on both sides of the trie's bounds.
    std::mt19937 random(45);
    const auto text = [&](size_t length) {
        std::string made;
        for (size_t i = 0; i < length; ++i)
            made += "abAB"[random() % 4];
        return made;
    };
    std::vector<RefPtr<SearchIndexEntry>> entries;
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    const size_t depth = SearchIndex::maxSuffixDepth;
    const size_t longest = SearchIndex::maxTrieText;
    for (size_t length : {size_t(1), size_t(5), depth - 1, depth, depth + 1, 2 * depth, longest, longest + 1, 3 * longest})
        for (int copy = 0; copy < 3; ++copy)
        {
            entries.push_back(entry(text(length)));
            index->addEntry(entries.back());
        }

    size_t queries = 0;
    for (const RefPtr<SearchIndexEntry>& source : entries)
        for (size_t length : {size_t(1), size_t(3), depth, depth + 1, depth + 7, longest + 1})
        {
            const std::string& whole = source->searchText();
            if (length > whole.size())
                continue;
            const std::string piece = whole.substr(random() % (whole.size() - length + 1), length);
            // The piece itself, and the piece with its last byte changed: a near miss past the bound.
            std::string missed = piece;
            missed.back() = missed.back() == 'a' ? 'B' : 'a';
            for (const std::string& query : {piece, missed})
            {
                ++queries;
                EXPECT_EQ(find(*index, query), scanned(entries, query)) << "query of " << query.size() << " bytes";
            }
        }
    EXPECT_GT(queries, 200u);
}

TEST(SearchIndex, OneLongNameTakesBoundedNodesAndLeavesCleanly)
{
    const size_t liveBefore = SearchIndex::liveNodeCount();
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    // Unbounded, every suffix of this text would be a branch of its own: about 5 * 10^9 nodes.
    std::string name;
    for (int i = 0; name.size() < 100000; ++i)
        name += std::to_string(i) + " ";
    const RefPtr<SearchIndexEntry> huge = entry(name);
    const RefPtr<SearchIndexEntry> middle = entry(name.substr(0, SearchIndex::maxTrieText));
    index->addEntry(huge);
    index->addEntry(middle);
    EXPECT_LE(index->nodeCount(), 1 + SearchIndex::maxTrieText * SearchIndex::maxSuffixDepth);

    const std::string tail = name.substr(name.size() - 600);
    const struct
    {
        std::string query;
        std::vector<std::string> found;
    } cases[] = {
        {"12345 12346", {name}},
        {tail, {name}},
        {name.substr(0, 40), {middle->searchText(), name}},
        {"0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 X", {}},
        {name + " ", {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(find(*index, entry.query), entry.found) << "query of " << entry.query.size() << " bytes";

    index->addEntry(huge);
    index->removeEntry(huge);
    EXPECT_TRUE(find(*index, "12345").empty()) << "added twice, removed once: gone";
    EXPECT_EQ(huge->referenceCount(), 1);
    index->addEntry(huge);
    index->clear();
    EXPECT_TRUE(find(*index, "12345").empty());
    EXPECT_EQ(huge->referenceCount(), 1);
    index->addEntry(huge);
    SearchIndex::destroy(std::move(index));
    EXPECT_EQ(huge->referenceCount(), 1);
    EXPECT_EQ(SearchIndex::liveNodeCount(), liveBefore);
}

} // namespace searchIndexTest
