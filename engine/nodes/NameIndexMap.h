#pragma once
// Readable names to indices for attribute and pin layouts: an open-addressing table over static
// texts, built once and read lock-free. A lookup measures the name, reads it once as at most two
// machine words (longer names a word at a time) and hashes those; a slot holds the same words,
// so a name of up to 16 bytes is matched without comparing texts. Nothing is allocated.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class NameIndexMap
{
public:
    static constexpr uint32_t notFound = 0xFFFFFFFFu;

    // Names in index order; a repeated name keeps its last index, a null name is skipped. The
    // texts must outlive the map.
    void build(const std::vector<const char*>& names);

    // Inline: attribute access by name sits on clients' hot paths.
    uint32_t find(const char* name) const
    {
        if (name == nullptr)
            return notFound;
        const Slot& slot = slots[positionOf(name, keyOf(name, std::strlen(name)))];
        return slot.text != nullptr ? slot.index : notFound;
    }

    size_t size() const { return count; }

private:
    // What a lookup reads of a name: its length, the words that hold its first and last bytes
    // (together all of its bytes up to 16) and the hash of all its bytes.
    struct Key
    {
        uint64_t first;
        uint64_t last;
        uint64_t hash;
        uint32_t length;
    };

    static Key keyOf(const char* bytes, size_t length)
    {
        if (length > 16)
            return longKeyOf(bytes, length);
        Key key{0, 0, 0, uint32_t(length)};
        if (length >= 8)
        {
            key.first = load<uint64_t>(bytes);
            key.last = load<uint64_t>(bytes + length - 8);
        }
        else if (length >= 4)
        {
            key.first = load<uint32_t>(bytes);
            key.last = load<uint32_t>(bytes + length - 4);
        }
        else if (length > 0)
        {
            key.first = (uint64_t(uint8_t(bytes[0])) << 16) | (uint64_t(uint8_t(bytes[length / 2])) << 8) |
                        uint8_t(bytes[length - 1]);
        }
        key.hash = mix(key.first ^ seed ^ length, key.last ^ spread);
        return key;
    }

    // Half a cache line; the hash is not kept, as equal words and lengths already decide.
    struct Slot
    {
        uint64_t first = 0;
        uint64_t last = 0;
        const char* text = nullptr;
        uint32_t length = 0;
        uint32_t index = 0;
    };

    static constexpr uint64_t seed = 0xa0761d6478bd642fULL;
    static constexpr uint64_t spread = 0xe7037ed1a0b428dbULL;

    uint64_t mask = 0;
    size_t count = 0;
    std::vector<Slot> slots{Slot{}};

    // A word of the name from any byte, unaligned.
    template <typename Word>
    static uint64_t load(const char* bytes)
    {
        Word word;
        std::memcpy(&word, bytes, sizeof(word));
        return word;
    }
    // The high and low halves of the full product folded together: one multiplication mixes
    // every bit of both words.
    static uint64_t mix(uint64_t a, uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return uint64_t(product) ^ uint64_t(product >> 64);
    }
    // The slot holding the name, or the empty slot where it would go: at most half the slots are
    // taken, so the walk ends.
    size_t positionOf(const char* name, const Key& key) const
    {
        for (uint64_t at = key.hash & mask;; at = (at + 1) & mask)
        {
            const Slot& slot = slots[at];
            if (slot.text == nullptr ||
                (slot.first == key.first && slot.last == key.last && slot.length == key.length &&
                 (key.length <= 16 || sameLongName(slot.text, name, key.length))))
                return size_t(at);
        }
    }
    // Names over 16 bytes mix in a word at a time before their last 16 bytes.
    static Key longKeyOf(const char* bytes, size_t length);
    // Out of line, so that the short names' path keeps its registers.
    static bool sameLongName(const char* a, const char* b, size_t length);
};
