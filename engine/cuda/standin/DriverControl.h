#pragma once
// How tests and programs shape the CPU driver: its version, its devices and their properties,
// the workers that run each device's blocks, injected failures, and the record of every call
// and launch. Nothing here reads the environment.

#include "cuda/standin/CudaDriver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cudaStandIn {

struct DeviceConfig
{
    CUdevice handle = 0;
    std::string name;
    int computeMajor = 5;
    int computeMinor = 2;
    std::uint64_t totalMemory = 0;
    // Every attribute a query can ask for; the multiprocessor count is attribute 16.
    std::map<int, int> attributes;
};

// A 5.2 device with the machine's memory and one multiprocessor per core.
DeviceConfig defaultDevice(CUdevice handle = 0);

struct CallRecord
{
    std::string call;
    CUresult result = CUDA_SUCCESS;
    std::string arguments; // "name=value" pairs separated by spaces
};

struct LaunchRecord
{
    std::string kernel;
    unsigned grid[3] = {1, 1, 1};
    unsigned block[3] = {1, 1, 1};
    unsigned sharedBytes = 0;
    CUdevice device = 0;
    double seconds = 0.0;
    // The launch's abandon check ended it before all its blocks ran.
    bool abandoned = false;
};

// Puts the driver back as a fresh process finds it: not initialised, version 7000, the default
// device, no faults, empty logs. Whatever callers left alive is released.
void reset();

void setDriverVersion(int version);
// Replaces the device list; the enumeration reports the handles in this order.
void setDevices(const std::vector<DeviceConfig>& devices);
// Threads that run the blocks of one device's launches (0: one per core).
void setWorkersPerDevice(unsigned workers);
// Every byte of fresh device memory and arrays holds this until written: a GPU's memory is
// undefined, and a missing clear must not hide behind zeros. Reset restores the default.
constexpr unsigned char freshMemoryPattern = 0xFF;
void setFreshMemoryPattern(unsigned char byte);
// Bytes of allocations written with the pattern since the last reset (an allocation's tail past
// its size aside): an upload that overwrites a fresh allocation whole writes every byte once.
std::uint64_t freshFilledBytes();

// Launches made by the calling thread from now on ask the check before each block they hand out;
// once it answers true a launch hands out no further block and returns as a completed launch
// does, with what the blocks it ran wrote. A GPU runs a launch to its end, but a restart drops
// the samples of the launch in flight anyway: on the CPU, waiting for them would only delay the
// restarted image. An empty check removes it.
void setLaunchAbandonCheck(std::function<bool()> check);

// Where the driver reports what a kernel did wrong that no call's result tells (a texture or
// global the module does not declare): the engine's log, once it has set it. Without a sink (a
// fresh driver) the lines go to the standard error; an empty sink puts that back.
void setMessageSink(std::function<void(const std::string&)> sink);

// The use-th call (from 1, counted from now) of the named entry point fails with the code and
// has no effect.
void failCall(const std::string& call, unsigned use, CUresult code);
// The launch-th launch of the kernel entry fails on the device: the block functions do not run,
// and from then on every call in that context answers 719 (the next synchronisation first), as
// on a GPU, until the context is destroyed. So does a kernel that reads outside device memory.
void failLaunch(const std::string& entry, unsigned launch);
// Forgets the injected failures and what they did: a context a failure made unusable works
// again, in place of the fresh context a program would make (for tests of one failure's report).
void clearFaults();

std::vector<CallRecord> callLog();
std::vector<LaunchRecord> launchLog();
void clearLogs();
// Calls of one entry point in the call log, in order.
std::vector<CallRecord> calls(const std::string& call);

// What callers created and have not released: contexts, allocations, arrays, modules and host
// registrations, one line each.
std::vector<std::string> leaks();

} // namespace cudaStandIn
