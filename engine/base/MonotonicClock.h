#pragma once
// The platform's monotonic tick counter (the macOS absolute time), in nanoseconds on this
// platform. Only differences and low bits mean anything.

#include <cstdint>

std::uint64_t monotonicClockTicks();
