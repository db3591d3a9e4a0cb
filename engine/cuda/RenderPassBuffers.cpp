#include "cuda/RenderPassBuffers.h"

#include "base/Log.h"
#include "contract/PassSlots.h"
#include "image/RenderPassIdSet.h"

namespace {

struct PassBits
{
    RenderPassId first;
    RenderPassId last;
    // mask = maskBase shl (id - first) when maskShift, else maskBase; slot = id - first + slotBase
    std::uint32_t maskBase;
    bool maskShift;
    std::uint32_t slotBase;
};

// The shadow passes share one slot: the kernels write black and coloured shadows into it.
const PassBits passBits[] = {
    {RENDER_PASS_BEAUTY, RENDER_PASS_SSS, passMaskOfSlot(passSlot::beauty), true, passSlot::beauty},
    {RENDER_PASS_LAYER_SHADOWS, RENDER_PASS_LAYER_SHADOWS, passMaskOfSlot(passSlot::layerShadows), false,
     passSlot::layerShadows},
    {RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_LAYER_BLACK_SHADOWS, passMaskBit::layerBlackShadows, false,
     passSlot::layerShadows},
    {RENDER_PASS_LAYER_COLOR_SHADOWS, RENDER_PASS_LAYER_COLOR_SHADOWS, passMaskBit::layerColourShadows, false,
     passSlot::layerShadows},
    {RENDER_PASS_LAYER_REFLECTIONS, RENDER_PASS_LIGHT_8, passMaskOfSlot(passSlot::layerReflections), true,
     passSlot::layerReflections},
};

const PassBits* bitsOf(RenderPassId pass)
{
    for (const PassBits& row : passBits)
        if (pass >= row.first && pass <= row.last)
            return &row;
    return nullptr;
}

} // namespace

RenderPassBuffers::RenderPassBuffers(CudaDevice& owner, std::uint32_t elementSize)
    : device(owner), bytesPerElement(elementSize)
{
}

RenderPassBuffers::~RenderPassBuffers()
{
    freeAll();
}

void RenderPassBuffers::setSize(std::uint32_t width, std::uint32_t height)
{
    bufferWidth = width;
    bufferHeight = height;
}

bool RenderPassBuffers::hasPasses(const RenderPassIdSet& passes) const
{
    if (passMap.size() != passes.size())
        return false;
    for (RenderPassId pass : passes)
        if (passMap.count(pass) == 0)
            return false;
    return true;
}

bool RenderPassBuffers::addPass(RenderPassId pass)
{
    return addSharedBuffer({pass});
}

bool RenderPassBuffers::addSharedBuffer(const std::vector<RenderPassId>& passes)
{
    PitchedDeviceMemory memory = device.allocPitchedMemory(bytesPerElement, bufferWidth, bufferHeight);
    if (memory.empty())
    {
        Log::error("Failed to allocate buffer for render passes");
        return false;
    }
    list.push_back(memory);
    for (RenderPassId pass : passes)
        passMap.emplace(pass, list.size() - 1);
    return true;
}

PitchedDeviceMemory RenderPassBuffers::buffer(RenderPassId pass) const
{
    PitchedDeviceMemory record;
    find(pass, record);
    return record;
}

bool RenderPassBuffers::find(RenderPassId pass, PitchedDeviceMemory& record) const
{
    const auto found = passMap.find(pass);
    if (found == passMap.end())
        return false;
    record = list[found->second];
    return true;
}

bool RenderPassBuffers::clear()
{
    bool cleared = true;
    for (const PitchedDeviceMemory& memory : list)
        cleared = device.clearPitchedMemory(memory) && cleared;
    return cleared;
}

bool RenderPassBuffers::clearRegion(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    bool cleared = true;
    for (const PitchedDeviceMemory& memory : list)
        cleared = device.clearPitchedMemoryRegion(memory, x0, y0, x1, y1) && cleared;
    return cleared;
}

void RenderPassBuffers::freeAll()
{
    for (PitchedDeviceMemory& memory : list)
        device.freePitchedMemory(memory);
    list.clear();
    passMap.clear();
}

std::uint32_t RenderPassBuffers::passMask() const
{
    std::uint32_t mask = 0;
    for (const auto& pass : passMap)
        mask |= renderPassMask(pass.first);
    return mask;
}

bool RenderPassBuffers::findMask(RenderPassId pass, std::uint32_t& mask)
{
    const PassBits* bits = bitsOf(pass);
    if (bits == nullptr)
        return false;
    mask = bits->maskShift ? bits->maskBase << (pass - bits->first) : bits->maskBase;
    return true;
}

bool RenderPassBuffers::findSlot(RenderPassId pass, std::uint32_t& slot)
{
    const PassBits* bits = bitsOf(pass);
    if (bits == nullptr)
        return false;
    slot = bits->slotBase + static_cast<std::uint32_t>(bits->maskShift ? pass - bits->first : 0);
    return true;
}

std::uint32_t RenderPassBuffers::renderPassMask(RenderPassId pass)
{
    std::uint32_t mask = 0;
    if (!findMask(pass, mask))
        reportError("no mask for \"%s\"", renderPassName(pass));
    return mask;
}

std::uint32_t RenderPassBuffers::renderPassSlot(RenderPassId pass)
{
    std::uint32_t slot = 0;
    if (!findSlot(pass, slot))
        reportError("no slot for \"%s\"", renderPassName(pass));
    return slot;
}
