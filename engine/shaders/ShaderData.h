#pragma once
// The compiled shader arrays as a render target snapshot carries them: for each of the eleven
// arrays a shared reference and the level of its last write, then the shader system's level.
// A freshly made record is all zero; copies share the arrays.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/RefVector.h"
#include "nodes/VersionedRef.h"
#include "shaders/ShaderImage.h"
#include "contract/ShaderNode.h"

struct ShaderData
{
    VersionedRef<RefVector<ShaderNode>> shaderNodes;
    VersionedRef<RefVector<uint16_t>> materialIndices;
    VersionedRef<RefVector<uint32_t>> materialIds;
    VersionedRef<RefVector<uint16_t>> objectLayerIndices;
    VersionedRef<RefVector<uint32_t>> objectLayerIds;
    VersionedRef<RefVector<Zizuza::Vec4<float>>> vec4Data;
    VersionedRef<RefVector<float>> floatData;
    VersionedRef<RefVector<Zizuza::Matrix<float>>> matrixData;
    VersionedRef<RefVector<float>> tableData;
    VersionedRef<RefVector<ShaderImage>> images;
    VersionedRef<RefVector<ImageLink>> imageLinks;
    uint64_t changeLevel = 0;

    // Back to the all-zero record, releasing every array this one held.
    void clear() { *this = ShaderData(); }
    // No array and every level 0.
    bool isEmpty() const;

    // Calls visit with each of the eleven array references, in the order above.
    template <typename Visit>
    void forEachArray(Visit&& visit) const
    {
        visit(shaderNodes);
        visit(materialIndices);
        visit(materialIds);
        visit(objectLayerIndices);
        visit(objectLayerIds);
        visit(vec4Data);
        visit(floatData);
        visit(matrixData);
        visit(tableData);
        visit(images);
        visit(imageLinks);
    }
};
