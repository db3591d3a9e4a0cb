// The search box queries on every keystroke: a query should cost the walk along the query and
// the matching entries, not a pass over every entry. The peer is that pass: a case-folded
// substring scan of every text, its hits sorted as the index sorts them.
#include "ui/SearchIndex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

class NamedEntry : public SearchIndexEntry
{
public:
    explicit NamedEntry(const std::string& name) : SearchIndexEntry(name) {}
    const std::string& getDisplayText() const override { return searchText(); }
    void activate() override {}
};

// Node names as a large scene has them: a kind, a material and a number.
std::vector<RefPtr<SearchIndexEntry>> sceneEntries(int count)
{
    const char* kinds[] = {"Diffuse", "Glossy", "Specular", "Mix", "Image texture", "Mesh", "Transform", "Camera"};
    const char* owners[] = {"floor", "wall", "chair", "lamp", "window", "table", "cup", "plant", "door"};
    std::vector<RefPtr<SearchIndexEntry>> entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back(new NamedEntry(std::string(kinds[i % 8]) + " " + owners[(i / 8) % 9] + " " + std::to_string(i)));
    return entries;
}

const char* const queries[] = {"d", "gloss", "CHAIR 1", "zebra"};

std::string lowerCased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void searchIndexFind(benchmark::State& state)
{
    const auto entries = sceneEntries(static_cast<int>(state.range(0)));
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    for (const auto& entry : entries)
        index->addEntry(entry);
    const std::string query = queries[state.range(1)];
    size_t found = 0;
    for (auto _ : state)
    {
        SearchResults results;
        index->find(query, results);
        found = results.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(found);
}
BENCHMARK(searchIndexFind)->ArgsProduct({{1000, 10000}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

void linearScanFind(benchmark::State& state)
{
    const auto entries = sceneEntries(static_cast<int>(state.range(0)));
    std::vector<std::string> folded;
    for (const auto& entry : entries)
        folded.push_back(lowerCased(entry->searchText()));
    const std::string query = lowerCased(queries[state.range(1)]);
    size_t found = 0;
    for (auto _ : state)
    {
        SearchResults results;
        for (size_t i = 0; i < entries.size(); ++i)
            if (folded[i].find(query) != std::string::npos)
                results.insert(entries[i]);
        found = results.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(found);
}
BENCHMARK(linearScanFind)->ArgsProduct({{1000, 10000}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);

// What the script manager does at each rescan, and the cost of a large index's nodes.
void buildAndClear(benchmark::State& state)
{
    const auto entries = sceneEntries(static_cast<int>(state.range(0)));
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    for (auto _ : state)
    {
        for (const auto& entry : entries)
            index->addEntry(entry);
        index->clear();
    }
}
BENCHMARK(buildAndClear)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One long name beside a scene's names: the index bounds the nodes an entry takes, so adding,
// finding and removing it grows with its length, not with the square of it.
void longNameAddFindRemove(benchmark::State& state)
{
    const auto entries = sceneEntries(1000);
    std::unique_ptr<SearchIndex> index = SearchIndex::create();
    for (const auto& entry : entries)
        index->addEntry(entry);
    std::string name;
    for (int i = 0; name.size() < static_cast<size_t>(state.range(0)); ++i)
        name += std::to_string(i) + " ";
    name.resize(static_cast<size_t>(state.range(0)));
    const RefPtr<SearchIndexEntry> longName(new NamedEntry(name));
    const std::string query = name.substr(name.size() / 2, 12);
    const size_t sceneNodes = index->nodeCount();
    index->addEntry(longName);
    state.counters["nodes"] = static_cast<double>(index->nodeCount() - sceneNodes);
    index->removeEntry(longName);
    for (auto _ : state)
    {
        index->addEntry(longName);
        SearchResults results;
        index->find(query, results);
        benchmark::DoNotOptimize(results.size());
        index->removeEntry(longName);
    }
}
BENCHMARK(longNameAddFindRemove)->Arg(64)->Arg(256)->Arg(257)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
