/*
 * Fills the id table in one pass: the low bits of an id pick its home slot, and further ids
 * landing on a taken slot are chained through the overflow array.
 */
#include "IdIndexTable.h"

void IdIndexTable::build(const std::vector<int32_t>& ids)
{
    uint32_t size = 1;
    const uint64_t wanted = uint64_t(ids.size()) * 2;
    // Three ids want 6 slots, so the size doubles from 1 to 8; a power of two lets size - 1 serve
    // as the mask.
    for (int doublings = 0; !ids.empty() && size < wanted && doublings < 31; ++doublings)
        size *= 2;
    mask = size - 1;
    slots.assign(size, Slot{0, 0, emptySlot});
    overflow.clear();

    for (uint32_t index = 0; index < ids.size(); ++index)
    {
        const uint32_t id = uint32_t(ids[index]);
        Slot* home = &slots[id & mask];
        if (home->next == emptySlot)
        {
            *home = Slot{id, index, chainEnd};
            continue;
        }
        // Walk the chain by position: appending may move the overflow array.
        Slot* slot = home;
        bool repeated = false;
        while (true)
        {
            if (slot->id == id)
            {
                repeated = true;
                break;
            }
            if (slot->next == chainEnd)
                break;
            slot = &overflow[slot->next];
        }
        if (repeated)
            continue;
        slot->next = uint32_t(overflow.size());
        overflow.push_back(Slot{id, index, chainEnd});
    }
}
