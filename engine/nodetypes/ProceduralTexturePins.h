#pragma once
// Pins that several procedural texture types declare alike.

#include <cstdint>

#include "nodes/NodePinInfo.h"

// A texture pin whose default is the grey v, unbounded above, with a float texture as value node.
NodePinInfo makeGreyTexturePin(PinId id, const char* label, float v, const char* description);
// "Power": brightness of the fractal textures, default 0.9.
NodePinInfo makeTexturePowerPin();
// "Octaves" up to 16, default 5, from the given lowest count.
NodePinInfo makeOctavesPin(int32_t minimum);
// "Gamma" of the output, 0.01 to 100, default 1, edited logarithmically.
NodePinInfo makeOutputGammaPin(uint32_t minVersion = 0);
// A bool pin with a bool value node.
NodePinInfo makeSwitchPin(PinId id, const char* label, bool defaultValue, const char* description,
                          uint32_t minVersion = 0);
