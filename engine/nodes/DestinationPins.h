#pragma once
// The pins a node feeds, as an ordered set in PinOrder (the same order on every run). Most nodes
// of a scene feed one pin or two, and a scene holds millions of nodes: up to two pins live in
// the set itself, sorted, and only a node that feeds more holds a list of them, in sorted chunks
// of up to chunkMost pins (a tree cost every node 48 bytes and every pin it fed a tree node of
// 48 more; a node that feeds every object of a large scene, its default material, pays some 8
// bytes a pin this way). Pins arrive mostly in PinOrder (new pins come last), so a pin past the
// last full chunk starts a chunk of its own and the chunks stay full. Pins count as one when
// PinOrder finds neither before the other, as in a std::set. Iterators stay valid until the set
// changes.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "nodes/NodePin.h"

class DestinationPins
{
    using Chunk = std::vector<NodePin*>;

public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NodePin*;
        using difference_type = std::ptrdiff_t;
        using pointer = NodePin* const*;
        using reference = NodePin* const&;

        const_iterator() = default;
        reference operator*() const { return *at; }
        const_iterator& operator++()
        {
            ++at;
            if (chunk != nullptr && at == chunk->data() + chunk->size())
            {
                ++chunk;
                at = chunk != chunksEnd ? chunk->data() : nullptr;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at == other.at; }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        friend class DestinationPins;
        explicit const_iterator(NodePin* const* place) : at(place) {}
        const_iterator(const Chunk* first, const Chunk* end) : at(first->data()), chunk(first), chunksEnd(end) {}

        // The pin; null at the end of the chunks.
        NodePin* const* at = nullptr;
        // The pin's chunk and the end of the chunks; null in the set's own places.
        const Chunk* chunk = nullptr;
        const Chunk* chunksEnd = nullptr;
    };
    using iterator = const_iterator;
    using value_type = NodePin*;
    using size_type = size_t;

    DestinationPins() = default;
    DestinationPins(const DestinationPins& other);
    DestinationPins& operator=(const DestinationPins& other);
    ~DestinationPins();

    bool empty() const { return size() == 0; }
    size_t size() const { return isChunked() ? chunkSet()->total : fewCount(); }
    size_t count(NodePin* pin) const;
    const_iterator begin() const
    {
        if (!isChunked())
            return const_iterator(few);
        const std::vector<Chunk>& chunks = chunkSet()->chunks;
        return const_iterator(chunks.data(), chunks.data() + chunks.size());
    }
    const_iterator end() const { return isChunked() ? const_iterator(nullptr) : const_iterator(few + fewCount()); }
    // False when the set holds the pin already.
    bool insert(NodePin* pin);
    // The pins removed: 0 or 1.
    size_t erase(NodePin* pin);

private:
    static constexpr uint32_t fewMost = 2;
    static constexpr size_t chunkMost = 512;
    // Never an empty chunk; every pin of a chunk comes before every pin of the next.
    struct Chunks
    {
        std::vector<Chunk> chunks;
        size_t total = 0;
    };
    // The low bit of the first place, which a pin's address never sets, marks the chunks' address
    // held there.
    static constexpr uintptr_t chunkTag = 1;

    // The pins in order, the unused places null; or the tagged chunks in the first place. The
    // count is so read from the places themselves: the set takes two words of every node.
    NodePin* few[fewMost] = {nullptr, nullptr};

    bool isChunked() const { return (reinterpret_cast<uintptr_t>(few[0]) & chunkTag) != 0; }
    Chunks* chunkSet() const { return reinterpret_cast<Chunks*>(reinterpret_cast<uintptr_t>(few[0]) & ~chunkTag); }
    void holdChunks(Chunks* chunks)
    {
        few[0] = reinterpret_cast<NodePin*>(reinterpret_cast<uintptr_t>(chunks) | chunkTag);
        few[1] = nullptr;
    }
    // The pins held in the set's own places (not chunked).
    uint32_t fewCount() const { return few[0] == nullptr ? 0 : few[1] == nullptr ? 1 : 2; }
    // The chunk that holds the pin or would take it (the last for a pin past every chunk).
    std::vector<Chunk>::iterator chunkFor(NodePin* pin) const;
    void clear();
};
