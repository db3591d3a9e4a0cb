#include "net/SocketHelpers.h"

#include "base/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace socketHelpersDetail {

constexpr uint32_t highestPort = 65535;

sockaddr_in socketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in result {};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(port);
    return result;
}

// Closes the descriptor on every way out, keeping errno of the failure being reported.
class SocketHandle
{
public:
    explicit SocketHandle(int descriptor) : mDescriptor(descriptor) {}
    ~SocketHandle()
    {
        if (mDescriptor >= 0)
        {
            const int savedErrno = errno;
            ::close(mDescriptor);
            errno = savedErrno;
        }
    }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    int get() const { return mDescriptor; }
    bool valid() const { return mDescriptor >= 0; }

private:
    int mDescriptor;
};

} // namespace socketHelpersDetail

std::string ipv4ToString(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int((address >> 24) & 0xff), int((address >> 16) & 0xff),
                  int((address >> 8) & 0xff), int(address & 0xff));
    return text;
}

std::string endpointToString(const Ipv4Endpoint& endpoint)
{
    return ipv4ToString(endpoint.address) + ":" + std::to_string(endpoint.port);
}

bool parseIpv4(const std::string& text, uint32_t& out)
{
    if (text.size() < 7 || text.size() > 15)
        return false;
    unsigned parts[4] = {};
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4)
        return false;
    out = ((parts[0] & 0xffu) << 24) | ((parts[1] & 0xffu) << 16) | ((parts[2] & 0xffu) << 8) | (parts[3] & 0xffu);
    return true;
}

std::string errnoText()
{
    const int number = errno;
    if (number == 0)
        return "- (0)";
    char buffer[256];
    // The GNU form returns the message, which may or may not live in the buffer.
    const char* message = strerror_r(number, buffer, sizeof buffer);
    return std::string(message) + " (" + std::to_string(number) + ")";
}

bool sendUdpBroadcast(uint32_t address, uint16_t port, const void* data, int32_t count)
{
    using socketHelpersDetail::SocketHandle;
    SocketHandle socket(::socket(AF_INET, SOCK_DGRAM, 0));
    if (!socket.valid())
    {
        Log::error("failed to create broadcast socket: %s", errnoText().c_str());
        return false;
    }
    const int enable = 1;
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable) != 0)
    {
        Log::error("failed to configure broadcast socket: %s", errnoText().c_str());
        return false;
    }
    const sockaddr_in target = socketHelpersDetail::socketAddress(address, port);
    const size_t length = count > 0 ? size_t(count) : 0;
    if (::sendto(socket.get(), data, length, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
    {
        Log::error("failed to send on broadcast socket: %s", errnoText().c_str());
        return false;
    }
    return true;
}

bool canBindPort(uint16_t port)
{
    using socketHelpersDetail::SocketHandle;
    SocketHandle socket(::socket(AF_INET, SOCK_STREAM, 0));
    if (!socket.valid())
    {
        Log::error("failed to create socket: %s", errnoText().c_str());
        return false;
    }
    const sockaddr_in any = socketHelpersDetail::socketAddress(INADDR_ANY, port);
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
}

bool findFreePortFrom(uint16_t& port, uint16_t first, uint16_t start, const std::function<bool(uint16_t)>& canBind)
{
    const uint32_t count = socketHelpersDetail::highestPort - first + 1;
    uint32_t probe = start;
    for (uint32_t i = 0; i < count; ++i)
    {
        probe = probe >= socketHelpersDetail::highestPort ? first : probe + 1;
        port = uint16_t(probe);
        if (canBind(port))
            return true;
    }
    port = start;
    return false;
}

bool findFreePort(uint16_t& port, uint16_t first)
{
    std::srand(unsigned(std::time(nullptr)));
    const uint32_t count = socketHelpersDetail::highestPort - first + 1;
    const uint16_t start = uint16_t(first + uint32_t(std::rand()) % count);
    return findFreePortFrom(port, first, start, canBindPort);
}
