#pragma once
// The kernels' cu_environment, 12 bytes: which shader program entry lights the scene, whether
// it is the daylight model (whose values are cu_sunsky), and the size of the sampling table.

#include <cstdint>
#include <type_traits>

// The shader index of a black environment.
constexpr std::uint16_t blackEnvironmentIndex = 0xFFFF;

struct EnvironmentBlock
{
    std::uint16_t shaderIndex = blackEnvironmentIndex;
    std::uint8_t daylight = 0;
    std::uint8_t unused = 0;
    std::uint32_t tableWidth = 0;
    std::uint32_t tableHeight = 0;
};
static_assert(std::is_trivially_copyable<EnvironmentBlock>::value && sizeof(EnvironmentBlock) == 12,
              "the module global cu_environment holds 12 bytes");
