// Free helpers of the graph area's host synchronisation.
#pragma once

#include "c4d.h"

// Moves the node's direct sub-shaders that the material does not hold yet to the front of the
// material's shader list; 1 when anything moved.
Int32 moveSubShadersToMaterial(BaseMaterial* material, BaseList2D* node);
