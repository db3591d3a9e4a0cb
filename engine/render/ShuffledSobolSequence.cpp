#include "render/ShuffledSobolSequence.h"

#include <utility>

#include "base/Log.h"

namespace shuffledSobolSequenceDetail
{
constexpr size_t rowWords = SobolSequence::dimensions;
} // namespace shuffledSobolSequenceDetail

using shuffledSobolSequenceDetail::rowWords;

ShuffledSobolSequence::ShuffledSobolSequence(bool masked)
{
    sobol.init();
    reset(masked);
}

void ShuffledSobolSequence::reset(bool masked)
{
    sobol.reset();
    remaining = 0;
    for (size_t i = 0; i < permutation.size(); ++i)
        permutation[i] = uint32_t(i);
    dimensionMasks.resize(masked ? rowWords : 0, 0u);
    for (uint32_t& mask : dimensionMasks)
        mask = generator.next();
}

void ShuffledSobolSequence::setInterval(uint32_t n)
{
    if (n == 0)
    {
        reportError("Invalid shuffle interval.");
        return;
    }
    const size_t previous = permutation.size();
    if (n < previous)
    {
        permutation.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            permutation[i] = i;
    }
    else
    {
        for (size_t i = previous; i < n; ++i)
            permutation.push_back(uint32_t(i));
    }
}

const uint32_t* ShuffledSobolSequence::current()
{
    if (remaining == 0)
        refill();
    const size_t rows = buffer.size() / rowWords;
    return buffer.data() + (rows - size_t(remaining)) * rowWords;
}

void ShuffledSobolSequence::advance()
{
    if (remaining != 0)
        --remaining;
    else
        refill();
}

void ShuffledSobolSequence::refill()
{
    const size_t n = permutation.size();
    buffer.resize(n * rowWords);
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t* row = buffer.data() + size_t(permutation[i]) * rowWords;
        const SobolSequence::Point& point = sobol.current();
        for (size_t d = 0; d < rowWords; ++d)
            row[d] = dimensionMasks.empty() ? point[d] : point[d] ^ dimensionMasks[d];
        sobol.next();
    }
    remaining = int32_t(n);
    shufflePermutation();
}

void ShuffledSobolSequence::shufflePermutation()
{
    const uint64_t n = permutation.size();
    for (size_t j = 0; j < n; ++j)
    {
        const size_t k = size_t((n * uint64_t(generator.next())) >> 32);
        std::swap(permutation[j], permutation[k]);
    }
}
