/*
 * Serves reads from a memory block, shortening the last one and returning 0 once it is used up.
 */
#include "LibComp/src/mCodecStream.h"

#include <algorithm>
#include <cstring>

namespace LibComp {

size_t mCodecMemorySource::read(uint8_t* data, size_t count)
{
    const size_t n = std::min(count, mSize - mPosition);
    if (n > 0)
        std::memcpy(data, mData + mPosition, n);
    mPosition += n;
    return n;
}

} // namespace LibComp
