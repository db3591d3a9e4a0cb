#include "ui/SearchIndex.h"

#include <boost/pool/object_pool.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Sets of distinct entries, in creation order. Named outside the anonymous namespace: the trie's
// node type, which has linkage, holds a set ordered by it.
struct SearchEntryCreationOrder
{
    bool operator()(const RefPtr<SearchIndexEntry>& a, const RefPtr<SearchIndexEntry>& b) const
    {
        return a->serial() < b->serial();
    }
};

namespace {

// tolower in the C locale: only the capital ASCII letters change.
unsigned char folded(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value >= 'A' && value <= 'Z' ? static_cast<unsigned char>(value + ('a' - 'A')) : value;
}

struct FoldedHash
{
    size_t operator()(char byte) const { return folded(byte); }
};

struct FoldedEqual
{
    bool operator()(char a, char b) const { return folded(a) == folded(b); }
};

// Whether a text contains the query, ignoring ASCII case; set up once per query.
class FoldedMatcher
{
public:
    explicit FoldedMatcher(const std::string& query) : searcher(query.begin(), query.end()) {}

    bool foundIn(const std::string& text) const { return std::search(text.begin(), text.end(), searcher) != text.end(); }

private:
    std::boyer_moore_horspool_searcher<std::string::const_iterator, FoldedHash, FoldedEqual> searcher;
};

bool tooLongForTrie(const std::string& text)
{
    return text.size() > SearchIndex::maxTrieText;
}

} // namespace

struct SearchTrieNode
{
    std::map<unsigned char, SearchTrieNode*> children;
    std::set<RefPtr<SearchIndexEntry>, SearchEntryCreationOrder> entries;

    bool isEmpty() const { return children.empty() && entries.empty(); }
};

namespace {

// The nodes of every trie. The pool's blocks start at 32 nodes and double; nodes a trie gives
// back wait in a free list for reuse, since handing them back to the pool one by one costs a
// walk of its ordered free list each.
class SearchTrieNodePool
{
public:
    // Null when no node can be had.
    SearchTrieNode* acquire()
    {
        if (limit != 0 && live >= limit)
            return nullptr;
        SearchTrieNode* node = nullptr;
        if (!freeNodes.empty())
        {
            node = freeNodes.back();
            freeNodes.pop_back();
        }
        else
        {
            try
            {
                node = pool.construct();
            }
            catch (const std::bad_alloc&)
            {
                return nullptr;
            }
            if (node == nullptr)
                return nullptr;
        }
        ++live;
        return node;
    }

    // The node must be empty.
    void release(SearchTrieNode* node)
    {
        --live;
        try
        {
            freeNodes.push_back(node);
        }
        catch (const std::bad_alloc&)
        {
            pool.destroy(node);
        }
    }

    size_t liveNodes() const { return live; }
    void setLimit(size_t liveNodes) { limit = liveNodes; }

private:
    boost::object_pool<SearchTrieNode> pool{32, 0};
    std::vector<SearchTrieNode*> freeNodes;
    size_t live = 0;
    size_t limit = 0;
};

// Never destroyed: indexes that static objects own may outlive any static pool. The process's
// end gives the memory back.
SearchTrieNodePool& nodePool()
{
    static SearchTrieNodePool* const pool = new SearchTrieNodePool;
    return *pool;
}

} // namespace

bool SearchTextOrder::operator()(const RefPtr<SearchIndexEntry>& a, const RefPtr<SearchIndexEntry>& b) const
{
    const std::string& left = a->searchText();
    const std::string& right = b->searchText();
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i)
    {
        const auto l = static_cast<signed char>(left[i]);
        const auto r = static_cast<signed char>(right[i]);
        if (l != r)
            return l < r;
    }
    return left.size() < right.size();
}

std::unique_ptr<SearchIndex> SearchIndex::create()
{
    return std::make_unique<SearchIndex>();
}

void SearchIndex::destroy(std::unique_ptr<SearchIndex> index)
{
    index.reset();
}

SearchIndex::SearchIndex() : root(nodePool().acquire())
{
    if (root == nullptr)
        throw std::bad_alloc();
}

SearchIndex::~SearchIndex()
{
    longEntries.clear();
    releaseBelow(*root);
    nodePool().release(root);
}

void SearchIndex::addEntry(const RefPtr<SearchIndexEntry>& entry)
{
    if (!entry)
        return;
    const RefPtr<SearchIndexEntry> kept = entry;
    const std::string& text = kept->searchText();
    if (tooLongForTrie(text))
    {
        try
        {
            longEntries.emplace(kept->serial(), kept);
        }
        catch (const std::bad_alloc&)
        {
            // Left out like a suffix the pool had no node for; the index stays usable.
        }
        return;
    }
    for (size_t start = 0; start < text.size(); ++start)
    {
        try
        {
            linkSuffix(text, start, kept);
        }
        catch (const std::bad_alloc&)
        {
            // The entry is found by its other suffixes.
        }
    }
}

