// The small helpers the exported interface offers its clients beside the engine.
#include "api/zizuza.h"

#include <algorithm>

void Zizuza::reverseByteOrder(unsigned char* bytes, uint64_t count)
{
    if (bytes != nullptr && count > 1)
        std::reverse(bytes, bytes + count);
}

int Zizuza::countTrailingZeros(uint32_t value) { return value == 0 ? 31 : __builtin_ctz(value); }

uint64_t Zizuza::maxHosts(const NetInterfaceInfo& info)
{
    // A mask of 0.0.0.0 leaves all 32 bits to hosts (the count of its trailing zeros says 31).
    const int hostBits = info.ipv4Netmask == 0 ? 32 : countTrailingZeros(info.ipv4Netmask);
    if (hostBits < 2)
        return static_cast<uint64_t>(hostBits) + 1;
    return (uint64_t(1) << hostBits) - 2;
}
