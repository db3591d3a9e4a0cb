/*
 * Counts equal bytes at two ring positions, eight at a time when neither run crosses the ring's
 * end, otherwise singly with wrapping.
 */
#include "LibComp/src/mCodecRing.h"

#include <cstring>

namespace LibComp {

int mCodecRing::compare(uint32_t a, uint32_t b, int limit) const
{
    if (limit <= 0)
        return 0;
    const uint32_t n = static_cast<uint32_t>(limit);
    if (a + n <= mBufferLength && b + n <= mBufferLength) {
        const uint8_t* pa = mWindow + a;
        const uint8_t* pb = mWindow + b;
        uint32_t i = 0;
        while (i + 8 <= n) {
            uint64_t x, y;
            std::memcpy(&x, pa + i, 8);
            std::memcpy(&y, pb + i, 8);
            if (x != y)
                return static_cast<int>(i + (__builtin_ctzll(x ^ y) >> 3));
            i += 8;
        }
        while (i < n && pa[i] == pb[i])
            ++i;
        return static_cast<int>(i);
    }
    // Either index may wrap first, so they are reset separately.
    int i = 0;
    while (i < limit && byteAt(a) == byteAt(b)) {
        ++i;
        if (++a == mBufferLength)
            a = 0;
        if (++b == mBufferLength)
            b = 0;
    }
    return i;
}

} // namespace LibComp
