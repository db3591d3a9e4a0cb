#pragma once
// The environment's sampling table as the environment kernels leave it in sky_cdf_tex, and the
// sampling that reads it. For a table of width w and height h (the sizes in cu_environment),
// n = w · h cells in rows of w, row j covering the band of spherical v from j / h to (j + 1) / h
// and column i the band of u from i / w to (i + 1) / w (see ImageTextures.h):
// - floats 0 to h - 1: for each row, the probability of the rows below it (row 0: 0);
// - floats h to h + n - 1: for each cell j · w + i, the probability of the cells before it in
//   that order (an exclusive distribution over all cells);
// - padding to a whole number of 256 cells, zero.
// A cell's weight is the luminance of the environment seen through the cell's centre times the
// cosine of its elevation, which measures the cell's solid angle; negative or non-finite
// weights count 0. A table whose weights sum to 0 (a black environment) is uniform over cells.

#include <cstddef>
#include <cstdint>

#include "contract/GeometryTypes.h"

namespace cudaStandIn {
namespace environmentTable {

// Floats the table needs: h + n rounded up to a multiple of 256.
std::size_t floatCount(std::uint32_t width, std::uint32_t height);
// Luminance of an RGB value (Rec. 709 primaries).
float luminance(const Float4& value);
// The weight of a cell of row `row` whose environment value is `value`.
float cellWeight(const Float4& value, std::uint32_t row, std::uint32_t height);

struct Sample
{
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    // The probability of having chosen this cell.
    float probability = 0.0f;
};

// Chooses a cell by two numbers of [0, 1): the first picks the row, the second the cell in it.
Sample sample(const float* table, std::uint32_t width, std::uint32_t height, float u1, float u2);
float cellProbability(const float* table, std::uint32_t width, std::uint32_t height, std::uint32_t column,
                      std::uint32_t row);

} // namespace environmentTable
} // namespace cudaStandIn
