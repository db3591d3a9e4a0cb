#pragma once
// Marsaglia's complementary-multiply-with-carry generator with a lag of 4096, seeded with the
// Mersenne Twister's initialisation formulas stretched to 4096 words, and one Park-Miller step.

#include <cstddef>
#include <cstdint>

struct mCmwc4096
{
    static constexpr uint32_t kLag = 4096;
    static constexpr uint32_t kInitialCarry = 362437;

    uint32_t Q[kLag];
    uint32_t c;
    uint32_t i;

    void seed(uint32_t s);
    // Fills Q as seed does and leaves the carry and index as they are.
    void fill(uint32_t s);
    void seedByArray(const uint32_t* key, size_t n);
    void seedFromEntropy(const void* bytes, size_t byteCount);
    uint32_t next();

private:
    void initialiseByArray(const uint32_t* key, size_t n);
};

int32_t mParkMillerNext(int32_t x);

// A process-wide generator seeded with seed(0) on first use, for callers that want a repeatable
// sequence. It has no lock: one thread at a time draws from it.
mCmwc4096& mFixedSeedGenerator();
