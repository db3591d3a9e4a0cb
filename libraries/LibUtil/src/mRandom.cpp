/*
 * Produces repeatable or entropy-seeded 32-bit pseudo-random numbers from a ring of 4096 words, a
 * carry and an index. The seeding calls spread a number, an array or system entropy over the ring;
 * each draw then steps the index, replaces that word and returns it. The ring must be seeded
 * before the first draw, since drawing only transforms what is already there.
 */
#include "LibUtil/src/mRandom.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "LibUtil/src/mTime.h"

void mCmwc4096::fill(uint32_t s)
{
    Q[0] = s;
    for (uint32_t k = 1; k < kLag; ++k)
        Q[k] = 1812433253u * (Q[k - 1] ^ (Q[k - 1] >> 30)) + k;
}

void mCmwc4096::seed(uint32_t s)
{
    c = kInitialCarry;
    i = 0;
    fill(s);
}

void mCmwc4096::initialiseByArray(const uint32_t* key, size_t n)
{
    fill(19650218u);
    uint32_t m = 1;
    size_t j = 0;
    // Key words past the first 4096 are not read. The second pass starts where this one stops and
    // makes 4095 steps, so it reaches each index from 1 to 4095 once.
    const size_t steps = n < kLag ? n : kLag;
    for (size_t k = 0; k < steps; ++k)
    {
        Q[m] = (Q[m] ^ ((Q[m - 1] ^ (Q[m - 1] >> 30)) * 1664525u)) + key[j] + uint32_t(j);
        if (++m >= kLag)
        {
            Q[0] = Q[kLag - 1];
            m = 1;
        }
        if (++j >= n)
            j = 0;
    }
    for (uint32_t k = 0; k < kLag - 1; ++k)
    {
        Q[m] = (Q[m] ^ ((Q[m - 1] ^ (Q[m - 1] >> 30)) * 1566083941u)) - m;
        if (++m >= kLag)
        {
            Q[0] = Q[kLag - 1];
            m = 1;
        }
    }
}

void mCmwc4096::seedByArray(const uint32_t* key, size_t n)
{
    c = kInitialCarry;
    i = 0;
    initialiseByArray(key, n);
}

void mCmwc4096::seedFromEntropy(const void* bytes, size_t byteCount)
{
    // A null pointer counts as an empty key, whatever byteCount says.
    std::vector<unsigned char> keyBytes(static_cast<const unsigned char*>(bytes),
                                        static_cast<const unsigned char*>(bytes) + (bytes ? byteCount : 0));
    uint32_t deviceWords[16] = {};
    const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (device >= 0)
    {
        const ssize_t got = read(device, deviceWords, sizeof deviceWords);
        if (got > 0)
            keyBytes.insert(keyBytes.end(), reinterpret_cast<unsigned char*>(deviceWords),
                            reinterpret_cast<unsigned char*>(deviceWords) + (got / 4) * 4);
        close(device);
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    const uint32_t timeWords[3] = {uint32_t(now.tv_sec), uint32_t(now.tv_usec), mMillisecondClock()};
    keyBytes.insert(keyBytes.end(), reinterpret_cast<const unsigned char*>(timeWords),
                    reinterpret_cast<const unsigned char*>(timeWords) + sizeof timeWords);
    // Up to three trailing bytes are dropped: 5 caller, 64 device and 12 time bytes make 81, hence
    // 20 words.
    std::vector<uint32_t> key(keyBytes.size() / 4);
    std::memcpy(key.data(), keyBytes.data(), key.size() * 4);
    initialiseByArray(key.data(), key.size());
}

uint32_t mCmwc4096::next()
{
    constexpr uint64_t a = 18782;
    constexpr uint32_t r = 0xFFFFFFFEu;
    i = (i + 1) & (kLag - 1);
    const uint64_t t = a * Q[i] + c;
    c = uint32_t(t >> 32);
    uint32_t x = uint32_t(t) + c;
    // A sum that wrapped past 32 bits shows as x < c; one is then added to both word and carry.
    if (x < c)
    {
        ++x;
        ++c;
    }
    Q[i] = r - x;
    return Q[i];
}

int32_t mParkMillerNext(int32_t x)
{
    x ^= 123459876;
    // Because 2147483647 = 16807 * 127773 + 2836, the split keeps both products within 32 bits.
    x = 16807 * (x % 127773) - 2836 * (x / 127773);
    if (x < 0)
        x += 2147483647;
    return x ^ 123459876;
}

mCmwc4096& mFixedSeedGenerator()
{
    static const std::unique_ptr<mCmwc4096> generator = [] {
        auto created = std::make_unique<mCmwc4096>();
        created->seed(0);
        return created;
    }();
    return *generator;
}
