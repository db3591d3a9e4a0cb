/*
 * Keeps a sorted set of pin pointers in one of two forms: up to two pins directly in few, or a
 * heap-allocated list of sorted chunks whose tagged address sits in few[0]. Lookups and edits
 * first ask isChunked; in the chunked form chunkFor picks a chunk and a second binary search finds
 * the place inside it. insert changes to chunks at the third pin, and erase changes back once two
 * are left.
 */
#include "nodes/DestinationPins.h"

#include <algorithm>
#include <iterator>
#include <utility>

// The member initialisers have already nulled few, so the clear() inside the assignment finds
// nothing to delete.
DestinationPins::DestinationPins(const DestinationPins& other)
{
    *this = other;
}

DestinationPins& DestinationPins::operator=(const DestinationPins& other)
{
    // Without this test, clear() would free the very pins that are about to be copied.
    if (this == &other)
        return *this;
    clear();
    if (other.isChunked())
    {
        // A deep copy, since each set deletes its own chunks.
        holdChunks(new Chunks(*other.chunkSet()));
        return *this;
    }
    std::copy(other.few, other.few + fewMost, few);
    return *this;
}

DestinationPins::~DestinationPins()
{
    clear();
}

void DestinationPins::clear()
{
    if (isChunked())
        delete chunkSet();
    // Nulling the first place also removes the tag, so the set reads as empty and a second clear()
    // deletes nothing.
    few[0] = few[1] = nullptr;
}

std::vector<DestinationPins::Chunk>::iterator DestinationPins::chunkFor(NodePin* pin) const
{
    std::vector<Chunk>& chunks = chunkSet()->chunks;
    const PinOrder before;
    // Compares the pin with the last pin of each chunk. With chunks ending at 10, 20 and 30, pin
    // 15 gives the second chunk and pin 35 falls back to the last. Both back() and end() - 1 rely
    // on there being at least one chunk and no empty one.
    const auto found = std::lower_bound(chunks.begin(), chunks.end(), pin,
                                        [&before](const Chunk& chunk, NodePin* p) { return before(chunk.back(), p); });
    return found != chunks.end() ? found : chunks.end() - 1;
}

size_t DestinationPins::count(NodePin* pin) const
{
    const PinOrder before;
    if (isChunked())
    {
        const Chunk& chunk = *chunkFor(pin);
        const auto place = std::lower_bound(chunk.begin(), chunk.end(), pin, before);
        // lower_bound gives the first pin not before this one; the second comparison tells an
        // equal pin from a later one.
        return place != chunk.end() && !before(pin, *place) ? 1 : 0;
    }
    for (uint32_t i = 0; i < fewCount(); ++i)
        if (!before(few[i], pin) && !before(pin, few[i]))
            return 1;
    return 0;
}

bool DestinationPins::insert(NodePin* pin)
{
    const PinOrder before;
    if (isChunked())
    {
        Chunks& held = *chunkSet();
        std::vector<Chunk>& chunks = held.chunks;
        auto chunk = chunkFor(pin);
        auto place = std::lower_bound(chunk->begin(), chunk->end(), pin, before);
        if (place != chunk->end() && !before(pin, *place))
            return false;
        if (chunk->size() == chunkMost)
        {
            if (place == chunk->end() && chunk + 1 == chunks.end())
            {
                // Past every pin: a chunk of its own, so that the full ones stay full.
                Chunk fresh{pin};
                chunks.push_back(std::move(fresh));
                ++held.total;
                return true;
            }
            // Split in halves; the pin goes to the half its place lies in.
            const size_t offset = size_t(place - chunk->begin());
            // Both places are kept as numbers because inserting a chunk invalidates the iterators.
            const size_t at = size_t(chunk - chunks.begin());
            Chunk upper(chunk->begin() + chunkMost / 2, chunk->end());
            chunks.insert(chunks.begin() + at + 1, std::move(upper));
            chunk = chunks.begin() + at;
            chunk->resize(chunkMost / 2);
            // In a full chunk of 512, offset 300 becomes place 44 of the upper half, while offset
            // 256 still goes at the end of the lower half.
            if (offset > chunkMost / 2)
            {
                ++chunk;
                place = chunk->begin() + (offset - chunkMost / 2);
            }
            else
                place = chunk->begin() + offset;
        }
        chunk->insert(place, pin);
        ++held.total;
        return true;
    }
    const uint32_t used = fewCount();
    NodePin** place = std::lower_bound(few, few + used, pin, before);
    if (place != few + used && !before(pin, *place))
        return false;
    if (used < fewMost)
    {
        std::copy_backward(place, few + used, few + used + 1);
        *place = pin;
        return true;
    }
    // A third pin: the chunks take over (made before the places are given up, should it throw).
    Chunk first(few, few + used);
    first.insert(first.begin() + (place - few), pin);
    auto* chunks = new Chunks;
    chunks->chunks.push_back(std::move(first));
    chunks->total = fewMost + 1;
    holdChunks(chunks);
    return true;
}

size_t DestinationPins::erase(NodePin* pin)
{
    const PinOrder before;
    if (isChunked())
    {
        auto chunk = chunkFor(pin);
        const auto place = std::lower_bound(chunk->begin(), chunk->end(), pin, before);
        if (place == chunk->end() || before(pin, *place))
            return 0;
        chunk->erase(place);
        Chunks* pins = chunkSet();
        // chunkFor reads the last pin of the chunks, so an emptied one must go.
        if (chunk->empty())
            pins->chunks.erase(chunk);
        if (--pins->total <= fewMost)
        {
            // Back to the set's own places, which take no memory of their own.
            NodePin* left[fewMost];
            NodePin** end = left;
            for (const Chunk& held : pins->chunks)
                end = std::copy(held.begin(), held.end(), end);
            few[0] = few[1] = nullptr;
            std::copy(left, end, few);
            delete pins;
        }
        return 1;
    }
    const uint32_t used = fewCount();
    NodePin** place = std::lower_bound(few, few + used, pin, before);
    if (place == few + used || before(pin, *place))
        return 0;
    // Closes the gap so that the null places come last, as fewCount expects.
    std::copy(place + 1, few + used, place);
    few[used - 1] = nullptr;
    return 1;
}
