#pragma once
// The random numbers of one path: dimension d of the batch's sample point, rotated per pixel
// so that neighbouring pixels do not share a pattern (a Cranley-Patterson shift drawn from the
// pixel and the dimension). The point is the host's sample block when the batch has one, else a
// Kronecker lattice over the pass index, which keeps
// successive passes of a pixel evenly spread. Dimensions past the block come from a hash.
// Kernels that choose every dimension themselves (the PMC chains) give a source instead.
//
// With a sample block, nothing a path draws depends on the device's seed: the per-pixel shifts
// come from the pixel alone and the hashed tail from the block's point. The host varies the
// noise between renders by masking the block; a render with static noise gets unmasked blocks
// and so the very same pattern in every render.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cuda/standin/kernels/PathTraceBatch.h"

namespace cudaStandIn {

// A path's numbers from elsewhere: each call gives the next dimension, in [0, 1).
class PrimarySampleSource
{
public:
    virtual float next() = 0;

protected:
    ~PrimarySampleSource() = default;
};

class PathSamples
{
public:
    // Every dimension from the source, which must outlive the samples.
    PathSamples(const PathTraceBatch& batch, PrimarySampleSource& source)
        : batch(batch), pixelKey(0), pass(0), tail(batch.screen.seed, 0, 0, 0), tailSeeded(true), source(&source)
    {
    }

    // The hashed tail is seeded when a path first reaches it: few paths go that deep.
    PathSamples(const PathTraceBatch& batch, std::uint32_t x, std::uint32_t y)
        : batch(batch), pixelKey(traceKernels::SampleRandom::mix(x * 0x8DA6B343u ^ y * 0xD8163841u ^ noiseKey(batch))),
          pass(std::uint32_t(std::max(0.0f, batch.screen.sampleIndex))), x(x), y(y), tail(0, 0, 0, 0)
    {
    }

    // The next dimension of the path, in [0, 1).
    float next()
    {
        if (source != nullptr)
            return source->next();
        const std::uint32_t d = dimension++;
        if (d >= kernelParams::sampleBlockWords)
            return tailNext();
        const std::uint32_t shiftWord = shiftWordOf(d);
        if (batch.hasSampleBlock)
            return ofWord(batch.sampleBlock[d] + shiftWord);
        double value = double(pass) * latticeStep(d) + double(shiftWord) / 4294967296.0;
        value -= std::floor(value);
        return float(std::min(value, 0.99999994));
    }

    // The next count dimensions in order, as that many calls of next() give them; a run inside
    // the sample block is read with the checks made once.
    void take(float* numbers, std::uint32_t count)
    {
        if (source == nullptr && batch.hasSampleBlock &&
            count <= blockLeft())
        {
            if (count <= 4 && blockLeft() >= 4)
            {
                takeInLanes(numbers, count);
                return;
            }
            for (std::uint32_t i = 0; i < count; ++i, ++dimension)
                numbers[i] = ofWord(batch.sampleBlock[dimension] + shiftWordOf(dimension));
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i)
            numbers[i] = next();
    }

    // Passes over the next count dimensions as next() would, without working out the numbers a
    // path has no use for: a source still gives each one, and the hashed tail still draws them,
    // so every later dimension is what it would have been.
    void skip(std::uint32_t count)
    {
        if (source == nullptr && count <= blockLeft())
        {
            dimension += count;
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i)
            if (source != nullptr || dimension >= kernelParams::sampleBlockWords)
                next();
            else
                ++dimension;
    }


    // The first `count` dimensions of four paths that have drawn nothing yet, each the numbers its
    // next() gives in turn (numbers[d][i] path i's dimension d), their shift words hashed in SSE
    // lanes. False, with nothing drawn, where a path has a source, the batch no sample block, or
    // the dimensions run past the block: the caller draws them one path at a time.
    static bool takeTogether(PathSamples paths[4], std::uint32_t count, float numbers[][4])
    {
        const PathTraceBatch& batch = paths[0].batch;
        if (!batch.hasSampleBlock || count > std::uint32_t(kernelParams::sampleBlockWords))
            return false;
        for (int i = 0; i < 4; ++i)
            if (paths[i].source != nullptr || paths[i].dimension != 0 || &paths[i].batch != &batch)
                return false;
        const __m128i keys = _mm_set_epi32(int(paths[3].pixelKey), int(paths[2].pixelKey), int(paths[1].pixelKey),
                                           int(paths[0].pixelKey));
        for (std::uint32_t d = 0; d < count; ++d)
        {
            const __m128i shift = mixLanes(_mm_add_epi32(keys, _mm_set1_epi32(int(d * 0x9E3779B9u))));
            const __m128i word = _mm_add_epi32(_mm_set1_epi32(int(batch.sampleBlock[d])), shift);
            _mm_storeu_ps(numbers[d], fractionsOf(word));
        }
        for (int i = 0; i < 4; ++i)
            paths[i].dimension = count;
        return true;
    }

