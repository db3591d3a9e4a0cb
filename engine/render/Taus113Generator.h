#pragma once
// L'Ecuyer's four-component combined Tausworthe generator (LFSR113) on 64-bit words: the
// unmasked right shifts carry bits above bit 31 that the seeding leaves until they have
// shifted out, as the render devices' seeds always have.

#include <cstdint>

struct Taus113Generator
{
    std::uint64_t z[4] = {0, 0, 0, 0};

    // One step; the output is the low 32 bits of the four words combined.
    std::uint32_t next();

    // The seeding of a render device: four 69069 products of x, each raised above its word's
    // minimum, then ten warm-up steps. x 0 counts as 1.
    static Taus113Generator seeded(std::uint64_t x);
};
