#pragma once
// The engine version that items, scene files and packages carry ("2.25"). Attribute and pin
// descriptions exist in the versions v with minVersion <= v < endVersion.

#include <cstdint>

constexpr uint32_t currentEngineVersion = 2250000;
