#pragma once
// The numbers the view presets frame a compiled scene with: centre and extents of its bounds,
// and the smallest stand-off a camera keeps from the centre, so that a flat or point-like scene
// never puts the camera onto its own target.

#include <Imath/ImathVec.h>

#include "render/RenderTarget.h"

struct ViewFraming
{
    Imath::V3d centre;
    Imath::V3d extent;
    // A small distance that is still many float steps at the scene's coordinates.
    double minimalOffset = 0.0;

    // False for an empty scene (nothing to frame): the fields are then unchanged.
    bool frame(const RenderTarget::Bounds& bounds);
};
