#pragma once
// How many processors this process may run on at once: the CPUs of its affinity mask (taskset, a
// scheduler's CPU set), further bounded by a CPU quota of its control group (a container's
// limit), rounded up. The machine's processor count knows neither.

#include <optional>
#include <string>

namespace usableCpus {

// At least 1.
unsigned count();

// The quota of a cgroup v2 "cpu.max" text ("max 100000", "150000 100000") in processors,
// rounded up; none for no limit or a text that says nothing usable.
std::optional<unsigned> fromCpuMax(const std::string& text);
// The same for cgroup v1's cfs quota and period (a quota of -1 is no limit).
std::optional<unsigned> fromCfsQuota(long long quotaMicroseconds, long long periodMicroseconds);

} // namespace usableCpus
