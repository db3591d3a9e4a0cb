#include "api/zizuza.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ApiHelpers, ReverseByteOrder)
{
    const struct
    {
        std::vector<unsigned char> in, out;
    } cases[] = {
        {{}, {}}, {{7}, {7}}, {{1, 2}, {2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
    };
    for (auto c : cases)
    {
        Zizuza::reverseByteOrder(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
    Zizuza::reverseByteOrder(nullptr, 4); // nothing to reverse
}

TEST(ApiHelpers, TrailingZerosAndHostCounts)
{
    const struct
    {
        uint32_t value;
        int zeros;
    } zeros[] = {{8, 3}, {1, 0}, {0, 31}, {0x80000000u, 31}, {0xFFFFFF00u, 8}};
    for (const auto& z : zeros)
        EXPECT_EQ(Zizuza::countTrailingZeros(z.value), z.zeros) << z.value;

    const struct
    {
        uint32_t netmask;
        uint64_t hosts;
    } hosts[] = {
        {0xFFFFFFFFu, 1},         {0xFFFFFFFEu, 2},          {0xFFFFFFFCu, 2},
        {0xFFFFFF00u, 254},       {0xFFFF0000u, 65534},      {0x80000000u, (uint64_t(1) << 31) - 2},
        {0x00000000u, (uint64_t(1) << 32) - 2},
    };
    for (const auto& h : hosts)
    {
        Zizuza::NetInterfaceInfo info;
        info.ipv4Netmask = h.netmask;
        EXPECT_EQ(Zizuza::maxHosts(info), h.hosts) << std::hex << h.netmask;
    }
}
