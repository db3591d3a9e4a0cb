// The prefix-sum kernels: an exclusive scan of 32-bit floats in blocks of 256 elements. The scan
// kernel leaves each block's exclusive sums in place and its total in the block sums; once
// those sums are scanned in turn, the offsets kernel adds each block's offset to its elements.
#include "cuda/standin/KernelApi.h"

#include <cstring>

namespace cudaStandIn {

namespace {

constexpr unsigned elementsPerBlock = 256;

void scanBlocks(BlockContext& block, void* const* arguments)
{
    const auto sumsAddress = argument<CUdeviceptr>(arguments, 0);
    const auto dataAddress = argument<CUdeviceptr>(arguments, 1);
    const std::size_t index = block.blockIdx.x;
    float* data = block.deviceArray<float>(dataAddress + index * elementsPerBlock * sizeof(float), elementsPerBlock);
    float* sum = block.deviceArray<float>(sumsAddress + index * sizeof(float), 1);
    if (data == nullptr || sum == nullptr)
        return;
    // The block's elements go through shared memory, as the device kernel stages them.
    auto* staged = reinterpret_cast<float*>(block.shared);
    std::memcpy(staged, data, elementsPerBlock * sizeof(float));
    float running = 0.0f;
    for (unsigned i = 0; i < elementsPerBlock; ++i)
    {
        const float value = staged[i];
        staged[i] = running;
        running += value;
    }
    std::memcpy(data, staged, elementsPerBlock * sizeof(float));
    *sum = running;
}

void addOffsets(BlockContext& block, void* const* arguments)
{
    const auto sumsAddress = argument<CUdeviceptr>(arguments, 0);
    const auto dataAddress = argument<CUdeviceptr>(arguments, 1);
    const std::size_t index = block.blockIdx.x;
    float* data = block.deviceArray<float>(dataAddress + index * elementsPerBlock * sizeof(float), elementsPerBlock);
    const float* offset = block.deviceArray<float>(sumsAddress + index * sizeof(float), 1);
    if (data == nullptr || offset == nullptr)
        return;
    for (unsigned i = 0; i < elementsPerBlock; ++i)
        data[i] += *offset;
}

[[maybe_unused]] const bool registered =
    registerKernel({"do_cumsum_scan_blocks", {8, 8}, {128, 1, 1}, elementsPerBlock * sizeof(float), scanBlocks}) &&
    registerKernel({"do_cumsum_add_offsets", {8, 8}, {128, 1, 1}, 0, addOffsets});

} // namespace

} // namespace cudaStandIn
