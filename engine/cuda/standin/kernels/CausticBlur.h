#pragma once
// Caustic blur: once a path has scattered diffusely, the sharp lobes it meets are roughened to
// at least the blur (a GGX alpha). Light that reaches a diffuse surface by way of mirrors and
// clear glass is then found by light sampling instead of by the rare path that hits a small
// emitter through them, which trades sharp caustics for far fewer fireflies.

#include "cuda/standin/kernels/ShadingInterface.h"

namespace cudaStandIn {

void blurCaustics(shading::SurfaceClosure& closure, float blur);

} // namespace cudaStandIn