    // A block word plus a pixel's shift word as a fraction in [0, 1): the 32-bit sum wraps as the
    // shifted point does around 1, and one rounding to float gives what the sum of the two
    // fractions modulo 1 gives in doubles, without their floor.
    static float ofWord(std::uint32_t word) { return std::min(float(word) * 0x1p-32f, 0x1.fffffep-1f); }

private:
    // The next count (up to four) dimensions inside the block, their shift words hashed in SSE
    // lanes: the bits the steps of take() give one at a time.
    void takeInLanes(float* numbers, std::uint32_t count)
    {
        const __m128i steps = _mm_setr_epi32(0, int(0x9E3779B9u), int(2u * 0x9E3779B9u), int(3u * 0x9E3779B9u));
        const __m128i keys = _mm_add_epi32(_mm_set1_epi32(int(pixelKey + dimension * 0x9E3779B9u)), steps);
        const __m128i blockWords = _mm_loadu_si128(reinterpret_cast<const __m128i*>(batch.sampleBlock + dimension));
        alignas(16) float values[4];
        _mm_store_ps(values, fractionsOf(_mm_add_epi32(blockWords, mixLanes(keys))));
        for (std::uint32_t i = 0; i < count; ++i)
            numbers[i] = values[i];
        dimension += count;
    }

    // Dimensions left in the sample block (or the lattice that stands in for it).
    std::uint32_t blockLeft() const
    {
        constexpr std::uint32_t words = std::uint32_t(kernelParams::sampleBlockWords);
        return dimension < words ? words - dimension : 0;
    }
    std::uint32_t shiftWordOf(std::uint32_t d) const { return traceKernels::SampleRandom::mix(pixelKey + d * 0x9E3779B9u); }

    // ofWord in four lanes. float(word) of an unsigned word: both halves convert exactly, and
    // their sum rounds once.
    static __m128 fractionsOf(__m128i word)
    {
        const __m128 high = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(word, 16)), _mm_set1_ps(65536.0f));
        const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(word, _mm_set1_epi32(0xFFFF)));
        const __m128 value = _mm_mul_ps(_mm_add_ps(high, low), _mm_set1_ps(0x1p-32f));
        return _mm_min_ps(value, _mm_set1_ps(0x1.fffffep-1f));
    }

    // SampleRandom::mix in four lanes; SSE2 multiplies 32-bit lanes two at a time.
    static __m128i mixLanes(__m128i v)
    {
        const auto times = [](__m128i a, std::uint32_t factor) {
            const __m128i f = _mm_set1_epi32(int(factor));
            const __m128i even = _mm_mul_epu32(a, f), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), f);
            return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                      _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        };
        v = _mm_xor_si128(v, _mm_srli_epi32(v, 16));
        v = times(v, 0x7FEB352Du);
        v = _mm_xor_si128(v, _mm_srli_epi32(v, 15));
        v = times(v, 0x846CA68Bu);
        return _mm_xor_si128(v, _mm_srli_epi32(v, 16));
    }

    float tailNext()
    {
        if (!tailSeeded)
        {
            tail = traceKernels::SampleRandom(tailKey(batch), x, y, pass);
            tailSeeded = true;
        }
        return tail.next();
    }

    // What varies the per-pixel pattern between renders: the device's seed without a sample
    // block; with one, the block's masks do that.
    static std::uint32_t noiseKey(const PathTraceBatch& batch) { return batch.hasSampleBlock ? 0u : batch.screen.seed; }
    // The tail's seed: the batch's point itself, which differs from pass to pass.
    static std::uint32_t tailKey(const PathTraceBatch& batch)
    {
        if (!batch.hasSampleBlock)
            return batch.screen.seed;
        using traceKernels::SampleRandom;
        return SampleRandom::mix(batch.sampleBlock[0] ^ SampleRandom::mix(batch.sampleBlock[1] + 0x9E3779B9u));
    }

    // A Kronecker sequence: the fractional parts of the square roots of distinct primes are
    // independent over the rationals, so the lattice is evenly spread in every projection.
    static double latticeStep(std::uint32_t d)
    {
        static const struct Steps
        {
            double value[kernelParams::sampleBlockWords];
            Steps()
            {
                std::uint32_t found = 0;
                for (std::uint32_t candidate = 2; found < kernelParams::sampleBlockWords; ++candidate)
                {
                    bool prime = true;
                    for (std::uint32_t divisor = 2; divisor * divisor <= candidate && prime; ++divisor)
                        prime = candidate % divisor != 0;
                    if (prime)
                    {
                        const double root = std::sqrt(double(candidate));
                        value[found++] = root - std::floor(root);
                    }
                }
            }
        } steps;
        return steps.value[d];
    }

    const PathTraceBatch& batch;
    std::uint32_t pixelKey;
    std::uint32_t pass;
    std::uint32_t dimension = 0;
    std::uint32_t x = 0, y = 0;
    traceKernels::SampleRandom tail;
    bool tailSeeded = false;
    PrimarySampleSource* source = nullptr;
};

} // namespace cudaStandIn
