#pragma once
// What the engine knows of the machine it runs on: the operating system, the processor and
// the memory figures of the out-of-core display. Figures the system does not tell are 0 and
// texts are empty.

#include <cstdint>
#include <string>

struct OsVersionInfo
{
    uint32_t platform = 0; // 1 Windows, 2 macOS, 3 Linux
    uint32_t version = 0;  // lowest byte first: patch, minor, major, 0
    uint32_t edition = 0;  // a Windows edition; 2 on macOS
    uint32_t bitness = 0;  // 1 = 32-bit, 2 = 64-bit
};

struct CpuInfo
{
    std::string vendor;
    std::string brand;
    uint32_t frequency = 0; // in units of 1000 Hz
    uint32_t physicalCoreCount = 0;
};

struct MemoryInfo
{
    uint64_t physicalBytes = 0;
    uint64_t inUseBytes = 0;       // held by the whole system
    uint64_t residentBytes = 0;    // of this process
};

OsVersionInfo getOsVersionInfo();
// "Linux 6.1.0 64-bit", "Mac OS X 10.9.5 64-bit".
std::string osVersionText(const OsVersionInfo& info);

// The system's figures live in the kernel's virtual files below systemRoot ("/" for this
// machine's own).
CpuInfo getCpuInfo(const std::string& systemRoot = "/");
MemoryInfo getMemoryInfo(const std::string& systemRoot = "/");
