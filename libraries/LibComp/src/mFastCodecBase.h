#pragma once
// What the LibComp writer and reader share: the parameters and the sizes derived from them, the
// window ring, every adaptive model, the repeat distances and kind history, and the image filter.
// Both sides keep all of it in step symbol by symbol, so the stream itself carries no parameters.
#include "LibComp/src/mRangeCoder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace LibComp {

constexpr uint32_t FAST_CODEC_LOOKAHEAD = 16384;
constexpr int kFastCodecMaxMatch = 4117;
constexpr uint32_t kFastCodecMaxBufferLength = 943718400;
// Largest window budget either side accepts: a package names the budget, and a damaged one must
// not make the reader reserve more than this.
constexpr int32_t kFastCodecMaxWindowBudget = 1 << 30;
constexpr int32_t kFastCodecMinRolzBudget = 2048;
constexpr uint32_t kFastCodecRebasePosition = 1u << 30;
// Raw bytes per compressed byte that no writer's stream exceeds: a symbol yields at most 4117
// bytes and its kind, length and source decisions cost at least a third of a bit even at the
// cells' most confident values. Long runs of one byte come closest (about 70,000 : 1). A length
// claimed beyond this for a payload is damage.
constexpr uint64_t kFastCodecMaxExpansion = uint64_t(1) << 17;

struct mFastCodecOffsetBucket
{
    int bits;
    uint32_t base;
};

struct mFastCodecLengthModel
{
    mCell choice = 1024;
    mCell choice2 = 1024;
    std::array<std::array<mCell, 4>, 2> low;
    std::array<std::array<mCell, 16>, 2> mid;
    std::array<mCell, 4096> high;
    mFastCodecLengthModel();
};

struct mFastCodecFreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using mFastCodecBuffer = std::unique_ptr<T[], mFastCodecFreeDeleter>;

// Zero-filled and left to the system to map lazily: a large window costs only what is touched.
template <typename T>
mFastCodecBuffer<T> allocateZeroed(size_t count)
{
    auto* p = static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
    if (!p)
        throw std::bad_alloc();
    return mFastCodecBuffer<T>(p);
}

template <typename T>
mFastCodecBuffer<T> allocate(size_t count)
{
    auto* p = static_cast<T*>(std::malloc((count == 0 ? 1 : count) * sizeof(T)));
    if (!p)
        throw std::bad_alloc();
    return mFastCodecBuffer<T>(p);
}

// Bit trees, most significant bit first, over cells 1 .. 2^bits - 1 of a block.
inline int decodeBitTree(mRangeDecoder& decoder, mCell* cells, int bits, int shift)
{
    int node = 1;
    for (int i = 0; i < bits; ++i)
        node = node * 2 + decoder.decodeBit(cells[node], shift);
    return node - (1 << bits);
}

inline void encodeBitTree(mRangeEncoder& encoder, mCell* cells, int bits, int value, int shift)
{
    int node = 1;
    for (int i = bits - 1; i >= 0; --i) {
        const int bit = (value >> i) & 1;
        encoder.encodeBit(cells[node], shift, bit);
        node = node * 2 + bit;
    }
}

class mFastCodecBase
{
public:
    enum Kind { kLiteral = 0, kRep0Literal = 1, kRepMatch = 2, kMatch = 3, kPredictedLiteral = 4, kFilterSwitch = 5 };

    // A ROLZ stream needs a budget of at least 2048 bytes; no budget is negative or beyond the
    // documented maximum.
    static bool validParameters(int32_t windowBudget, bool rolz);

    // The parameters must be valid; allocation failure throws std::bad_alloc. reach is the number
    // of bytes the stream will ever hold when known: a ring that never wraps needs no more, so a
    // short stream costs no more memory than its bytes whatever budget it names.
    // literalContextsZeroed false leaves the order-1 literal cells unset for the caller to zero
    // one context at a time before its first use.
    mFastCodecBase(int32_t windowBudget, bool rolz, bool pwcm, uint64_t reach = UINT64_MAX,
                   bool literalContextsZeroed = true);
    virtual ~mFastCodecBase();
    mFastCodecBase(const mFastCodecBase&) = delete;
    mFastCodecBase& operator=(const mFastCodecBase&) = delete;

