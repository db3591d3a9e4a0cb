/*
 * Takes the CPUs in the affinity mask as the starting figure and lowers it to the tightest control
 * group quota found. Both hierarchies are read on each call, and nothing is cached. File reading
 * is kept apart from parsing, so the parsers work on plain text and numbers. A source that is
 * missing or unreadable ends up as no quota, not as an error.
 */
#include "base/UsableCpus.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace usableCpusDetail {

unsigned affinityCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return unsigned(count);
    }
    // Reached when the mask cannot be read or is empty; hardware_concurrency may itself return 0
    // for unknown.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine == 0 ? 1 : machine;
}

std::string readAll(const std::string& path)
{
    // A file that does not open gives empty text, which the parsers take as no limit.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process's own control group under the unified hierarchy ("0::/path" in /proc/self/cgroup).
std::string unifiedGroupPath()
{
    std::istringstream lines(readAll("/proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("0::", 0) == 0)
            return line.substr(3);
    return {};
}

// The tightest quota of the group and of every group above it.
std::optional<unsigned> unifiedQuota()
{
    std::optional<unsigned> tightest;
    std::string group = unifiedGroupPath();
    // A group "/a/b" is read as "/a/b", then "/a", then the empty path, which is the hierarchy's
    // root and ends the loop.
    for (;;)
    {
        const std::optional<unsigned> quota = usableCpus::fromCpuMax(readAll("/sys/fs/cgroup" + group + "/cpu.max"));
        if (quota && (!tightest || *quota < *tightest))
            tightest = quota;
        const std::size_t slash = group.find_last_of('/');
        if (group.empty() || slash == std::string::npos)
            break;
        group.erase(slash);
    }
    return tightest;
}

std::optional<unsigned> legacyQuota()
{
    long long quota = -1;
    long long period = 0;
    std::istringstream(readAll("/sys/fs/cgroup/cpu/cpu.cfs_quota_us")) >> quota;
    std::istringstream(readAll("/sys/fs/cgroup/cpu/cpu.cfs_period_us")) >> period;
    return usableCpus::fromCfsQuota(quota, period);
}

} // namespace usableCpusDetail

namespace usableCpus {

std::optional<unsigned> fromCfsQuota(long long quotaMicroseconds, long long periodMicroseconds)
{
    if (quotaMicroseconds <= 0 || periodMicroseconds <= 0)
        return std::nullopt;
    // Rounds up: 150000 over 100000 is 249999 / 100000, so 2.
    const long long processors = (quotaMicroseconds + periodMicroseconds - 1) / periodMicroseconds;
    return unsigned(std::clamp<long long>(processors, 1, 1 << 20));
}

std::optional<unsigned> fromCpuMax(const std::string& text)
{
    std::istringstream words(text);
    std::string quota;
    long long period = 0;
    if (!(words >> quota >> period) || quota == "max")
        return std::nullopt;
    long long microseconds = 0;
    std::istringstream number(quota);
    // The whole word must be a number: "100000x" stops at the x before the end and is refused.
    if (!(number >> microseconds) || !number.eof())
        return std::nullopt;
    return fromCfsQuota(microseconds, period);
}

unsigned count()
{
    unsigned processors = usableCpusDetail::affinityCount();
    for (const std::optional<unsigned>& quota : {usableCpusDetail::unifiedQuota(), usableCpusDetail::legacyQuota()})
        if (quota)
            processors = std::min(processors, *quota);
    return std::max(processors, 1u);
}

} // namespace usableCpus
