/*
 * Defines the shared bake settings with the values they start from.
 */
#include "BakeSettings.h"

std::atomic<bool> SHADERTOTEXTURE {true};
std::atomic<bool> SHDTXT_HDR {false};
std::atomic<bool> SHDTXT_HDRDISP {true};
std::atomic<Int32> shdTextSize {128};
