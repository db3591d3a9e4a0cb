#include "net/SocketHelpers.h"

#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace socketHelpersTest {

struct RingCase
{
    const char* name;
    uint16_t first;
    uint16_t start;
    int freePort; // -1: none
    bool found;
    uint16_t firstProbe;
    uint16_t lastProbe;
    size_t probes;
};

// A listening TCP socket on 0.0.0.0 at a port the system chose.
class HeldPort
{
public:
    HeldPort()
    {
        mDescriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        ::bind(mDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(mDescriptor, 1);
        ::getsockname(mDescriptor, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~HeldPort() { ::close(mDescriptor); }
    uint16_t port = 0;

private:
    int mDescriptor;
};

} // namespace socketHelpersTest

TEST(SocketHelpers, AddressTexts)
{
    EXPECT_EQ(ipv4ToString(0xC0A80101u), "192.168.1.1");
    EXPECT_EQ(ipv4ToString(0u), "0.0.0.0");
    EXPECT_EQ(ipv4ToString(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(endpointToString({0xC0A80101u, 80}), "192.168.1.1:80");
    EXPECT_EQ(endpointToString({0x7F000001u, 65535}), "127.0.0.1:65535");
}

TEST(SocketHelpers, ParseIpv4Cases)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t address;
    };
    const Case cases[] = {
        {"1.2.3.4", true, 0x01020304u},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", true, 0x01020304u},     // the rest is ignored
        {"1.2.3.256", true, 0x01020300u},     // each number keeps its low byte
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"1.2.3.4        ", true, 0x01020304u}, // 15 characters
        {"1.2.3.4         ", false, 0},       // 16 characters, whatever they hold
        {"1.2.3.", false, 0},                 // too short
        {"a.b.c.d.e", false, 0},
        {" 1. 2. 3. 4", true, 0x01020304u},   // blanks before numbers are skipped
    };
    for (const Case& c : cases)
    {
        uint32_t address = 0xDEADBEEFu;
        EXPECT_EQ(parseIpv4(c.text, address), c.ok) << c.text;
        EXPECT_EQ(address, c.ok ? c.address : 0xDEADBEEFu) << c.text;
    }
}

TEST(SocketHelpers, ErrnoText)
{
    errno = 0;
    EXPECT_EQ(errnoText(), "- (0)");
    errno = ENOENT;
    EXPECT_EQ(errnoText(), "No such file or directory (2)");
}

TEST(SocketHelpers, FindFreePortWalksTheRingFromTheStart)
{
    using socketHelpersTest::RingCase;
    const RingCase cases[] = {
        {"only the last port", 65535, 65535, 65535, true, 65535, 65535, 1},
        {"ring wraps to first, not 0", 10000, 65535, 10000, true, 10000, 10000, 1},
        {"start port found last", 60000, 60005, 60005, true, 60006, 60005, 5536},
        {"wrap then found", 65000, 65534, 65001, true, 65535, 65001, 3},
        {"nothing free", 65530, 65532, -1, false, 65533, 65532, 6},
        {"whole range from 0", 0, 0, -1, false, 1, 0, 65536},
    };
    for (const RingCase& c : cases)
    {
        std::vector<uint16_t> probes;
        uint16_t port = 1;
        const bool found = findFreePortFrom(port, c.first, c.start, [&](uint16_t probe) {
            probes.push_back(probe);
            return int(probe) == c.freePort;
        });
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(port, c.found ? uint16_t(c.freePort) : c.start) << c.name;
        ASSERT_EQ(probes.size(), c.probes) << c.name;
        EXPECT_EQ(probes.front(), c.firstProbe) << c.name;
        EXPECT_EQ(probes.back(), c.lastProbe) << c.name;
    }
}

TEST(SocketHelpers, BoundPortIsNotFreeAndFoundPortIs)
{
    socketHelpersTest::HeldPort held;
    ASSERT_NE(held.port, 0);
    EXPECT_FALSE(canBindPort(held.port));

    uint16_t port = 0;
    ASSERT_TRUE(findFreePort(port, 10000));
    EXPECT_GE(port, 10000);
    EXPECT_NE(port, held.port);
}

TEST(SocketHelpers, UdpDatagramToLoopbackAndAnOversizedOneFails)
{
    const char data[] = "hello";
    EXPECT_TRUE(sendUdpBroadcast(0x7F000001u, 9, data, int32_t(sizeof data)));

    netTest::LogCapture log;
    std::vector<char> tooLarge(70000, 'x'); // beyond any UDP datagram
    EXPECT_FALSE(sendUdpBroadcast(0x7F000001u, 9, tooLarge.data(), int32_t(tooLarge.size())));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("failed to send on broadcast socket: Message too long (90)", 0), 0u)
        << log.lines()[0];
}
