/*
 * Reads the system version from uname, and the processor and memory figures from text files below
 * a root the caller chooses. The file readers split each line into key and value, pick the keys
 * they know and leave the defaults for the rest, so a missing file gives zeros and not an error.
 * packedVersion and osVersionText share one byte layout and must change together. The page size
 * comes from the running system even when the root points elsewhere.
 */
#include "base/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <utility>

namespace systemInfoDetail {

constexpr size_t textBufferSize = 1024; // texts are cut to fit, as the system's buffers do

struct PlatformName
{
    uint32_t platform;
    const char* name;
};

// Each name ends in a blank because osVersionText appends the version directly.
const PlatformName platformNames[] = {
    {1, "Windows "},
    {2, "Mac OS X "},
    {3, "Linux "},
};

// Adds the slash only where it is lacking: "/" gives "/proc/cpuinfo", "/tmp/x" gives
// "/tmp/x/proc/cpuinfo".
std::string underRoot(const std::string& systemRoot, const char* relativePath)
{
    std::string path = systemRoot;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + relativePath;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string cutToBuffer(std::string text)
{
    // Keeps at most 1023 characters, which leaves room for a terminator in a buffer of 1024.
    if (text.size() >= textBufferSize)
        text.resize(textBufferSize - 1);
    return text;
}

// Leading digits of text, saturated; 0 when there are none.
uint64_t leadingNumber(const std::string& text)
{
    uint64_t value = 0;
    // from_chars skips no blanks, so callers trim first; it stops at the first non-digit, so
    // "16000000 kB" gives 16000000. Without digits it leaves value at 0.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc::result_out_of_range ? UINT64_MAX : value;
}

// "key<blanks>: value" lines of the kernel's information files.
bool splitKeyValue(const std::string& line, std::string& key, std::string& value)
{
    // Only the first colon splits, so a value may contain more of them. Without a colon, key and
    // value keep what they held before.
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    key = trimmed(line.substr(0, colon));
    value = trimmed(line.substr(colon + 1));
    return true;
}

// Saturates at 255, so a large part such as 300 cannot spill into the neighbouring byte.
uint32_t versionByte(const std::string& number)
{
    return static_cast<uint32_t>(std::min<uint64_t>(leadingNumber(number), 255));
}

// "6.1.0-18-amd64" gives 6, 1 and 0 in the major, minor and patch bytes.
uint32_t packedVersion(const std::string& release)
{
    uint32_t parts[3] = {0, 0, 0};
    size_t start = 0;
    for (uint32_t& part : parts)
    {
        // A part that does not start with a digit ends the parse and leaves the remaining parts 0,
        // so "6.1-rc2" packs as 6.1.0, which is 0x060100.
        if (start >= release.size() || release[start] < '0' || release[start] > '9')
            break;
        part = versionByte(release.substr(start));
        const size_t dot = release.find_first_not_of("0123456789", start);
        if (dot == std::string::npos || release[dot] != '.')
            break;
        start = dot + 1;
    }
    return parts[2] | (parts[1] << 8) | (parts[0] << 16);
}

bool is32BitMachine(const std::string& machine)
{
    // Matches names such as "i386" and "i686"; "x86_64" already fails on its length.
    return machine.size() == 4 && machine[0] == 'i' && machine[2] == '8' && machine[3] == '6';
}

uint32_t clampedToUint32(double value)
{
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0))
        return 0;
    return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(std::lround(value));
}

// Returns 0 when the file cannot be read, which getCpuInfo takes as the sign to use the "cpu MHz"
// figure.
uint32_t maxFrequencyKHz(const std::string& systemRoot)
{
    std::ifstream file(underRoot(systemRoot, "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    std::string text;
    if (!std::getline(file, text))
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(leadingNumber(trimmed(text)), UINT32_MAX));
}

} // namespace systemInfoDetail

OsVersionInfo getOsVersionInfo()
{
    OsVersionInfo info;
    // Set before uname is asked, so a failed call still reports 64-bit Linux, with version 0.
    info.platform = 3;
    info.bitness = 2;
    utsname names{};
    if (uname(&names) != 0)
        return info;
    info.version = systemInfoDetail::packedVersion(names.release);
    info.bitness = systemInfoDetail::is32BitMachine(names.machine) ? 1 : 2;
    return info;
}

