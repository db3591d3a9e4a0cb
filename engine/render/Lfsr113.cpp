#include "render/Lfsr113.h"

namespace lfsr113Detail
{

constexpr uint64_t lcgMultiplier = 69069;

// One LFSR113 component on a 64-bit word: q, s, c, k of L'Ecuyer's recurrence.
uint64_t stepWord(uint64_t z, int q, int s, int c, int k)
{
    const uint64_t t = (uint64_t(uint32_t(z << q)) ^ z) >> s;
    const uint64_t cleared = z & ~((uint64_t(1) << c) - 1);
    return uint64_t(uint32_t(cleared << k)) ^ t;
}

// A component word must have bits above its c lowest set, or it stays zero forever.
uint64_t atLeast(uint64_t value, uint64_t minimum)
{
    return value < minimum ? value + minimum : value;
}

} // namespace lfsr113Detail

Lfsr113Wide::Lfsr113Wide(uint64_t x, uint64_t m)
{
    using lfsr113Detail::atLeast;
    using lfsr113Detail::lcgMultiplier;
    const uint64_t s = x == m ? lcgMultiplier : (x ^ m) * lcgMultiplier;
    z[0] = atLeast(s, 2);
    z[1] = atLeast(z[0] * lcgMultiplier, 8);
    z[2] = atLeast(z[1] * lcgMultiplier, 16);
    z[3] = atLeast(z[2] * lcgMultiplier, 128);
    for (int i = 0; i < 10; ++i)
        step();
}

void Lfsr113Wide::step()
{
    using lfsr113Detail::stepWord;
    z[0] = stepWord(z[0], 6, 13, 1, 18);
    z[1] = stepWord(z[1], 2, 27, 3, 2);
    z[2] = stepWord(z[2], 13, 21, 4, 7);
    z[3] = stepWord(z[3], 3, 12, 7, 13);
}

int32_t Lfsr113Wide::draw()
{
    step();
    return int32_t(uint32_t(z[0] ^ z[1] ^ z[2] ^ z[3]));
}
