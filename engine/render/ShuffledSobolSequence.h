#pragma once
// The render target's source of sample points: the Sobol sequence cut into batches of the
// shuffle interval (one point per render thread), each batch handed out in a random order, with
// an optional random XOR mask per dimension.

#include <cstdint>
#include <vector>

#include "render/Lfsr113.h"
#include "render/SobolSequence.h"

class ShuffledSobolSequence
{
public:
    explicit ShuffledSobolSequence(bool masked);

    // Starts the sequence over; with masks, every dimension gets a fresh mask.
    void reset(bool masked);
    // Takes effect at the next refill; 0 is refused with an error line.
    void setInterval(uint32_t n);
    uint32_t interval() const { return uint32_t(permutation.size()); }

    // The 100 words of the point to hand out now.
    const uint32_t* current();
    void advance();

    const std::vector<uint32_t>& masks() const { return dimensionMasks; }

private:
    Lfsr113 generator{0xebc1bf14u, 0x757a3e55u, 0xcbc94b6eu, 0xd2d08ba2u};
    SobolSequence sobol;
    std::vector<uint32_t> buffer;
    int32_t remaining = 0;
    std::vector<uint32_t> permutation{0};
    std::vector<uint32_t> dimensionMasks;

    void refill();
    void shufflePermutation();
};
