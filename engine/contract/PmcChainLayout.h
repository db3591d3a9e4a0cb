#pragma once
// The layout of the PMC kernels' per-thread state, shared by the host buffers and the kernels.
// A chain state is 72 words; the host reads only the random state and the scan's two values.
// Path records are grouped: the records of a group of threads (one launch block) lie value by
// value, so that the threads of a block read neighbouring words.

#include <cstddef>
#include <cstdint>

namespace pmcLayout {

constexpr std::uint32_t chainStateBytes = 288;
constexpr std::uint32_t chainStateWords = chainStateBytes / 4;
constexpr std::uint32_t randomWords = 4;
// The scan leaves each state's exclusive prefix of the weights in the first, beside the weight.
constexpr std::uint32_t prefixWord = 9;
constexpr std::uint32_t weightWord = 10;
// Chain states are scanned in blocks of this many; their buffer holds whole blocks.
constexpr std::uint32_t scanBlockStates = 256;
// The path-record values a chosen seed carries.
constexpr std::uint32_t seedValues = 10;
// Launches before this many iterations seed the chains.
constexpr std::uint32_t seedingIterations = 15;
constexpr std::uint32_t maxDepth = 8;

// Floats per path record for a path depth (at most maxDepth).
constexpr std::uint32_t pathRecordLength(std::uint32_t depth)
{
    return 10 * depth + (depth < 5 ? 4 * (5 - depth) : 0) + 10;
}

// The float index of value v of thread t in records of `length` floats grouped by `group` threads.
constexpr std::size_t groupedIndex(std::size_t thread, std::size_t value, std::size_t length, std::size_t group)
{
    return (thread / group) * group * length + value * group + thread % group;
}

} // namespace pmcLayout
