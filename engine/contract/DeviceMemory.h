#pragma once
// Records of device memory as the host holds them and as launches pass them to the kernels,
// which read a memory argument as these bytes.

#include <cstdint>

struct DeviceMemory
{
    std::uint64_t ptr = 0;
    std::uint64_t size = 0;
    bool empty() const { return ptr == 0; }
};

struct PitchedDeviceMemory
{
    std::uint64_t ptr = 0;
    std::uint32_t elementSize = 0;
    std::uint32_t width = 0;  // elements
    std::uint32_t height = 0; // rows
    std::uint32_t pitch = 0;  // bytes per row, as the driver chose it
    bool empty() const { return ptr == 0; }
};
