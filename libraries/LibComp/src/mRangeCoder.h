#pragma once
// The binary range coder under every decision of the codec: 32-bit low/high state, carry-less
// renormalisation a byte at a time, bytes moved to and from the channel 16 KiB at a time.
#include "LibComp/src/mCodecStream.h"

#include <array>
#include <cstdint>
#include <memory>

namespace LibComp {

using mCell = uint16_t; // probability of a 0 bit, scaled to 2048

constexpr int kRangeBufferSize = 16384;

class mRangeEncoder
{
public:
    explicit mRangeEncoder(mCodecSink& target) : mTarget(target) {}

    void encodeBit(mCell& cell, int shift, int bit)
    {
        const uint32_t split = mLow + ((mHigh - mLow) >> 11) * cell;
        if (bit) {
            mLow = split + 1;
            cell = static_cast<mCell>(cell - (cell >> shift));
        } else {
            mHigh = split;
            cell = static_cast<mCell>(cell + ((2048 - cell) >> shift));
        }
        normalise();
    }
    void encodeDirectBit(int bit) { encodeWithSplit(mLow + ((mHigh - mLow) >> 1), bit); }
    void encodeRareBit(int bit) { encodeWithSplit(mLow + ((mHigh - mLow) >> 11), bit); }
    // p1: probability of a 1 in 12 bits (1..4095).
    void encodeBit12(int p1, int bit) { encodeWithSplit(mLow + ((mHigh - mLow) >> 12) * static_cast<uint32_t>(4096 - p1), bit); }

    // Emits the four bytes of low and hands every buffered byte to the target.
    void flush();

private:
    void encodeWithSplit(uint32_t split, int bit)
    {
        if (bit)
            mLow = split + 1;
        else
            mHigh = split;
        normalise();
    }
    void normalise()
    {
        while ((mLow ^ mHigh) < (1u << 24)) {
            putByte(static_cast<uint8_t>(mHigh >> 24));
            mLow <<= 8;
            mHigh = (mHigh << 8) | 255;
        }
    }
    void putByte(uint8_t byte)
    {
        mBuffer[mCount++] = byte;
        if (mCount == kRangeBufferSize)
            drain();
    }
    void drain();

    mCodecSink& mTarget;
    std::array<uint8_t, kRangeBufferSize> mBuffer{};
    uint32_t mCount = 0;
    uint32_t mLow = 0;
    uint32_t mHigh = 0xFFFFFFFFu;
};

class mRangeDecoder
{
public:
    // More bytes than the decisions of one codec symbol can consume: at most 56 of them (kind 4,
    // length 14, bucket 8, 30 distance bits), each shifting in at most four bytes. Hot loops make
    // sure once per symbol that this many are buffered and then read without a check per byte;
    // past the data's end the buffer holds zeros.
    static constexpr int kSymbolReserve = 256;

