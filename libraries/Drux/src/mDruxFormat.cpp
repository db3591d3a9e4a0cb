/*
 * Defines the package magic and works out how many decoded index bytes a package of a given size
 * may claim.
 */
#include "Drux/src/mDruxFormat.h"

#include <algorithm>

const char mDruxMagic[] = "DX";

uint64_t mDruxIndexDecodeLimit(int64_t packageBytes)
{
    if (packageBytes < 0)
        return mDruxMaxDecodedIndex;
    // Clamping before the multiplication keeps the product from overflowing. A 1000-byte package
    // gets 262144 + 32000 = 294144 bytes.
    const uint64_t scaled = std::min<uint64_t>(uint64_t(packageBytes), mDruxMaxDecodedIndex) * mDruxIndexExpansion;
    return std::min(mDruxMaxDecodedIndex, mDruxIndexDecodeFloor + scaled);
}
