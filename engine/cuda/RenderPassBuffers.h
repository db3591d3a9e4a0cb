#pragma once
// The pitched device buffers one device renders its passes into, keyed by render pass id.
// Several ids may share one buffer (the three shadow passes do). The kernels find a pass's
// buffer through its kernel slot and learn which passes exist from the pass mask.

#include "cuda/CudaDevice.h"
#include "image/RenderPassCatalogue.h"

#include <cstdint>
#include <map>
#include <vector>

class RenderPassIdSet;

class RenderPassBuffers
{
public:
    RenderPassBuffers(CudaDevice& device, std::uint32_t elementSize);
    ~RenderPassBuffers();
    RenderPassBuffers(const RenderPassBuffers&) = delete;
    RenderPassBuffers& operator=(const RenderPassBuffers&) = delete;

    // For buffers added later; existing buffers keep their size.
    void setSize(std::uint32_t width, std::uint32_t height);
    std::uint32_t width() const { return bufferWidth; }
    std::uint32_t height() const { return bufferHeight; }
    std::uint32_t elementSize() const { return bytesPerElement; }

    // Exactly the passes of the set are mapped.
    bool hasPasses(const RenderPassIdSet& passes) const;
    bool addPass(RenderPassId pass);
    // One new buffer for every listed id not mapped yet; a failed allocation changes nothing.
    bool addSharedBuffer(const std::vector<RenderPassId>& passes);

    // An empty record for an id that is not mapped.
    PitchedDeviceMemory buffer(RenderPassId pass) const;
    bool find(RenderPassId pass, PitchedDeviceMemory& record) const;
    bool clear();
    bool clearRegion(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
    void freeAll();

    bool empty() const { return list.empty(); }
    const std::vector<PitchedDeviceMemory>& buffers() const { return list; }
    // Pass id to its position in buffers().
    const std::map<RenderPassId, std::size_t>& passes() const { return passMap; }

    // Ids without a mask or slot report it and contribute 0.
    std::uint32_t passMask() const;
    static std::uint32_t renderPassMask(RenderPassId pass);
    static std::uint32_t renderPassSlot(RenderPassId pass);
    // Quiet lookups for callers that skip passes without a mask or slot.
    static bool findMask(RenderPassId pass, std::uint32_t& mask);
    static bool findSlot(RenderPassId pass, std::uint32_t& slot);

private:
    CudaDevice& device;
    const std::uint32_t bytesPerElement;
    std::uint32_t bufferWidth = 0;
    std::uint32_t bufferHeight = 0;
    std::vector<PitchedDeviceMemory> list;
    std::map<RenderPassId, std::size_t> passMap;
};
