#pragma once
// The 3D scale transform: one three-component float pin.

#include "api/ApiRecords.h"

#include <cstdint>

// Items stored before this version held 0 for "same as x" in their scale.
constexpr uint32_t scaleZeroMeansUnsetBefore = 1210000;

// The scale of such an item: a zero x becomes 1, then zero y and z take x.
Zizuza::Vec3<float> upgradedScale(const Zizuza::Vec3<float>& stored);
