#pragma once
// cuPassParams, the block of a pass run: several sample passes of the path tracing or direct
// lighting kernel in one launch. Each pass has a whole cuParams block of its own; a block of the
// launch renders its pixels for every pass in order, so every pixel takes the same samples in
// the same order as it would from one launch per pass. A module that lacks the global is
// launched one pass at a time.
//
// The host clears the block after the run's launches, and a run belongs only to a launch whose
// cuParams holds the run's first pass byte for byte: no later launch takes its passes.

#include <cstddef>
#include <cstdint>

#include "contract/LaunchParams.h"

namespace passRunParams {

constexpr std::uint32_t maxPasses = 8;
constexpr std::size_t passCount = 0; // u32: the passes of the run; below 2, no run
constexpr std::size_t passes = 8;    // maxPasses cuParams blocks, the run's in order
constexpr std::size_t blockBytes = passes + maxPasses * kernelParams::blockBytes;

} // namespace passRunParams
