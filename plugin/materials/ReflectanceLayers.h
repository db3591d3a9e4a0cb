// The reflectance layers of the host's standard material exist from host release R16 on; R15
// and R14 reflect through the reflection and specular channels. This unit is compiled per host
// release: everything else asks it which form the host has.
#pragma once

#include "c4d.h"

// True on host releases whose standard material reflects through layers.
bool hostHasReflectanceLayers();
// The data id of the material's first reflectance layer (its parameters lie at offsets from
// it); false on a host without layers or for a material without one.
bool firstReflectanceLayerId(BaseMaterial* material, Int32& dataId);
