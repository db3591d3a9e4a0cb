// The render settings that the shader baking reads: whether host shaders the conversion has no
// engine node for are baked into images, whether bakes of the standard slots and of
// displacement are float images, and the edge length of a bake. The render settings store and
// load them; they live outside the settings so that a bake never waits for the settings.
#pragma once

#include <atomic>

#include "c4d.h"

extern std::atomic<bool> SHADERTOTEXTURE;
extern std::atomic<bool> SHDTXT_HDR;
extern std::atomic<bool> SHDTXT_HDRDISP;
extern std::atomic<Int32> shdTextSize;
