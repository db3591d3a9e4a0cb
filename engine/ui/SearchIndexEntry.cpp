#include "ui/SearchIndexEntry.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<std::uint64_t> createdEntries{0};

} // namespace

SearchIndexEntry::SearchIndexEntry(std::string searchText)
    : text(std::move(searchText)), number(createdEntries.fetch_add(1, std::memory_order_relaxed))
{
}
