#pragma once
// One named thing that a search index can find: its search text, fixed at construction, and
// what a result row shows and does, which belong to the subclass (a node item, a script, a
// documented function). Shared by counted references: an entry lives while an index, a result
// list or its owner holds it.

#include <cstdint>
#include <string>

#include "nodes/RefCounter.h"

class SearchIndexEntry : public RefCounter
{
public:
    explicit SearchIndexEntry(std::string searchText);

    // UTF-8; what the index stores and results are sorted by.
    const std::string& searchText() const { return text; }
    // The text of the entry's result row (UTF-8).
    virtual const std::string& getDisplayText() const = 0;
    // What happens when the user chooses the entry.
    virtual void activate() = 0;

    // Creation order: sets of entries are ordered by it, so equal texts come out the same way on
    // every run.
    std::uint64_t serial() const { return number; }

private:
    const std::string text;
    const std::uint64_t number;
};
