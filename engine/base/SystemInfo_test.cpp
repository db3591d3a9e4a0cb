/*
 * Tests the readers in two ways: against the running machine, where only loose facts can be
 * expected, and against a temporary directory tree with known contents, where the exact figures
 * are checked. The tree's path is passed as the system root.
 */
#include "base/SystemInfo.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>
#include <vector>

TEST(SystemInfo, OsVersionOfThisMachine)
{
    const OsVersionInfo info = getOsVersionInfo();
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(info.platform, 3u);
    EXPECT_EQ(info.bitness, sizeof(void*) == 8 ? 2u : 1u);
    const juce::String release(names.release);
    // getIntValue reads the leading digits only, so this compares the major version.
    EXPECT_EQ((info.version >> 16) & 0xFF, uint32_t(release.getIntValue()));
    EXPECT_EQ(info.version >> 24, 0u);
    EXPECT_TRUE(juce::String(osVersionText(info)).startsWith("Linux " + release.upToFirstOccurrenceOf(".", true, false)));

    // The bytes 0x0A, 0x09 and 0x05 read as 10, 9 and 5; the edition does not show in the text.
    EXPECT_EQ(osVersionText({2, 0x000A0905, 2, 2}), "Mac OS X 10.9.5 64-bit");
    EXPECT_EQ(osVersionText({3, 0x00060100, 0, 1}), "Linux 6.1.0 32-bit");
}

namespace systemInfoTestDetail {

// A stand-in for the kernel's virtual files.
struct FakeSystem
{
    FakeSystem() { root.getFile().createDirectory(); }
    ~FakeSystem() { root.getFile().deleteRecursively(); }
    void write(const char* path, const char* text) const
    {
        // Parent directories are made on demand, so a test can name a deep path directly. Writing
        // the same path again replaces the earlier text.
        const juce::File file = root.getFile().getChildFile(path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text, false, false, "\n");
    }
    std::string path() const { return root.getFile().getFullPathName().toStdString(); }
    // Supplies an unused temporary name, which the constructor turns into a directory.
    juce::TemporaryFile root;
};

} // namespace systemInfoTestDetail

TEST(SystemInfo, CpuFiguresFromTheKernelFiles)
{
    systemInfoTestDetail::FakeSystem system;
    // Four processors on three cores: 0 and 1 share core 0 of package 0, 2 is core 1 there, and 3
    // is core 0 of package 1.
    system.write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Test CPU @ 2.40GHz\n"
                                 "physical id\t: 0\ncore id\t\t: 0\ncpu MHz\t\t: 2399.998\n\n"
                                 "processor\t: 1\nvendor_id\t: GenuineIntel\nphysical id\t: 0\ncore id\t\t: 0\n\n"
                                 "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 1\n\n"
                                 "processor\t: 3\nphysical id\t: 1\ncore id\t\t: 0\n");
    CpuInfo info = getCpuInfo(system.path());
    EXPECT_EQ(info.vendor, "GenuineIntel");
    EXPECT_EQ(info.brand, "Test CPU @ 2.40GHz");
    EXPECT_EQ(info.physicalCoreCount, 3u); // hyper-threads of one core count once
    // No cpuinfo_max_freq file exists yet, so the figure is 2399.998 MHz times 1000.
    EXPECT_EQ(info.frequency, 2399998u);

    system.write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3600000\n");
    system.write("proc/cpuinfo", "processor : 0\nprocessor : 1\n"); // no core ids
    info = getCpuInfo(system.path());
    EXPECT_EQ(info.frequency, 3600000u);
    EXPECT_EQ(info.physicalCoreCount, 2u);
    EXPECT_EQ(info.vendor, "");

    // A root that does not exist must give the defaults, not a failure.
    const CpuInfo none = getCpuInfo(system.path() + "/missing");
    EXPECT_EQ(none.vendor, "");
    EXPECT_EQ(none.brand, "");
    EXPECT_EQ(none.frequency, 0u);
    EXPECT_EQ(none.physicalCoreCount, 0u);

    // Only the core count is checked here, since a machine may tell no frequency.
    const CpuInfo machine = getCpuInfo();
    EXPECT_GT(machine.physicalCoreCount, 0u);
}

TEST(SystemInfo, MemoryFiguresFromTheKernelFiles)
{
    systemInfoTestDetail::FakeSystem system;
    // In use is 16000000 - 1000000 = 15000000 KiB; the tiny MemAvailable figure would show up if
    // the wrong key were read.
    system.write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable: 9 kB\n");
    // The figures all differ up to the fourth, so reading a neighbour of the 1200 would fail the
    // test.
    system.write("proc/self/statm", "5000 1200 300 10 0 900 0\n");
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const MemoryInfo info = getMemoryInfo(system.path());
    EXPECT_EQ(info.physicalBytes, 16000000ull * 1024);
    EXPECT_EQ(info.inUseBytes, 15000000ull * 1024);
    EXPECT_EQ(info.residentBytes, 1200 * page);

    const MemoryInfo none = getMemoryInfo(system.path() + "/missing");
    EXPECT_EQ(none.physicalBytes, 0u);
    EXPECT_EQ(none.inUseBytes, 0u);
    EXPECT_EQ(none.residentBytes, 0u);

    const MemoryInfo machine = getMemoryInfo();
    EXPECT_GT(machine.physicalBytes, machine.residentBytes);
    EXPECT_GT(machine.residentBytes, 0u);
}
