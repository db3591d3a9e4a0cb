#pragma once
// The pins that both emission types declare; the texture pin and the wording of the
// illumination pin differ between them.

#include <cstdint>

#include "nodes/NodePinInfo.h"

// Items stored before these versions lack the pins: they emitted total power, always lit
// diffuse surfaces, and all fell into the first light pass.
constexpr uint32_t emitterSurfaceBrightnessSince = 2150000;
constexpr uint32_t emitterLightPassSince = 2210000;

NodePinInfo makeEmissionPowerPin();
NodePinInfo makeSurfaceBrightnessPin();
NodePinInfo makeEmissionDistributionPin();
NodePinInfo makeSamplingRatePin();
NodePinInfo makeCastIlluminationPin(const char* description);
NodePinInfo makeLightPassIdPin();
// Read only from items stored before the orientation was folded into the distribution texture.
NodePinInfo makeDeprecatedOrientationPin();
