/*
 * Fills the name table and does the hashing and comparing of names longer than 16 bytes.
 */
#include "NameIndexMap.h"

NameIndexMap::Key NameIndexMap::longKeyOf(const char* bytes, size_t length)
{
    uint64_t state = seed ^ length;
    size_t at = 0;
    // Stops with 9 to 16 bytes left, which first and last then cover, overlapping where needed:
    // for length 20 the loop mixes bytes 0 to 7, first takes 8 to 15 and last takes 12 to 19.
    for (; length - at > 16; at += 8)
        state = mix(state ^ load<uint64_t>(bytes + at), spread);
    Key key{load<uint64_t>(bytes + at), load<uint64_t>(bytes + length - 8), 0, uint32_t(length)};
    key.hash = mix(key.first ^ state, key.last ^ spread);
    return key;
}

bool NameIndexMap::sameLongName(const char* a, const char* b, size_t length)
{
    return std::memcmp(a, b, length) == 0;
}

void NameIndexMap::build(const std::vector<const char*>& names)
{
    // The mask needs a power of two: three names give 8 slots and mask 7, and no names give one
    // empty slot, so a lookup still ends.
    size_t size = 1;
    while (size < names.size() * 2)
        size *= 2;
    mask = size - 1;
    count = 0;
    slots.assign(size, Slot{});
    for (uint32_t index = 0; index < names.size(); ++index)
    {
        const char* name = names[index];
        if (name == nullptr)
            continue;
        const Key key = keyOf(name, std::strlen(name));
        Slot& slot = slots[positionOf(name, key)];
        if (slot.text == nullptr)
        {
            slot = Slot{key.first, key.last, name, key.length, index};
            ++count;
        }
        // A repeated name: the later attribute wins.
        slot.index = index;
    }
}