    // The coder's registers. A decoding loop copies them into a local, decodes through it, and
    // hands them back, so that they live in registers rather than in memory that every byte
    // written to the window may alias; every step is inlined, since a call would take the local's
    // address and keep it in memory through the whole loop. They hold low, the range high - low
    // and the code less low: the code never leaves [low, high] whatever the input, so the split's
    // comparison needs neither high nor the addition of low.
    class Cursor
    {
    public:
        [[gnu::always_inline]] int decodeBit(mCell& cell, int shift)
        {
            const uint32_t bound = (mRange >> 11) * cell;
            int bit;
            if (mCode <= bound) {
                mRange = bound;
                cell = static_cast<mCell>(cell + ((2048 - cell) >> shift));
                bit = 0;
            } else {
                takeOne(bound);
                cell = static_cast<mCell>(cell - (cell >> shift));
                bit = 1;
            }
            normalise();
            return bit;
        }
        // The same decision for bits no predictor guesses well (literals of dense data): masks
        // instead of a branch that would be mispredicted half the time. The cell is a value
        // here, updated in place; ones is set to all ones for a 1 and to zero for a 0. Both
        // updates are one step towards a target with a flooring shift: for a 1, moving towards
        // 2^shift - 1 takes off exactly cell >> shift.
        [[gnu::always_inline]] int decodeUnpredictableBit(uint32_t& cell, int shift, uint32_t& ones)
        {
            const uint32_t bound = (mRange >> 11) * cell;
            ones = takeBySelect(bound);
            return updateUnpredictableCell(cell, shift, ones);
        }
        // The same, and pick is replaced by pickIfOne for a 1 (the next cell of a bit tree), picked
        // by the decision's own comparison.
        [[gnu::always_inline]] int decodeUnpredictableBit(uint32_t& cell, int shift, uint32_t& ones, uint32_t& pick,
                                                          uint32_t pickIfOne)
        {
            const uint32_t bound = (mRange >> 11) * cell;
            ones = takeBySelect(bound, &pick, pickIfOne);
            return updateUnpredictableCell(cell, shift, ones);
        }
        [[gnu::always_inline]] int decodeDirectBit() { return decideWithBound(mRange >> 1); }
        // count direct bits (at most 32), the first the least significant. A 1 leaves range -
        // range / 2 - 1, which is (range - 1) / 2.
        [[gnu::always_inline]] uint32_t decodeDirectBits(int count)
        {
#if defined(__GNUC__) && defined(__x86_64__)
            // Both outcomes of a bit are worked out before the comparison and one is picked by
            // conditional moves, so that one bit waits for the one before only through a shift, a
            // comparison and a move, about half the chain of computing each outcome from the bit.
            // Between shifts of the coded bytes low and the code less low move by the same steps
            // in opposite directions: their sum stands in for low. The bits enter the top of a
            // register through the carry, the first ending up lowest.
            if (count <= 0)
                return 0;
            uint32_t sum = mLow + mCode;
            uint64_t bits = 0;
            for (int i = 0; i < count; ++i) {
                const uint32_t bound = mRange >> 1;
                const uint32_t rangeAfterOne = (mRange - 1) >> 1;
                const uint32_t codeAfterOne = mCode - bound - 1;
                mRange = bound;
                asm("cmpl %[code], %[bound]\n\t"
                    "cmovbl %[rangeAfterOne], %[range]\n\t"
                    "cmovbl %[codeAfterOne], %[code]\n\t"
                    "rcrq $1, %[bits]"
                    : [range] "+r"(mRange), [code] "+r"(mCode), [bits] "+r"(bits)
                    : [bound] "r"(bound), [rangeAfterOne] "r"(rangeAfterOne), [codeAfterOne] "r"(codeAfterOne)
                    : "cc");
                for (;;) {
                    const uint32_t low = sum - mCode;
                    if ((low ^ (low + mRange)) >= (1u << 24))
                        break;
                    const uint32_t byte = *mNext++;
                    mRange = (mRange << 8) | 255;
                    mCode = (mCode << 8) | byte;
                    sum = (sum << 8) | byte;
                }
            }
            mLow = sum - mCode;
            return static_cast<uint32_t>(bits >> (64 - count));
#else
            uint32_t value = 0;
            for (int i = 0; i < count; ++i) {
                const uint32_t bound = mRange >> 1;
                const uint32_t bit = mCode > bound;
                const uint32_t step = (bound + 1) & (0u - bit);
                mLow += step;
                mCode -= step;
                mRange = (mRange - bit) >> 1;
                normalise();
                value |= bit << i;
            }
            return value;
#endif
        }
        [[gnu::always_inline]] int decodeRareBit() { return decideWithBound(mRange >> 11); }
        [[gnu::always_inline]] int decodeBit12(int p1)
        {
            return decideWithBound((mRange >> 12) * static_cast<uint32_t>(4096 - p1));
        }

