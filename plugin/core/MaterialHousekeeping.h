// Material housekeeping: the simple illumination model through which the host's own renderer
// lights the plug-in's materials.
#pragma once

#include "c4d.h"

// The model handed to VolumeData::IlluminanceSimple: per light that reaches the point, full
// diffuse light from an ambient light, the host's area calculation for an area light, else
// |n . l| (to the light's contrast exponent) and a specular highlight to the power 5; the sums
// of diffuse and specular light times the light colours go into the cache. data is not used.
// Render threads call it at once; it writes only into rlc.
void SimpleIllumModel(VolumeData* vd, RayLightCache* rlc, void* data);
