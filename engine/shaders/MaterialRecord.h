#pragma once
// What the shader system keeps per compiled material node for the geometry side: its emission
// and displacement records, whether it rounds edges, and the material slots that use it.

#include <cstdint>
#include <vector>

#include "shaders/DisplacementMaterialData.h"
#include "shaders/EmitterMaterialData.h"

struct MaterialRecord
{
    EmitterMaterialData emitter;
    DisplacementMaterialData displacement;
    bool roundedEdges = false;
    // In the order the slots were added.
    std::vector<uint64_t> slots;
};
