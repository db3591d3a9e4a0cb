#pragma once
// The positions of a node's dynamic pins by name. The pins hold their names, so the index keeps
// only a hash of each name beside its position, and a lookup takes the position whose pin has
// the very name asked for: a scene of millions of meshes holds a pin or two each, and a group of
// a large scene's objects one pin for each of them, so a copy of every name cost each pin a
// string and a tree node. Most nodes hold a few pins, kept in a short list; a node with many
// looks them up in a hash table, made when the list would outgrow its bound.
// A name registered without a pin (Node::uniqueDynamicPinName on its own) names no position, as
// no pin there has it.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DynamicPinIndex
{
public:
    static constexpr uint32_t notFound = UINT32_MAX;

    // The position of the pin of that name, or notFound. nameAt(position) gives the name of the
    // pin at a registered position, or null where there is none (past the last pin).
    template <typename NameAt>
    uint32_t find(const std::string& name, NameAt nameAt) const
    {
        uint32_t found = notFound;
        forEachPosition(hashOf(name), [&](uint32_t position) {
            const char* held = found == notFound ? nameAt(position) : nullptr;
            if (held != nullptr && name == held)
                found = position;
        });
        return found;
    }
    // Registers the name at the position (beside other positions of names of the same hash).
    void set(const std::string& name, uint32_t position);
    // Forgets the name's registration at the position.
    void erase(const std::string& name, uint32_t position);
    void clear();
    void swap(DynamicPinIndex& other) noexcept;

private:
    static constexpr size_t listBound = 8;
    using Entry = std::pair<uint32_t, uint32_t>; // the name's hash, the position

    static uint32_t hashOf(const std::string& name);
    template <typename Visit>
    void forEachPosition(uint32_t hash, Visit visit) const
    {
        if (many)
        {
            const auto range = many->equal_range(hash);
            for (auto it = range.first; it != range.second; ++it)
                visit(it->second);
            return;
        }
        for (const Entry& entry : few)
            if (entry.first == hash)
                visit(entry.second);
    }

    std::vector<Entry> few;
    // Once made, it holds every registration and the list is empty.
    std::unique_ptr<std::unordered_multimap<uint32_t, uint32_t>> many;
};
