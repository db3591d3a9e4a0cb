#include "nodes/DestinationPins.h"

#include <algorithm>
#include <iterator>
#include <utility>

DestinationPins::DestinationPins(const DestinationPins& other)
{
    *this = other;
}

DestinationPins& DestinationPins::operator=(const DestinationPins& other)
{
    if (this == &other)
        return *this;
    clear();
    if (other.isChunked())
    {
        many = new Chunks(*other.many);
        fewCount = inChunks;
        return *this;
    }
    std::copy(other.few, other.few + other.fewCount, few);
    fewCount = other.fewCount;
    return *this;
}

DestinationPins::~DestinationPins()
{
    clear();
}

void DestinationPins::clear()
{
    if (isChunked())
        delete many;
    fewCount = 0;
}

std::vector<DestinationPins::Chunk>::iterator DestinationPins::chunkFor(NodePin* pin) const
{
    std::vector<Chunk>& chunks = many->chunks;
    const PinOrder before;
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
        return place != chunk.end() && !before(pin, *place) ? 1 : 0;
    }
    for (uint32_t i = 0; i < fewCount; ++i)
        if (!before(few[i], pin) && !before(pin, few[i]))
            return 1;
    return 0;
}

bool DestinationPins::insert(NodePin* pin)
{
    const PinOrder before;
    if (isChunked())
    {
        std::vector<Chunk>& chunks = many->chunks;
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
                ++many->total;
                return true;
            }
            // Split in halves; the pin goes to the half its place lies in.
            const size_t offset = size_t(place - chunk->begin());
            const size_t at = size_t(chunk - chunks.begin());
            Chunk upper(chunk->begin() + chunkMost / 2, chunk->end());
            chunks.insert(chunks.begin() + at + 1, std::move(upper));
            chunk = chunks.begin() + at;
            chunk->resize(chunkMost / 2);
            if (offset > chunkMost / 2)
            {
                ++chunk;
                place = chunk->begin() + (offset - chunkMost / 2);
            }
            else
                place = chunk->begin() + offset;
        }
        chunk->insert(place, pin);
        ++many->total;
        return true;
    }
    NodePin** place = std::lower_bound(few, few + fewCount, pin, before);
    if (place != few + fewCount && !before(pin, *place))
        return false;
    if (fewCount < fewMost)
    {
        std::copy_backward(place, few + fewCount, few + fewCount + 1);
        *place = pin;
        ++fewCount;
        return true;
    }
    // A third pin: the chunks take over (made before the places are given up, should it throw).
    Chunk first(few, few + fewCount);
    first.insert(first.begin() + (place - few), pin);
    auto* chunks = new Chunks;
    chunks->chunks.push_back(std::move(first));
    chunks->total = fewMost + 1;
    many = chunks;
    fewCount = inChunks;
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
        if (chunk->empty())
            many->chunks.erase(chunk);
        if (--many->total <= fewMost)
        {
            // Back to the set's own places, which take no memory of their own.
            Chunks* pins = many;
            NodePin* left[fewMost];
            NodePin** end = left;
            for (const Chunk& held : pins->chunks)
                end = std::copy(held.begin(), held.end(), end);
            fewCount = uint32_t(end - left);
            std::copy(left, end, few);
            delete pins;
        }
        return 1;
    }
    NodePin** place = std::lower_bound(few, few + fewCount, pin, before);
    if (place == few + fewCount || before(pin, *place))
        return 0;
    std::copy(place + 1, few + fewCount, place);
    --fewCount;
    return 1;
}
