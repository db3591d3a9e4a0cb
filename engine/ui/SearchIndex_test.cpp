#include "ui/SearchIndex.h"

#include <gtest/gtest.h>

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

} // namespace searchIndexTest
