#pragma once
// L'Ecuyer's combined Tausworthe generator LFSR113 on 32-bit words: the random source of the
// sample shuffling. Its state persists across everything but construction.

#include <cstdint>

class Lfsr113
{
public:
    Lfsr113(uint32_t z1, uint32_t z2, uint32_t z3, uint32_t z4) : z{z1, z2, z3, z4} {}

    uint32_t next()
    {
        z[0] = ((z[0] & 0xFFFFFFFEu) << 18) ^ (((z[0] << 6) ^ z[0]) >> 13);
        z[1] = ((z[1] & 0xFFFFFFF8u) << 2) ^ (((z[1] << 2) ^ z[1]) >> 27);
        z[2] = ((z[2] & 0xFFFFFFF0u) << 7) ^ (((z[2] << 13) ^ z[2]) >> 21);
        z[3] = ((z[3] & 0xFFFFFF80u) << 13) ^ (((z[3] << 3) ^ z[3]) >> 12);
        return z[0] ^ z[1] ^ z[2] ^ z[3];
    }

private:
    uint32_t z[4];
};

// The same generator with its words held in 64-bit fields, seeded from a 64-bit value: the
// imager's source of per-restart random values. The warm-up shifts every seed bit above bit 31
// out, after which it runs exactly as Lfsr113.
class Lfsr113Wide
{
public:
    // Seeds from x and m (s = (x XOR m) * 69069, or 69069 when they are equal) and runs ten steps.
    Lfsr113Wide(uint64_t x, uint64_t m);

    void step();
    // One step; the low 32 bits of the combined words.
    int32_t draw();
    uint64_t word(int index) const { return z[index]; }

private:
    uint64_t z[4];
};
