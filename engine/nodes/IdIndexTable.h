#pragma once
// Id lookups of attribute and pin layouts: an open hash table of at least twice as many home slots
// as entries, chained through an overflow array. Lookups read two or three slots and never allocate.

#include <cstddef>
#include <cstdint>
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