    uint32_t bufferLength() const { return mBufferLength; }
    int32_t tableSize() const { return mTableSize; }
    int maxOffsetBucket() const { return mMaxOffsetBucket; }
    int offsetBucketBits() const { return mOffsetBucketBits; }
    const std::vector<mFastCodecOffsetBucket>& offsetBuckets() const { return mOffsetBuckets; }

    // Test hook: positions are rebased once they pass this value instead of 2^30, so that the
    // rebase can be exercised on short streams. Writer and reader must use the same value.
    void setRebasePosition(uint32_t position) { mRebasePosition = position; }

protected:
    // Contexts read from the ring just before a ring index, wrapping at the ring's start.
    int order2Context(uint32_t ringIndex) const;
    int rolzContext(uint32_t ringIndex) const;
    uint8_t ringByteBefore(uint32_t ringIndex, uint32_t distance) const
    {
        if (ringIndex >= distance)
            return mRing[ringIndex - distance];
        // Before the stream's start when the ring is shorter than its length: those bytes are 0.
        const uint32_t wrapped = ringIndex + mBufferLength - distance;
        return wrapped < mRingLength ? mRing[wrapped] : 0;
    }

    // Image filter, by absolute position (counted from the stream's first byte, never rebased).
    bool filterOn() const { return mFilter.stride >= 1; }
    int predict(int64_t position);
    void updateFilter(int64_t position, int finalPrediction);
    int energyContext() const { return mFilter.energyContext; }
    void setFilter(int stride, int pixelStep);
    static int residualClass(int magnitude);
    static const std::array<int, 16>& residualExtraBits();
    static const std::array<int, 16>& residualBase();

    // Parameters and derived sizes.
    const int32_t mWindowBudget;
    const bool mRolz;
    const bool mPwcm;
    int32_t mTableSize = 0;
    uint32_t mBufferLength = 0;
    uint32_t mRingLength = 0; // bytes allocated for the ring: mBufferLength, or less for a short stream
    std::vector<mFastCodecOffsetBucket> mOffsetBuckets;
    int mMaxOffsetBucket = 1;
    int mOffsetBucketBits = 1;
    uint32_t mRebasePosition = kFastCodecRebasePosition;
    int64_t mRebasedBy = 0; // sum of every rebase so far: frame position + mRebasedBy = absolute

    mFastCodecBuffer<uint8_t> mRing;

    // Models (shifts in the coding code beside their use).
    std::array<mCell, 256> mKindModel;
    mFastCodecLengthModel mMatchLengthModel;
    mFastCodecLengthModel mRepLengthModel;
    std::array<mCell, 4 * 256> mOffsetBucketModel;
    std::array<mCell, 16> mShortOffsetModel;
    std::array<std::vector<mCell>, 7> mBucketBitModels; // buckets 1 to 6
    std::array<mCell, 4 * 8> mRepIndexModel;
    // Order-1 cells are 0 until first used.
    mFastCodecBuffer<mCell> mLiteralOrder1;
    std::array<mCell, 256> mLiteralOrder0;
    mFastCodecBuffer<mCell> mMatchedLiteralOrder1;
    std::array<mCell, 512> mMatchedLiteralOrder0;
    std::array<mCell, 8 * 16> mResidualModel;
    mCell mResidualSignModel = 1024;

    std::array<uint32_t, 8> mRep{};
    int mHistory = 0;

private:
    // Its tables are made when the filter first switches on: most streams never use it.
    struct FilterState
    {
        int stride = 0;
        int pixelStep = 0;
        int prediction[3] = {128, 128, 128};
        int textureContext = 0;
        int energyContext = 0;
        std::vector<uint16_t> errors[3];
        std::vector<int32_t> biasSum;
        std::vector<int32_t> biasCount;
    };
    void buildOffsetBuckets();
    int filterByte(int64_t position) const;
    int predictGap(int64_t position);
    int deltaPrediction(int64_t position, int64_t back);
    int errorSum(const std::vector<uint16_t>& table, int64_t position) const;
    int predictBlend2(int64_t position);
    int predictBlend3(int64_t position);

    FilterState mFilter;
};

} // namespace LibComp