bool SearchIndex::linkSuffix(const std::string& text, size_t start, const RefPtr<SearchIndexEntry>& entry)
{
    const size_t end = std::min(text.size(), start + maxSuffixDepth);
    Steps steps;
    steps.reserve(end - start);
    SearchTrieNode* node = root;
    try
    {
        for (size_t i = start; i < end; ++i)
        {
            const unsigned char key = folded(text[i]);
            auto found = node->children.find(key);
            if (found == node->children.end())
            {
                SearchTrieNode* child = nodePool().acquire();
                if (child == nullptr)
                {
                    pruneEmpty(node, steps);
                    return false;
                }
                try
                {
                    found = node->children.emplace(key, child).first;
                }
                catch (...)
                {
                    nodePool().release(child);
                    throw;
                }
            }
            steps.emplace_back(node, key);
            node = found->second;
        }
        node->entries.insert(entry);
    }
    catch (const std::bad_alloc&)
    {
        pruneEmpty(node, steps);
        throw;
    }
    return true;
}

void SearchIndex::removeEntry(const RefPtr<SearchIndexEntry>& entry)
{
    if (!entry)
        return;
    // The last reference may be the one inside the trie.
    const RefPtr<SearchIndexEntry> kept = entry;
    const std::string& text = kept->searchText();
    if (tooLongForTrie(text))
    {
        longEntries.erase(kept->serial());
        return;
    }
    for (size_t start = 0; start < text.size(); ++start)
        unlinkSuffix(text, start, kept);
}

void SearchIndex::unlinkSuffix(const std::string& text, size_t start, const RefPtr<SearchIndexEntry>& entry)
{
    const size_t end = std::min(text.size(), start + maxSuffixDepth);
    Steps steps;
    steps.reserve(end - start);
    SearchTrieNode* node = root;
    for (size_t i = start; i < end; ++i)
    {
        const unsigned char key = folded(text[i]);
        const auto found = node->children.find(key);
        if (found == node->children.end())
            return;
        steps.emplace_back(node, key);
        node = found->second;
    }
    node->entries.erase(entry);
    pruneEmpty(node, steps);
}

void SearchIndex::pruneEmpty(SearchTrieNode* node, Steps& steps)
{
    while (!steps.empty() && node->isEmpty())
    {
        const auto [parent, key] = steps.back();
        steps.pop_back();
        parent->children.erase(key);
        nodePool().release(node);
        node = parent;
    }
}

void SearchIndex::clear()
{
    longEntries.clear();
    releaseBelow(*root);
}

void SearchIndex::releaseBelow(SearchTrieNode& top)
{
    // Long texts make deep tries: no recursion.
    std::vector<SearchTrieNode*> pending;
    for (const auto& child : top.children)
        pending.push_back(child.second);
    top.children.clear();
    top.entries.clear();
    while (!pending.empty())
    {
        SearchTrieNode* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children)
            pending.push_back(child.second);
        node->children.clear();
        node->entries.clear();
        nodePool().release(node);
    }
}

void SearchIndex::find(const std::string& query, SearchResults& results) const
{
    if (query.empty())
        return;
    std::vector<SearchIndexEntry*> collected = trieCandidates(query);
    const bool needsMatcher = query.size() > maxSuffixDepth || !longEntries.empty();
    const std::unique_ptr<FoldedMatcher> matcher = needsMatcher ? std::make_unique<FoldedMatcher>(query) : nullptr;
    // The trie knows only the first bytes of a longer query.
    if (query.size() > maxSuffixDepth)
        collected.erase(std::remove_if(collected.begin(), collected.end(),
                                       [&](const SearchIndexEntry* entry) {
                                           return !matcher->foundIn(entry->searchText());
                                       }),
                        collected.end());
    for (const auto& kept : longEntries)
        if (matcher->foundIn(kept.second->searchText()))
            collected.push_back(kept.second.get());
    const auto creationOrder = [](const SearchIndexEntry* a, const SearchIndexEntry* b) {
        return a->serial() < b->serial();
    };
    std::sort(collected.begin(), collected.end(), creationOrder);
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    for (SearchIndexEntry* entry : collected)
        results.insert(RefPtr<SearchIndexEntry>(entry));
}

std::vector<SearchIndexEntry*> SearchIndex::trieCandidates(const std::string& query) const
{
    const SearchTrieNode* node = root;
    const size_t depth = std::min(query.size(), maxSuffixDepth);
    for (size_t i = 0; i < depth; ++i)
    {
        const auto found = node->children.find(folded(query[i]));
        if (found == node->children.end())
            return {};
        node = found->second;
    }
    // Plain pointers while collecting: the trie holds the entries, and an entry with several
    // matching suffixes is met several times (the caller keeps each once).
    std::vector<SearchIndexEntry*> collected;
    std::vector<const SearchTrieNode*> pending{node};
    while (!pending.empty())
    {
        const SearchTrieNode* current = pending.back();
        pending.pop_back();
        for (const RefPtr<SearchIndexEntry>& entry : current->entries)
            collected.push_back(entry.get());
        for (const auto& child : current->children)
            pending.push_back(child.second);
    }
    return collected;
}

size_t SearchIndex::nodeCount() const
{
    size_t count = 0;
    std::vector<const SearchTrieNode*> pending{root};
    while (!pending.empty())
    {
        const SearchTrieNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (const auto& child : node->children)
            pending.push_back(child.second);
    }
    return count;
}

void SearchIndex::limitNodesForTesting(size_t liveNodes)
{
    nodePool().setLimit(liveNodes);
}

size_t SearchIndex::liveNodeCount()
{
    return nodePool().liveNodes();
}
