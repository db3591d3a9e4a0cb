#pragma once
// Pin descriptions shared by the transform node types: the rotation order choice and the float
// ranges of angles, scales and translations.

#include <cstdint>

#include "nodes/EnumPinInfo.h"
#include "nodes/NodePinInfo.h"
#include "nodes/PinValueRange.h"

// Items stored before this version have no rotation order pin and rotate in the default order.
constexpr uint32_t rotationOrderPinSince = 1210000;

// The six rotation orders, default YXZ.
EnumPinInfo rotationOrderEnum();
// Unbounded, edited on a logarithmic slider from 0.001 to 1000 with the aspect lock offered.
FloatRangeInfo scaleRange(uint8_t componentCount);
// Unbounded, without slider.
FloatRangeInfo translationRange(uint8_t componentCount);

// The rotation order and angle pins of the 3D rotating transforms, which differ only in labels.
NodePinInfo makeRotationOrderPin(const char* label);
NodePinInfo makeAnglesPin(const char* label);
