#pragma once
// A fixed table of named entries that the kernels of every block look up by the same few name
// literals: where a name's address was last found is remembered, so that the next lookup by that
// address only compares the text with the one name found there. Any text works (a name built
// in a buffer is found by its text); lookups may come from any number of threads at once.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace cudaStandIn {

template <typename Entry>
class NameLookup
{
public:
    NameLookup() = default;
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Sets the table once, before any lookup; the names' text (NUL-terminated right after each
    // view) and the entries must outlive it.
    void assign(std::vector<std::pair<std::string_view, Entry*>> named)
    {
        std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        entries = std::move(named);
        for (std::atomic<std::uint32_t>& slot : remembered)
            slot.store(0, std::memory_order_relaxed);
    }

    // The entry of that name, or null.
    Entry* find(const char* name) const
    {
        if (name == nullptr)
            return nullptr;
        std::atomic<std::uint32_t>& slot = remembered[slotOf(name)];
        // 0: nothing remembered; otherwise an index into entries plus one.
        const std::uint32_t known = slot.load(std::memory_order_relaxed);
        if (known != 0 && known <= entries.size() && sameText(entries[known - 1].first, name))
            return entries[known - 1].second;
        const std::string_view text(name);
        const auto found = std::lower_bound(entries.begin(), entries.end(), text,
                                            [](const auto& entry, std::string_view key) { return entry.first < key; });
        if (found == entries.end() || found->first != text)
            return nullptr;
        slot.store(std::uint32_t(found - entries.begin()) + 1, std::memory_order_relaxed);
        return found->second;
    }

private:
    static constexpr unsigned slotBits = 8;

    static std::size_t slotOf(const char* name)
    {
        // Fibonacci hashing of the address: literals lie a few bytes apart.
        const auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(name));
        return std::size_t((address * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
    }

    static bool sameText(std::string_view key, const char* name)
    {
        return std::strncmp(key.data(), name, key.size()) == 0 && name[key.size()] == '\0';
    }

    std::vector<std::pair<std::string_view, Entry*>> entries;
    mutable std::atomic<std::uint32_t> remembered[std::size_t(1) << slotBits] = {};
};

} // namespace cudaStandIn
