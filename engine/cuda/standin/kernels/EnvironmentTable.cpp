/*
 * Computes the size and cell weights of the environment's sampling table and draws cells from it.
 * sample searches the row distribution, then that row's stretch of the cell distribution, and
 * takes the probability from cellProbability. Both distributions are exclusive and must ascend,
 * with the final 1 implied.
 */
#include "cuda/standin/kernels/EnvironmentTable.h"

#include <algorithm>
#include <cmath>

namespace cudaStandIn {
namespace environmentTable {

namespace {

constexpr float pi = 3.14159265358979f;

// The last position of [first, first + count) whose value is at most target, skipping
// positions of zero probability (equal to their successor); 0 when none is.
std::uint32_t lastAtMost(const float* first, std::uint32_t count, float target)
{
    // In {0, 0.3, 0.3, 0.8} a target of 0.3 gives position 2, passing over the empty position 1.
    const float* after = std::upper_bound(first, first + count, target);
    return after == first ? 0 : static_cast<std::uint32_t>(after - first - 1);
}

} // namespace

std::size_t floatCount(std::uint32_t width, std::uint32_t height)
{
    // Widened before multiplying, so large sizes don't wrap at 32 bits.
    const std::size_t cells = std::size_t{width} * height;
    // Only the cells are rounded up: 20 x 10 takes 10 + 256 = 266 floats.
    return height + (cells + 255) / 256 * 256;
}

float luminance(const Float4& value)
{
    return 0.2126f * value.x + 0.7152f * value.y + 0.0722f * value.z;
}

float cellWeight(const Float4& value, std::uint32_t row, std::uint32_t height)
{
    // Elevation of the row's centre: row 0 of 2 lies at -π/4.
    const float elevation = ((static_cast<float>(row) + 0.5f) / static_cast<float>(height) - 0.5f) * pi;
    const float weight = luminance(value) * std::cos(elevation);
    return std::isfinite(weight) && weight > 0.0f ? weight : 0.0f;
}

float cellProbability(const float* table, std::uint32_t width, std::uint32_t height, std::uint32_t column,
                      std::uint32_t row)
{
    const std::size_t cells = std::size_t{width} * height;
    const std::size_t cell = std::size_t{row} * width + column;
    if (cell >= cells)
        return 0.0f;
    const float* cdf = table + height;
    const float next = cell + 1 < cells ? cdf[cell + 1] : 1.0f;
    return std::max(0.0f, next - cdf[cell]);
}

Sample sample(const float* table, std::uint32_t width, std::uint32_t height, float u1, float u2)
{
    Sample chosen;
    if (width == 0 || height == 0)
        return chosen;
    chosen.row = lastAtMost(table, height, u1);
    const float rowStart = table[chosen.row];
    const float rowEnd = chosen.row + 1 < height ? table[chosen.row + 1] : 1.0f;
    // Cell values run over the whole table, so u2 is rescaled to the row's share: between 0.25 and
    // 1, u2 = 0.5 becomes 0.625.
    const float target = rowStart + u2 * (rowEnd - rowStart);
    const float* rowCells = table + height + std::size_t{chosen.row} * width;
    chosen.column = lastAtMost(rowCells, width, target);
    chosen.probability = cellProbability(table, width, height, chosen.column, chosen.row);
    return chosen;
}

} // namespace environmentTable
} // namespace cudaStandIn
