#pragma once
// IPv4 addresses in host byte order (first dotted number in the top byte), their text forms,
// and plain socket probes: whether a TCP port can be bound, a free port found from a random
// start, one UDP broadcast datagram.

#include <cstdint>
#include <functional>
#include <string>

struct Ipv4Endpoint
{
    uint32_t address = 0;
    uint16_t port = 0;
};

std::string ipv4ToString(uint32_t address);
std::string endpointToString(const Ipv4Endpoint& endpoint);

// Reads "%u.%u.%u.%u" from a text of 7 to 15 characters; each number keeps its low eight
// bits and whatever follows the fourth number is ignored. out is written only on success.
bool parseIpv4(const std::string& text, uint32_t& out);

// The calling thread's current system error as "<message> (<number>)", or "- (0)".
std::string errnoText();

bool sendUdpBroadcast(uint32_t address, uint16_t port, const void* data, int32_t count);

// Whether a TCP socket can be bound to the port on all IPv4 addresses right now.
bool canBindPort(uint16_t port);

// Probes first..65535 as a ring from a random start (the port after it first, the start
// itself last) and stops at the first port that can be bound. The port is only known to have
// been free at that moment. On failure port holds the start.
bool findFreePort(uint16_t& port, uint16_t first);

// The probing walk of findFreePort with its start and probe given; findFreePort is this with
// a random start and canBindPort.
bool findFreePortFrom(uint16_t& port, uint16_t first, uint16_t start, const std::function<bool(uint16_t)>& canBind);
