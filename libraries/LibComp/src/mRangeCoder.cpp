/*
 * Moves coded bytes between the range coder's buffers and its sink or source, and starts and ends
 * a coded stream.
 */
#include "LibComp/src/mRangeCoder.h"

#include <cstring>

namespace LibComp {

void mRangeEncoder::drain()
{
    if (mCount > 0)
        mTarget.write(mBuffer.data(), mCount);
    mCount = 0;
}

void mRangeEncoder::flush()
{
    for (int shift = 24; shift >= 0; shift -= 8)
        putByte(static_cast<uint8_t>(mLow >> shift));
    // Read before drain() zeroes mCount. It is false when the last of the four bytes filled the
    // buffer and putByte already drained it.
    const bool partial = mCount > 0;
    drain();
    if (partial) {
        mLow = 0;
        mHigh = 0xFFFFFFFFu;
    }
}

mRangeDecoder::mRangeDecoder(mCodecSource& source) : mSource(source)
{
    // An empty span makes reserve() call refill() for the first chunk.
    mCursor.mNext = mCursor.mEnd = mDataEnd;
    reserve(mCursor);
    for (int i = 0; i < 4; ++i)
        mCursor.mCode = (mCursor.mCode << 8) | *mCursor.mNext++;
}

const uint8_t* mRangeDecoder::refill(const uint8_t* next)
{
    if (next > mDataEnd) {
        // Only zeros lie beyond the data: count them and read the same zeros again.
        mPastEnd += static_cast<uint64_t>(next - mDataEnd);
        next = mDataEnd;
    }
    if (mSourceEnded)
        return next;
    uint8_t* buffer = mBuffer.get();
    const size_t kept = static_cast<size_t>(mDataEnd - next);
    std::memmove(buffer, next, kept);
    size_t filled = kept;
    while (!mSourceEnded && filled < size_t(kSymbolReserve)) {
        const size_t n = mSource.read(buffer + filled, size_t(kSymbolReserve) + kRangeBufferSize - filled);
        mSourceEnded = n == 0;
        filled += n;
    }
    // At most 256 + 16384 bytes are filled, so these 264 zeros end exactly at kBufferSize, 16904.
    std::memset(buffer + filled, 0, kSymbolReserve + 8);
    mDataEnd = buffer + filled;
    return buffer;
}

} // namespace LibComp
