// The environment kernels that build the sampling table of EnvironmentTable.h in place: the
// sample kernel weighs every cell, the prefix sum runs between it and the marginal kernel, and
// the marginal and normalising kernels divide the exclusive sums by the total the host read
// back. The table's width and height come from cu_environment; each kernel takes the table as
// the device memory record the host passes by value.
#include "contract/EnvironmentBlock.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/EnvironmentTable.h"
#include "cuda/standin/kernels/ImageTextures.h"

#include <cmath>
#include <cstring>

namespace cudaStandIn {

namespace {

// The host's device memory record, passed by value.
struct TableArgument
{
    std::uint64_t ptr = 0;
    std::uint64_t size = 0;
};

struct EnvironmentRecord
{
    std::uint16_t shaderIndex = blackEnvironmentIndex;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

EnvironmentRecord environmentRecord(const BlockContext& block)
{
    EnvironmentRecord record;
    std::size_t bytes = 0;
    const unsigned char* global = block.global(kernelGlobal::environment, &bytes);
    if (global == nullptr || bytes < sizeof(EnvironmentBlock))
        return record;
    EnvironmentBlock environment;
    std::memcpy(&environment, global, sizeof environment);
    record.shaderIndex = environment.shaderIndex;
    record.width = environment.tableWidth;
    record.height = environment.tableHeight;
    return record;
}

// The whole table, or null (the launch then fails) when the memory does not hold it.
float* tableOf(const BlockContext& block, void* const* arguments, const EnvironmentRecord& record)
{
    const auto table = argument<TableArgument>(arguments, 0);
    const std::size_t floats = environmentTable::floatCount(record.width, record.height);
    return block.deviceArray<float>(table.ptr, floats);
}

// Calls visit(column, row) for the cells of this 2D block's threads that lie in the table.
template <typename Visit>
void forEachCell(const BlockContext& block, const EnvironmentRecord& record, Visit&& visit)
{
    for (unsigned ty = 0; ty < block.blockDim.y; ++ty)
        for (unsigned tx = 0; tx < block.blockDim.x; ++tx)
        {
            const std::size_t column = std::size_t{block.blockIdx.x} * block.blockDim.x + tx;
            const std::size_t row = std::size_t{block.blockIdx.y} * block.blockDim.y + ty;
            if (column < record.width && row < record.height)
                visit(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
        }
}

bool usableTotal(float total)
{
    return std::isfinite(total) && total > 0.0f;
}

void sampleEnvironment(BlockContext& block, void* const* arguments)
{
    const EnvironmentRecord record = environmentRecord(block);
    float* table = tableOf(block, arguments, record);
    if (table == nullptr)
        return;
    const TextureEvaluator textures(block);
    float* weights = table + record.height;
    forEachCell(block, record, [&](std::uint32_t column, std::uint32_t row) {
        float weight = 0.0f;
        if (record.shaderIndex != blackEnvironmentIndex)
        {
            const Float3 direction =
                sphericalDirection((static_cast<float>(column) + 0.5f) / static_cast<float>(record.width),
                                   (static_cast<float>(row) + 0.5f) / static_cast<float>(record.height));
            weight = environmentTable::cellWeight(textures.environment(record.shaderIndex, direction), row,
                                                  record.height);
        }
        weights[std::size_t{row} * record.width + column] = weight;
    });
    // The prefix sum scans whole blocks of 256: the first block clears the padding behind the cells.
    if (block.blockIdx.x == 0 && block.blockIdx.y == 0)
    {
        const std::size_t cells = std::size_t{record.width} * record.height;
        const std::size_t padded = environmentTable::floatCount(record.width, record.height) - record.height;
        std::memset(weights + cells, 0, (padded - cells) * sizeof(float));
    }
}

void fillMarginal(BlockContext& block, void* const* arguments)
{
    const EnvironmentRecord record = environmentRecord(block);
    float* table = tableOf(block, arguments, record);
    if (table == nullptr)
        return;
    const auto total = argument<float>(arguments, 1);
    const float* sums = table + record.height;
    for (unsigned t = 0; t < block.blockDim.x; ++t)
    {
        const std::size_t row = std::size_t{block.blockIdx.x} * block.blockDim.x + t;
        if (row >= record.height)
            break;
        table[row] = usableTotal(total) ? sums[row * record.width] / total
                                        : static_cast<float>(row) / static_cast<float>(record.height);
    }
}

void normalize(BlockContext& block, void* const* arguments)
{
    const EnvironmentRecord record = environmentRecord(block);
    float* table = tableOf(block, arguments, record);
    if (table == nullptr)
        return;
    const auto total = argument<float>(arguments, 1);
    const float cells = static_cast<float>(std::size_t{record.width} * record.height);
    float* sums = table + record.height;
    forEachCell(block, record, [&](std::uint32_t column, std::uint32_t row) {
        const std::size_t cell = std::size_t{row} * record.width + column;
        sums[cell] = usableTotal(total) ? sums[cell] / total : static_cast<float>(cell) / cells;
    });
}

[[maybe_unused]] const bool registered =
    registerKernel({"sampleForEnvironmentCdf", {16}, {16, 16, 1}, 0, sampleEnvironment}) &&
    registerKernel({"fillMarginalEnvironmentCdf", {16, 4}, {256, 1, 1}, 0, fillMarginal}) &&
    registerKernel({"normalizeEnvironmentCdf", {16, 4}, {16, 16, 1}, 0, normalize});

} // namespace

} // namespace cudaStandIn
