#pragma once
// The process-wide registry of host buffers that kernels read in place: each buffer is
// registered with the driver once, inside a private context, whichever devices use it; the
// registry counts the users per device, keeps to the RAM limit of the out-of-core preferences,
// and unregisters a buffer when its last user lets go.

#include "cuda/CudaDevice.h"
#include "render/OutOfCorePreferences.h"

#include <atomic>
#include <cstdint>

std::uint64_t outOfCoreMemoryUsed();
// Registers (or shares) the buffer for the device; null after an error line.
OutOfCoreHandle acquireOutOfCoreMemory(CudaDevice& device, const OutOfCoreHandle& buffer);
// The device stops using the buffer; the handle is cleared.
bool releaseOutOfCoreMemory(OutOfCoreHandle& handle, std::uint32_t deviceIndex);
// The device stops using every buffer; the private context goes with the last entry.
bool releaseDeviceOutOfCoreMemory(std::uint32_t deviceIndex);
// The address kernels read the buffer at, or 0 after an error line.
std::uint64_t outOfCoreDevicePointer(const OutOfCoreHandle& handle);
