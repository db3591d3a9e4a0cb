#include "LibComp/src/mRangeCoder.h"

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
    const bool partial = mCount > 0;
    drain();
    if (partial) {
        mLow = 0;
        mHigh = 0xFFFFFFFFu;
    }
}

mRangeDecoder::mRangeDecoder(mCodecSource& source) : mSource(source)
{
    for (int i = 0; i < 4; ++i)
        mCode = (mCode << 8) | readByte();
}

uint8_t mRangeDecoder::refill()
{
    mAvailable = static_cast<uint32_t>(mSource.read(mBuffer.data(), mBuffer.size()));
    mIndex = 0;
    if (mAvailable == 0) {
        ++mPastEnd;
        return 0;
    }
    return mBuffer[mIndex++];
}

} // namespace LibComp
