/*
 * Seeds each render device's random generator, merges the memory figures of several devices into
 * one record, and holds the registered functions that supply devices and driver versions. A
 * constructor sends its address and a clock reading through seedTicks() and seedGenerator(), and
 * renewRandomSeed() later draws from the generator left behind. A registration must come before
 * the matching question, which otherwise gets an empty list or zero versions.
 */
#include "render/RenderDevice.h"

#include "base/MonotonicClock.h"
#include "base/NeverDestroyed.h"
#include "base/ProcessHook.h"

#include <algorithm>

namespace
{
// The generator's input: the address mixed with the clock's low 32 bits, 0 counting as 1.
std::uint64_t seedInput(std::uint64_t address, std::uint64_t clockTicks)
{
    const std::uint64_t x = address ^ (clockTicks & 0xFFFFFFFFull);
    return x == 0 ? 1 : x;
}

// The input of the device made last in this process.
std::atomic<std::uint64_t>& lastSeedInput()
{
    // Starts at 0, which seedInput() never returns, so the first device accepts its first reading.
    static std::atomic<std::uint64_t> last{0};
    return last;
}
} // namespace

Taus113Generator RenderDevice::seedGenerator(std::uint64_t address, std::uint64_t clockTicks, std::uint32_t& seed)
{
    Taus113Generator generator = Taus113Generator::seeded(seedInput(address, clockTicks));
    seed = generator.next();
    return generator;
}

std::uint64_t RenderDevice::seedTicks(std::uint64_t address, std::uint64_t (*clock)(), std::atomic<std::uint64_t>& lastInput)
{
    for (;;)
    {
        const std::uint64_t ticks = clock();
        const std::uint64_t input = seedInput(address, ticks);
        // One atomic step stores this input and fetches the one before. On a match the stored
        // value is unchanged, and only a later, different clock reading ends the loop.
        if (lastInput.exchange(input) != input)
            return ticks;
    }
}

RenderDevice::RenderDevice()
{
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(this);
    randomState = seedGenerator(address, seedTicks(address, monotonicClockTicks, lastSeedInput()), randomSeed);
}

RenderDevice::~RenderDevice() = default;

void RenderDevice::renewRandomSeed(float samplesSoFar)
{
    // -0.0f equals 0 and draws too; negative counts keep the seed.
    if (samplesSoFar == 0.0f)
        randomSeed = randomState.next();
}

DeviceMemoryStatistics DeviceMemoryStatistics::combine(const std::vector<RenderDevice*>& devices)
{
    DeviceMemoryStatistics combined;
    std::uint64_t capacity = 0;
    bool first = true;
    for (RenderDevice* device : devices)
    {
        if (device == nullptr)
            continue;
        const DeviceMemoryStatistics figures = device->memoryStatistics();
        const std::uint64_t deviceCapacity = figures.usedMemory + figures.freeMemory;
        if (first)
        {
            // Copied whole: a minimum against the zeros of a fresh record would stay 0.
            combined = figures;
            capacity = deviceCapacity;
            first = false;
            continue;
        }
        combined.usedMemory = std::max(combined.usedMemory, figures.usedMemory);
        combined.totalMemory = std::min(combined.totalMemory, figures.totalMemory);
        capacity = std::min(capacity, deviceCapacity);
        combined.rgb32Textures = std::max(combined.rgb32Textures, figures.rgb32Textures);
        combined.rgb64Textures = std::max(combined.rgb64Textures, figures.rgb64Textures);
        combined.grey8Textures = std::max(combined.grey8Textures, figures.grey8Textures);
        combined.grey16Textures = std::max(combined.grey16Textures, figures.grey16Textures);
    }
    // Uses of 5 and 1 GB with 0 and 1 GB free give capacities of 5 and 2 GB: capacity is 2, use is
    // cut from 5 to 2, and free is 0. Without that cut the unsigned subtraction would wrap around.
    capacity = std::min(capacity, combined.totalMemory);
    combined.usedMemory = std::min(combined.usedMemory, capacity);
    combined.freeMemory = capacity - combined.usedMemory;
    return combined;
}

void deleteRenderDevices(std::vector<std::unique_ptr<RenderDevice>>& devices)
{
    // Empty slots pass through reset() unharmed, and the list keeps its length until the last
    // device is gone.
    for (std::unique_ptr<RenderDevice>& device : devices)
        device.reset();
    devices.clear();
}

namespace renderDeviceDetail
{
ProcessHook<RenderDeviceEnumeration>& enumeration()
{
    static NeverDestroyed<ProcessHook<RenderDeviceEnumeration>> registered;
    return *registered;
}

ProcessHook<RenderDriverVersionQuery>& driverVersionQuery()
{
    static NeverDestroyed<ProcessHook<RenderDriverVersionQuery>> registered;
    return *registered;
}
} // namespace renderDeviceDetail

void setRenderDeviceEnumeration(RenderDeviceEnumeration enumeration)
{
    renderDeviceDetail::enumeration().set(enumeration);
}

std::vector<std::unique_ptr<RenderDevice>> createRenderDevices()
{
    const RenderDeviceEnumeration enumeration = renderDeviceDetail::enumeration().get();
    return enumeration != nullptr ? enumeration() : std::vector<std::unique_ptr<RenderDevice>>();
}

void setRenderDriverVersionQuery(RenderDriverVersionQuery query)
{
    renderDeviceDetail::driverVersionQuery().set(query);
}

RenderDriverVersions renderDriverVersions()
{
    const RenderDriverVersionQuery query = renderDeviceDetail::driverVersionQuery().get();
    return query != nullptr ? query() : RenderDriverVersions{};
}
