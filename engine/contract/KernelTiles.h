#pragma once
// The tiles of the screen-space kernels: launch blocks 2 * tileUnit pixels wide and tileHeight
// rows high, to which the host pads films and post-processing rows.

#include <cstdint>

namespace kernelTiles {
constexpr std::uint32_t tileUnit = 4;
constexpr std::uint32_t tileWidth = 2 * tileUnit;
constexpr std::uint32_t tileHeight = 16;
} // namespace kernelTiles
