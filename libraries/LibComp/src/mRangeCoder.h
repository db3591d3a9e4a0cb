#pragma once
// The binary range coder under every decision of the codec: 32-bit low/high state, carry-less
// renormalisation a byte at a time, bytes moved to and from the channel 16 KiB at a time.
#include "LibComp/src/mCodecStream.h"

#include <array>
#include <cstdint>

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
    // Reads the first four coded bytes at once.
    explicit mRangeDecoder(mCodecSource& source);

    int decodeBit(mCell& cell, int shift)
    {
        const uint32_t split = mLow + ((mHigh - mLow) >> 11) * cell;
        int bit;
        if (mCode <= split) {
            mHigh = split;
            cell = static_cast<mCell>(cell + ((2048 - cell) >> shift));
            bit = 0;
        } else {
            mLow = split + 1;
            cell = static_cast<mCell>(cell - (cell >> shift));
            bit = 1;
        }
        normalise();
        return bit;
    }
    int decodeDirectBit() { return decodeWithSplit(mLow + ((mHigh - mLow) >> 1)); }
    int decodeRareBit() { return decodeWithSplit(mLow + ((mHigh - mLow) >> 11)); }
    int decodeBit12(int p1) { return decodeWithSplit(mLow + ((mHigh - mLow) >> 12) * static_cast<uint32_t>(4096 - p1)); }

    // Source bytes consumed beyond the end of the data (read as zeros).
    uint64_t bytesPastEnd() const { return mPastEnd; }

private:
    int decodeWithSplit(uint32_t split)
    {
        int bit;
        if (mCode <= split) {
            mHigh = split;
            bit = 0;
        } else {
            mLow = split + 1;
            bit = 1;
        }
        normalise();
        return bit;
    }
    void normalise()
    {
        while ((mLow ^ mHigh) < (1u << 24)) {
            mLow <<= 8;
            mHigh = (mHigh << 8) | 255;
            mCode = (mCode << 8) | readByte();
        }
    }
    uint8_t readByte()
    {
        if (mIndex < mAvailable)
            return mBuffer[mIndex++];
        return refill();
    }
    uint8_t refill();

    mCodecSource& mSource;
    std::array<uint8_t, kRangeBufferSize> mBuffer{};
    uint32_t mAvailable = 0;
    uint32_t mIndex = 0;
    uint32_t mLow = 0;
    uint32_t mHigh = 0xFFFFFFFFu;
    uint32_t mCode = 0;
    uint64_t mPastEnd = 0;
};

} // namespace LibComp
