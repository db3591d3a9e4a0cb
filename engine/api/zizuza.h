#pragma once
// The engine library's exported interface, namespace Zizuza.

#include <cstdint>

#define ZIZUZA_API __attribute__((visibility("default")))

namespace Zizuza {

// A network interface of the machine; only the IPv4 netmask is used. Masks are host-order
// values whose set bits are the network part (255.255.255.0 is 0xFFFFFF00).
struct NetInterfaceInfo
{
    uint32_t ipv4Address = 0;
    uint32_t ipv4Netmask = 0;
};

// Reverses the order of count bytes in place.
ZIZUZA_API void reverseByteOrder(unsigned char* bytes, uint64_t count);

// The number of zero bits below the lowest set bit; 31 for 0.
ZIZUZA_API int countTrailingZeros(uint32_t value);

// The number of hosts a network with this netmask can address: 1 for a host mask, 2 for a
// point-to-point mask, otherwise 2^hostBits - 2.
ZIZUZA_API uint64_t maxHosts(const NetInterfaceInfo& info);

} // namespace Zizuza
