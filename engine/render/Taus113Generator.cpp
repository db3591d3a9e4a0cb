#include "render/Taus113Generator.h"

std::uint32_t Taus113Generator::next()
{
    z[0] = (z[0] >> 13) ^ ((z[0] >> 7) & 0x7FFFFull) ^ ((z[0] << 18) & 0xFFF80000ull);
    z[1] = (z[1] >> 27) ^ ((z[1] >> 25) & 0x1Full) ^ ((z[1] << 2) & 0xFFFFFFE0ull);
    z[2] = (z[2] >> 21) ^ ((z[2] >> 8) & 0x7FFull) ^ ((z[2] << 7) & 0xFFFFF800ull);
    z[3] = (z[3] >> 12) ^ ((z[3] >> 9) & 0xFFFFFull) ^ ((z[3] << 13) & 0xFFF00000ull);
    return static_cast<std::uint32_t>(z[0] ^ z[1] ^ z[2] ^ z[3]);
}

Taus113Generator Taus113Generator::seeded(std::uint64_t x)
{
    constexpr std::uint64_t multiplier = 69069;
    constexpr std::uint64_t minimum[4] = {2, 8, 16, 128};
    Taus113Generator generator;
    std::uint64_t previous = x == 0 ? 1 : x;
    for (int i = 0; i < 4; ++i)
    {
        std::uint64_t word = previous * multiplier;
        if (word < minimum[i])
            word += minimum[i];
        generator.z[i] = word;
        previous = word;
    }
    for (int step = 0; step < 10; ++step)
        generator.next();
    return generator;
}
