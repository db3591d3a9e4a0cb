#pragma once
// Benchmark mode: a process-wide switch that only the benchmark runner turns on. While it is off
// scripts do not see the module "benchmark" and its functions refuse to run. Result upload is
// not supported: both upload operations answer false. Message thread only.

#include <string>
#include <vector>

bool isBenchmarkMode();
// Switches benchmark mode on for good, then runs the benchmark script of the resource data with
// the arguments as its arg table. A failed run is shown as an error message.
void runBenchmark(const std::vector<std::string>& arguments);
bool benchmarkUploadSupported();
bool benchmarkUploadResult(const std::string& xml);

// Test support: the mode otherwise stays on until the process ends.
void setBenchmarkModeForTesting(bool on);
