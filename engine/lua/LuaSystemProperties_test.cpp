#include "lua/LuaSystemProperties.h"

#include <gtest/gtest.h>

namespace luaSystemPropertiesTest
{

void expectReadOnlySingleValues(const LuaProperties& table)
{
    for (const auto& [key, entry] : table.map())
    {
        EXPECT_EQ(entry.kind(), LuaProperties::Property::SINGLE_VALUE) << key;
        EXPECT_FALSE(entry.isWritable()) << key;
        EXPECT_FALSE(entry.isBindable()) << key;
    }
}

TEST(LuaSystemProperties, SystemInfoWithTextsTheSystemDoesNotProvide)
{
    const LuaSystemInfoProperties info("2.25", 2250000, nullptr, "vendor", nullptr, 3400, 8);
    EXPECT_EQ(info.map().size(), 7u);
    expectReadOnlySingleValues(info);
    EXPECT_STREQ(info.get("zizuzaVersion").value().getString(), "2.25");
    EXPECT_EQ(info.get("zizuzaVersionNumber").value().getInt(), 2250000);
    EXPECT_STREQ(info.get("os").value().getString(), "");
    EXPECT_STREQ(info.get("cpuVendor").value().getString(), "vendor");
    EXPECT_STREQ(info.get("cpuModel").value().getString(), "");
    EXPECT_EQ(info.get("cpuClockMHz").value().getInt(), 3400);
    EXPECT_EQ(info.get("cpuNbCores").value().getInt(), 8);
    EXPECT_STREQ(info.get("zizuzaVersion").description(), "VazivuDodaro version.");
}

TEST(LuaSystemProperties, MemoryUsageCountsInTheEnginesOrder)
{
    const LuaMemoryUsageProperties usage(1, 2, 3, 4, 2.5f, 7.5f, 10.0f);
    EXPECT_EQ(usage.map().size(), 7u);
    expectReadOnlySingleValues(usage);
    const std::pair<const char*, int> counts[] = {
        {"displTriangleCount", 1}, {"triangleCount", 2}, {"hairCount", 3}, {"meshCount", 4}};
    for (const auto& [key, count] : counts)
        EXPECT_EQ(usage.get(key).value().getInt(), count) << key;
    EXPECT_EQ(usage.get("usedMemory").value().getFloat(), 2.5f);
    EXPECT_EQ(usage.get("freeMemory").value().getFloat(), 7.5f);
    EXPECT_EQ(usage.get("totalMemory").value().getFloat(), 10.0f);
    EXPECT_STREQ(usage.get("hairCount").description(), "The number of hair segments on the devices.");
}

TEST(LuaSystemProperties, AnUnsupportedDevice)
{
    const LuaDeviceProperties device(1, nullptr, 0, false, false);
    EXPECT_EQ(device.map().size(), 5u);
    expectReadOnlySingleValues(device);
    EXPECT_EQ(device.get("index").value().getInt(), 1);
    EXPECT_STREQ(device.get("name").value().getString(), "");
    EXPECT_EQ(device.get("computeModel").value().getInt(), 0);
    EXPECT_FALSE(device.get("active").value().getBool());
    EXPECT_FALSE(device.get("supported").value().getBool());
}

TEST(LuaSystemProperties, SpecialDirectoriesInTheirOrder)
{
    const LuaSpecialDirectories folders("/home/u", "/home/u/Documents", "/home/u/Desktop", "/tmp", "/usr/bin/app",
                                        nullptr);
    EXPECT_EQ(folders.map().size(), 6u);
    expectReadOnlySingleValues(folders);
    const std::pair<const char*, const char*> paths[] = {
        {"userHomeDirectory", "/home/u"}, {"userDocumentsDirectory", "/home/u/Documents"},
        {"userDesktopDirectory", "/home/u/Desktop"}, {"tempDirectory", "/tmp"},
        {"currentExecutableFile", "/usr/bin/app"}, {"userScriptDirectory", ""}};
    for (const auto& [key, path] : paths)
        EXPECT_STREQ(folders.get(key).value().getString(), path) << key;
    EXPECT_STREQ(folders.get("userDocumentsDirectory").description(), folders.get("userHomeDirectory").description());
}

} // namespace luaSystemPropertiesTest
