#pragma once
// Test support: puts a compiled scene and its shader program into a device's scene data context
// the way a render thread applies a new snapshot, so that kernels launched afterwards read what a
// real render would give them.

#include <cstdint>
#include <vector>

#include "geometry/GeometryData.h"
#include "render/RenderDevice.h"
#include "shaders/ShaderData.h"
#include "shaders/ShaderImage.h"
#include "contract/DataTextures.h"
#include "contract/ShaderNode.h"

namespace sceneUploadTest
{
// Data texture indices of the device's scene data context.
enum DataTexture : int
{
    BVH_NODES = dataTexture::bvhNodes,
    BVH_REFERENCES = dataTexture::bvhIndices,
    INSTANCE_TRANSFORMS = dataTexture::instanceMatrices,
    PRIMITIVES = dataTexture::primitives,
    PRIMITIVE_EXTRA = dataTexture::uvData,
    SHADER_NODES = dataTexture::shaderNodes,
    MATERIAL_INDICES = dataTexture::materialIndices,
    OBJECT_LAYER_INDICES = dataTexture::objectIndices,
    VEC4_DATA = dataTexture::rgbData,
    FLOAT_DATA = dataTexture::floatData,
    MATRIX_DATA = dataTexture::matrixData,
    TABLE_DATA = dataTexture::gradientData,
    MATERIAL_IDS = dataTexture::materialOrder,
    OBJECT_LAYER_IDS = dataTexture::objectOrder,
};

constexpr int sceneContext = 0;

// An empty or missing array frees its texture, as a render thread does.
template <typename T>
bool uploadArray(RenderDevice& device, int texture, const VersionedRef<RefVector<T>>& array)
{
    const bool empty = !array.ref || array.ref->empty();
    return device.setDataTexture(sceneContext, texture, empty ? nullptr : array.ref->data(),
                                 empty ? 0 : array.ref->size() * sizeof(T));
}

inline bool uploadGeometry(RenderDevice& device, const GeometryData& geometry)
{
    if (!uploadArray(device, PRIMITIVES, geometry.primitiveData) ||
        !uploadArray(device, PRIMITIVE_EXTRA, geometry.uvData) || !uploadArray(device, BVH_NODES, geometry.bvhNodes) ||
        !uploadArray(device, BVH_REFERENCES, geometry.primitiveRefs) ||
        !uploadArray(device, INSTANCE_TRANSFORMS, geometry.instanceTransforms))
        return false;
    const float bounds[6] = {geometry.bounds.min.x, geometry.bounds.min.y, geometry.bounds.min.z,
                             geometry.bounds.max.x, geometry.bounds.max.y, geometry.bounds.max.z};
    return device.uploadSceneBounds(bounds);
}

// The data arrays, then the images, then the program with its image entries pointing at the
// images' places on the device.
inline bool uploadShaders(RenderDevice& device, const ShaderData& shaders)
{
    if (!uploadArray(device, MATERIAL_INDICES, shaders.materialIndices) ||
        !uploadArray(device, OBJECT_LAYER_INDICES, shaders.objectLayerIndices) ||
        !uploadArray(device, VEC4_DATA, shaders.vec4Data) || !uploadArray(device, FLOAT_DATA, shaders.floatData) ||
        !uploadArray(device, MATRIX_DATA, shaders.matrixData) || !uploadArray(device, TABLE_DATA, shaders.tableData) ||
        !uploadArray(device, MATERIAL_IDS, shaders.materialIds) ||
        !uploadArray(device, OBJECT_LAYER_IDS, shaders.objectLayerIds))
        return false;
    std::vector<ShaderNode> program;
    if (shaders.shaderNodes.ref)
        program.assign(shaders.shaderNodes.ref->begin(), shaders.shaderNodes.ref->end());
    const ShaderImage* images = shaders.images.ref ? shaders.images.ref->data() : nullptr;
    const size_t imageCount = shaders.images.ref ? shaders.images.ref->size() : 0;
    if (!device.setImages(sceneContext, images, imageCount, program.size() * sizeof(ShaderNode)))
        return false;
    if (shaders.imageLinks.ref && !program.empty())
        device.mapImageIndices(sceneContext, images, imageCount, shaders.imageLinks.ref->data(),
                               shaders.imageLinks.ref->size(), program.data(), program.size());
    return device.setDataTexture(sceneContext, SHADER_NODES, program.empty() ? nullptr : program.data(),
                                 program.size() * sizeof(ShaderNode));
}
} // namespace sceneUploadTest