std::string osVersionText(const OsVersionInfo& info)
{
    std::string text;
    for (const auto& platform : systemInfoDetail::platformNames)
        if (platform.platform == info.platform)
            text = platform.name;
    text += std::to_string((info.version >> 16) & 0xFF) + "." + std::to_string((info.version >> 8) & 0xFF) + "."
            + std::to_string(info.version & 0xFF) + " ";
    text += info.bitness == 2 ? "64-bit" : "32-bit";
    return text;
}

CpuInfo getCpuInfo(const std::string& systemRoot)
{
    using namespace systemInfoDetail;
    CpuInfo info;
    std::ifstream file(underRoot(systemRoot, "proc/cpuinfo"));
    // Core ids can repeat between processor packages, so a core is known by the pair of both ids.
    // The set drops the second hyper-thread: (0,0), (0,0), (0,1), (1,0) count as 3 cores.
    std::set<std::pair<std::string, std::string>> physicalCores;
    std::string physicalId;
    uint32_t processors = 0;
    double megahertz = 0;
    std::string line, key, value;
    while (std::getline(file, line))
    {
        if (!splitKeyValue(line, key, value))
            continue;
        // The vendor, brand and megahertz branches take the first usable value only, as later
        // processors repeat these lines. The "physical id" must precede the "core id" of its
        // processor, because the pair is formed when the core id is read.
        if (key == "processor")
            ++processors;
        else if (key == "vendor_id" && info.vendor.empty())
            info.vendor = cutToBuffer(value);
        else if (key == "model name" && info.brand.empty())
            info.brand = cutToBuffer(value);
        else if (key == "physical id")
            physicalId = value;
        else if (key == "core id")
            physicalCores.emplace(physicalId, value);
        else if (key == "cpu MHz" && megahertz == 0)
            std::from_chars(value.data(), value.data() + value.size(), megahertz);
    }
    // Without core ids (virtual machines, some kernels) every processor counts as a core.
    info.physicalCoreCount = physicalCores.empty() ? processors : static_cast<uint32_t>(physicalCores.size());
    info.frequency = maxFrequencyKHz(systemRoot);
    if (info.frequency == 0)
        info.frequency = clampedToUint32(megahertz * 1000);
    return info;
}

MemoryInfo getMemoryInfo(const std::string& systemRoot)
{
    using namespace systemInfoDetail;
    MemoryInfo info;
    std::ifstream meminfo(underRoot(systemRoot, "proc/meminfo"));
    uint64_t totalKiB = 0, freeKiB = 0;
    bool haveFree = false;
    std::string line, key, value;
    while (std::getline(meminfo, line))
    {
        if (!splitKeyValue(line, key, value))
            continue;
        if (key == "MemTotal")
            totalKiB = leadingNumber(value);
        else if (key == "MemFree")
        {
            // haveFree tells a missing MemFree line from a free figure of 0; without it the whole
            // memory would be reported as in use.
            freeKiB = leadingNumber(value);
            haveFree = true;
        }
    }
    info.physicalBytes = totalKiB * 1024;
    // Active, inactive and wired pages together are everything that is not free.
    if (haveFree && totalKiB >= freeKiB)
        info.inUseBytes = (totalKiB - freeKiB) * 1024;

    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
    {
        info.inUseBytes = 0;
        return info;
    }
    // The second figure of statm is the resident page count.
    std::ifstream statm(underRoot(systemRoot, "proc/self/statm"));
    std::string figures;
    // Everything after the first blank is passed on, and leadingNumber stops at the next one:
    // "5000 1200 300" gives 1200 pages, or 4915200 bytes with pages of 4096.
    const size_t blank = std::getline(statm, figures) ? figures.find(' ') : std::string::npos;
    if (blank != std::string::npos)
        info.residentBytes = leadingNumber(figures.substr(blank + 1)) * static_cast<uint64_t>(pageSize);
    return info;
}
