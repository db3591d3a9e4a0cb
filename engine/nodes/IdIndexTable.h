#pragma once
// Id and name lookups of attribute and pin layouts: an open hash table of at least twice as many
// home slots as entries, chained through an overflow array, and a name map over static texts.
// Lookups read two or three slots and never allocate.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class IdIndexTable
{
public:
    static constexpr uint32_t notFound = 0xFFFFFFFFu;

    // Ids in index order; a repeated id keeps its first index.
    void build(const std::vector<int32_t>& ids);

    uint32_t find(int32_t id) const
    {
        const Slot* slot = &slots[uint32_t(id) & mask];
        if (slot->next == emptySlot)
            return notFound;
        while (slot->id != uint32_t(id))
        {
            if (slot->next == chainEnd)
                return notFound;
            slot = &overflow[slot->next];
        }
        return slot->index;
    }

    uint32_t tableMask() const { return mask; }
    size_t overflowCount() const { return overflow.size(); }

private:
    static constexpr uint32_t emptySlot = 0xFFFFFFFFu;
    static constexpr uint32_t chainEnd = 0xFFFFFFFEu;

    struct Slot
    {
        uint32_t id;
        uint32_t index;
        uint32_t next;
    };

    uint32_t mask = 0;
    std::vector<Slot> slots{Slot{0, 0, emptySlot}};
    std::vector<Slot> overflow;
};

// Readable names to indices; a repeated name keeps its last index. The texts must outlive the map.
class NameIndexMap
{
public:
    void add(const char* name, uint32_t index);
    uint32_t find(const char* name) const;

private:
    std::unordered_map<std::string_view, uint32_t> indices;
};
