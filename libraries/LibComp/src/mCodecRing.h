#pragma once
// Read access to the writer's window ring for the match finders: positions to ring indices and
// byte comparisons that wrap at the ring's end.
#include <cstdint>

namespace LibComp {

class mCodecRing
{
public:
    mCodecRing(const uint8_t* window, uint32_t bufferLength) : mWindow(window), mBufferLength(bufferLength) {}

    uint32_t bufferLength() const { return mBufferLength; }
    // startp is the position at ring index 0 in the current pass; positions of the previous pass
    // lie below it, positions of the next pass at or beyond startp + bufferLength.
    uint32_t ringIndex(uint32_t startp, uint32_t position) const
    {
        if (position < startp)
            return position + mBufferLength - startp;
        const uint32_t r = position - startp;
        return r >= mBufferLength ? r - mBufferLength : r;
    }
    uint32_t wrap(uint32_t index) const { return index >= mBufferLength ? index - mBufferLength : index; }
    uint8_t byteAt(uint32_t index) const { return mWindow[wrap(index)]; }
    // Equal bytes from ring indices a and b, counted up to limit.
    int compare(uint32_t a, uint32_t b, int limit) const;

private:
    const uint8_t* mWindow;
    uint32_t mBufferLength;
};

} // namespace LibComp