    private:
        friend class mRangeDecoder;
        // A 1 moves low past the split (low + bound).
        [[gnu::always_inline]] void takeOne(uint32_t bound)
        {
            mLow += bound + 1;
            mRange -= bound + 1;
            mCode -= bound + 1;
        }
        [[gnu::always_inline]] static int updateUnpredictableCell(uint32_t& cell, int shift, uint32_t ones)
        {
            const int32_t target = int32_t(2048u + (ones & ((1u << shift) - 1u - 2048u)));
            cell = uint32_t(int32_t(cell) + ((target - int32_t(cell)) >> shift));
            return int(ones & 1u);
        }
        [[gnu::always_inline]] int decideWithBound(uint32_t bound) { return int(takeBySelect(bound) & 1u); }
        // Either decision without a branch; gives all ones for a 1, zero for a 0. Both outcomes
        // are worked out beside the comparison and picked by conditional moves, so that the next
        // decision waits for this one only through the comparison and a move: masks made from
        // the comparison's result would add three steps to that chain.
        // pick, when given, is replaced by pickIfOne for a 1 in the same way.
        [[gnu::always_inline]] uint32_t takeBySelect(uint32_t bound, uint32_t* pick = nullptr, uint32_t pickIfOne = 0)
        {
#if defined(__GNUC__) && defined(__x86_64__)
            const uint32_t rangeAfterOne = mRange - bound - 1;
            const uint32_t codeAfterOne = mCode - bound - 1;
            const uint32_t lowAfterOne = mLow + bound + 1;
            uint32_t ones;
            mRange = bound;
            if (pick)
                asm("cmpl %[code], %[bound]\n\t"
                    "cmovbl %[rangeAfterOne], %[range]\n\t"
                    "cmovbl %[codeAfterOne], %[code]\n\t"
                    "cmovbl %[pickIfOne], %[pick]\n\t"
                    "cmovbl %[lowAfterOne], %[low]\n\t"
                    "sbbl %[ones], %[ones]"
                    : [range] "+r"(mRange), [code] "+r"(mCode), [low] "+r"(mLow), [pick] "+r"(*pick),
                      [ones] "=r"(ones)
                    : [bound] "r"(bound), [rangeAfterOne] "r"(rangeAfterOne), [codeAfterOne] "r"(codeAfterOne),
                      [lowAfterOne] "r"(lowAfterOne), [pickIfOne] "r"(pickIfOne)
                    : "cc");
            else
                asm("cmpl %[code], %[bound]\n\t"
                    "cmovbl %[rangeAfterOne], %[range]\n\t"
                    "cmovbl %[codeAfterOne], %[code]\n\t"
                    "cmovbl %[lowAfterOne], %[low]\n\t"
                    "sbbl %[ones], %[ones]"
                    : [range] "+r"(mRange), [code] "+r"(mCode), [low] "+r"(mLow), [ones] "=r"(ones)
                    : [bound] "r"(bound), [rangeAfterOne] "r"(rangeAfterOne), [codeAfterOne] "r"(codeAfterOne),
                      [lowAfterOne] "r"(lowAfterOne)
                    : "cc");
#else
            const uint32_t ones = 0u - static_cast<uint32_t>(mCode > bound);
            const uint32_t step = (bound + 1) & ones;
            mLow += step;
            mCode -= step;
            mRange = ((mRange - step) & ones) | (bound & ~ones);
            if (pick)
                *pick = (pickIfOne & ones) | (*pick & ~ones);
#endif
            normalise();
            return ones;
        }
        // Shifts out the leading bytes that low and high share.
        [[gnu::always_inline]] void normalise()
        {
            while ((mLow ^ (mLow + mRange)) < (1u << 24)) {
                mLow <<= 8;
                mRange = (mRange << 8) | 255;
                mCode = (mCode << 8) | *mNext++;
            }
        }

        uint32_t mLow = 0;
        uint32_t mRange = 0xFFFFFFFFu;
        uint32_t mCode = 0;
        const uint8_t* mNext = nullptr;
        const uint8_t* mEnd = nullptr; // end of the buffered data; zeros follow
    };

    // Reads the first four coded bytes at once.
    explicit mRangeDecoder(mCodecSource& source);
    mRangeDecoder(const mRangeDecoder&) = delete;
    mRangeDecoder& operator=(const mRangeDecoder&) = delete;

    int decodeBit(mCell& cell, int shift)
    {
        reserve(mCursor);
        return mCursor.decodeBit(cell, shift);
    }
    int decodeDirectBit()
    {
        reserve(mCursor);
        return mCursor.decodeDirectBit();
    }
    int decodeRareBit()
    {
        reserve(mCursor);
        return mCursor.decodeRareBit();
    }
    int decodeBit12(int p1)
    {
        reserve(mCursor);
        return mCursor.decodeBit12(p1);
    }

    const Cursor& cursor() const { return mCursor; }
    void setCursor(const Cursor& cursor) { mCursor = cursor; }
    // Makes kSymbolReserve bytes readable at the cursor.
    void reserve(Cursor& cursor)
    {
        if (cursor.mEnd - cursor.mNext < kSymbolReserve) {
            cursor.mNext = refill(cursor.mNext);
            cursor.mEnd = mDataEnd;
        }
    }

    // Source bytes consumed beyond the end of the data (read as zeros).
    uint64_t bytesPastEnd(const Cursor& cursor) const
    {
        return mPastEnd + (cursor.mNext > cursor.mEnd ? uint64_t(cursor.mNext - cursor.mEnd) : 0);
    }
    uint64_t bytesPastEnd() const { return bytesPastEnd(mCursor); }

private:
    const uint8_t* refill(const uint8_t* next);

    mCodecSource& mSource;
    // Unconsumed bytes, a chunk read from the source, and zeros for the reads past the end.
    // A block of its own (read only where refill wrote), so that a read past it is one past an
    // allocation, which the sanitizer builds catch.
    static constexpr size_t kBufferSize = 2 * kSymbolReserve + kRangeBufferSize + 8;
    std::unique_ptr<uint8_t[]> mBuffer{new uint8_t[kBufferSize]};
    const uint8_t* mDataEnd = mBuffer.get();
    bool mSourceEnded = false;
    uint64_t mPastEnd = 0;
    Cursor mCursor;
};

} // namespace LibComp
