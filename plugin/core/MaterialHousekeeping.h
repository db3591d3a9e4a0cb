// Material housekeeping: the simple illumination model through which the host's own renderer
// lights the plug-in's materials, and the copy of container ranges.
#pragma once

#include "c4d.h"

// The model handed to VolumeData::IlluminanceSimple: per light that reaches the point, full
// diffuse light from an ambient light, the host's area calculation for an area light, else
// |n . l| (to the light's contrast exponent) and a specular highlight to the power 5; the sums
// of diffuse and specular light times the light colours go into the cache. data is not used.
// Render threads call it at once; it writes only into rlc.
void SimpleIllumModel(VolumeData* vd, RayLightCache* rlc, void* data);

// Copies the entries with ids firstId to lastId (both included) that from holds into to;
// false when either container is null.
bool copyBaseContainer(const BaseContainer* from, BaseContainer* to, Int32 firstId, Int32 lastId);
