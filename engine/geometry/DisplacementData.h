#pragma once
// The displacement height tables a render thread receives: all height blocks one after the
// other, and per material slot the offset of its block.

#include <cstdint>

#include "nodes/RefVector.h"
#include "nodes/VersionedRef.h"

struct DisplacementData
{
    uint64_t changeLevel = 0;
    VersionedRef<RefVector<uint16_t>> heights;
    VersionedRef<RefVector<uint32_t>> index;
};
