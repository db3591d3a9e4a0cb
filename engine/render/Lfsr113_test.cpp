#include "render/Lfsr113.h"

#include <gtest/gtest.h>

#include <gsl/gsl_rng.h>

#include <memory>

namespace lfsr113Test
{

// GSL's taus113 is L'Ecuyer's reference generator; its state is the four component words.
struct Taus113State
{
    unsigned long z1, z2, z3, z4;
};

std::unique_ptr<gsl_rng, void (*)(gsl_rng*)> taus113(uint32_t z1, uint32_t z2, uint32_t z3, uint32_t z4)
{
    std::unique_ptr<gsl_rng, void (*)(gsl_rng*)> rng(gsl_rng_alloc(gsl_rng_taus113), gsl_rng_free);
    auto* state = static_cast<Taus113State*>(gsl_rng_state(rng.get()));
    *state = {z1, z2, z3, z4};
    return rng;
}

TEST(Lfsr113, MatchesGslTaus113)
{
    const uint32_t seeds[][4] = {{0xebc1bf14u, 0x757a3e55u, 0xcbc94b6eu, 0xd2d08ba2u},
                                 {2, 8, 16, 128},
                                 {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& seed : seeds)
    {
        Lfsr113 ours(seed[0], seed[1], seed[2], seed[3]);
        auto reference = taus113(seed[0], seed[1], seed[2], seed[3]);
        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ(ours.next(), uint32_t(gsl_rng_get(reference.get()))) << "draw " << i;
    }
}

TEST(Lfsr113Wide, SeedingLeavesThirtyTwoBitWordsThatRunAsTaus113)
{
    const uint64_t seeds[][2] = {{0x00007f3a12345678ull, 1234567}, {42, 42}, {0, 0}, {0xFFFFFFFFFFFFFFFFull, 0}};
    for (const auto& seed : seeds)
    {
        Lfsr113Wide ours(seed[0], seed[1]);
        for (int i = 0; i < 4; ++i)
            ASSERT_LT(ours.word(i), uint64_t(1) << 32);
        auto reference = taus113(uint32_t(ours.word(0)), uint32_t(ours.word(1)), uint32_t(ours.word(2)),
                                 uint32_t(ours.word(3)));
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ(uint32_t(ours.draw()), uint32_t(gsl_rng_get(reference.get()))) << "draw " << i;
    }
}

TEST(Lfsr113Wide, SeedsFromTheXorOfItsInputs)
{
    // (x XOR m) decides the sequence; equal inputs stand for the multiplier itself.
    Lfsr113Wide a(0x1234, 0x00FF), b(0x12CB, 0), c(7, 7), d(0, 1);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(a.draw(), b.draw());
        EXPECT_EQ(c.draw(), d.draw());
    }
    Lfsr113Wide e(1, 2), f(1, 3);
    EXPECT_NE(e.draw(), f.draw());
}

} // namespace lfsr113Test
