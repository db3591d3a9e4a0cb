#pragma once
// The eleven arrays of a shader program as the shader system writes them: each a TrackedArray
// stamped from the system's change level, so that filling a ShaderData hands out the current
// vectors and later writes go to private copies.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/TrackedArray.h"
#include "shaders/ShaderData.h"
#include "shaders/ShaderImage.h"
#include "contract/ShaderNode.h"

struct ShaderArrays
{
    explicit ShaderArrays(const uint64_t* changeLevel) noexcept;
    ShaderArrays(const ShaderArrays&) = delete;
    ShaderArrays& operator=(const ShaderArrays&) = delete;

    TrackedArray<ShaderNode> shaderNodes;
    TrackedArray<uint16_t> materialIndices;
    TrackedArray<uint32_t> materialIds;
    TrackedArray<uint16_t> objectLayerIndices;
    TrackedArray<uint32_t> objectLayerIds;
    TrackedArray<Zizuza::Vec4<float>> vec4Data;
    TrackedArray<float> floatData;
    TrackedArray<Zizuza::Matrix<float>> matrixData;
    TrackedArray<float> tableData;
    TrackedArray<ShaderImage> images;
    TrackedArray<ImageLink> imageLinks;

    // Shares every array with the record and gives it the system's level.
    void publishTo(ShaderData& target) const;

private:
    const uint64_t* level;
};
