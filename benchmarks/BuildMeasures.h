#pragma once
// What the benchmarks that compare builds set beside every time: the one-minute load average it
// was measured under, and the CPU time of every thread of the process, which on a loaded machine
// shows how much work a build's threads add where its wall time cannot.

#include <sys/resource.h>

#include <fstream>

inline double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0.0;
    file >> load;
    return load;
}

inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
