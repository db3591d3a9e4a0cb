#pragma once
// Finds, while the user types, the entries whose search text contains the typed text, ignoring
// the case of ASCII letters. The index is a trie of the lower-cased suffixes of every entry's
// text: a query walks down along its own bytes and collects everything below, so it costs the
// query's length plus the matching subtree, whatever the number of entries. The nodes of all
// indexes come from one pool that reuses the nodes tries give back. Message thread only: neither
// the indexes nor the pool lock.
//
// A text of n bytes would take up to n(n+1)/2 nodes, so one long name could exhaust memory. The
// index bounds what it stores per entry and finds the same entries all the same: suffixes are
// linked only to their first maxSuffixDepth bytes (a longer query's candidates are checked against
// their whole text), and texts longer than maxTrieText bytes are not put in the trie at all but
// kept aside and scanned on every query. An entry so takes at most maxTrieText * maxSuffixDepth
// nodes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nodes/RefCounter.h"
#include "ui/SearchIndexEntry.h"

struct SearchTrieNode;

// Results order by search text, compared byte by byte as signed bytes (so bytes from 0x80 sort
// before ASCII) and case-sensitively; a proper prefix sorts first.
struct SearchTextOrder
{
    bool operator()(const RefPtr<SearchIndexEntry>& a, const RefPtr<SearchIndexEntry>& b) const;
};

// Entries with equal texts are all kept, each new one behind those already there.
using SearchResults = std::multiset<RefPtr<SearchIndexEntry>, SearchTextOrder>;

class SearchIndex
{
public:
    static constexpr size_t maxSuffixDepth = 32;
    static constexpr size_t maxTrieText = 256;

    static std::unique_ptr<SearchIndex> create();
    // Gives every node back to the pool and releases every entry the index held.
    static void destroy(std::unique_ptr<SearchIndex> index);

    SearchIndex();
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // Indexes the entry under every suffix of its text; an empty text indexes nothing and adding
    // an entry again changes nothing. When the pool cannot supply a node, the suffixes that
    // needed it stay unlinked and the index stays usable.
    void addEntry(const RefPtr<SearchIndexEntry>& entry);
    // Prunes the nodes left empty; an entry that is not there changes nothing.
    void removeEntry(const RefPtr<SearchIndexEntry>& entry);
    void clear();
    // Adds every entry whose text contains the query to the results, which are not emptied
    // first: several indexes searched into one container give one merged list. An entry is
    // added once per index, however often its text contains the query; an empty query adds
    // nothing.
    void find(const std::string& query, SearchResults& results) const;

    // The trie's nodes, the root included.
    size_t nodeCount() const;

    // Test support: the pool supplies no node while this many of its nodes are in use (0: no
    // limit).
    static void limitNodesForTesting(size_t liveNodes);
    static size_t liveNodeCount();

private:
    // The walk to a node: each node left and the byte taken.
    using Steps = std::vector<std::pair<SearchTrieNode*, unsigned char>>;

    SearchTrieNode* root;
    // Entries whose text is too long for the trie, by creation order.
    std::map<std::uint64_t, RefPtr<SearchIndexEntry>> longEntries;

    bool linkSuffix(const std::string& text, size_t start, const RefPtr<SearchIndexEntry>& entry);
    void unlinkSuffix(const std::string& text, size_t start, const RefPtr<SearchIndexEntry>& entry);
    // The entries below the node reached by the query's first bytes, once each.
    std::vector<SearchIndexEntry*> trieCandidates(const std::string& query) const;
    // Unlinks the node and then its parents while they are empty, never the root.
    static void pruneEmpty(SearchTrieNode* node, Steps& steps);
    // Empties the subtree below the node and gives its nodes back; the node itself stays.
    static void releaseBelow(SearchTrieNode& node);
};
