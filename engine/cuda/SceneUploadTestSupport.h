#pragma once
// Test support: puts a compiled scene and its shader program into a device's scene data context
// the way a render thread applies a new snapshot, so that kernels launched afterwards read what a
// real render would give them.

#include <cstdint>
#include <vector>

#include "geometry/GeometryData.h"
#include "render/DataTextureUpload.h"
#include "render/RenderDevice.h"
#include "shaders/ShaderData.h"
#include "shaders/ShaderImage.h"
#include "contract/DataTextures.h"
#include "contract/ShaderNode.h"

namespace sceneUploadTest
{
constexpr int sceneContext = 0;

// An empty or missing array frees its texture, as a render thread does.
template <dataTexture::Slot slot, typename T>
bool uploadArray(RenderDevice& device, const VersionedRef<RefVector<T>>& array)
{
    return dataTextureUpload::uploadArray<slot>(device, sceneContext, array);
}

inline bool uploadGeometry(RenderDevice& device, const GeometryData& geometry)
{
    if (!uploadArray<dataTexture::primitives>(device, geometry.primitiveData) ||
        !uploadArray<dataTexture::uvData>(device, geometry.uvData) ||
        !uploadArray<dataTexture::bvhNodes>(device, geometry.bvhNodes) ||
        !uploadArray<dataTexture::bvhIndices>(device, geometry.primitiveRefs) ||
        !uploadArray<dataTexture::instanceMatrices>(device, geometry.instanceTransforms))
        return false;
    const float bounds[6] = {geometry.bounds.min.x, geometry.bounds.min.y, geometry.bounds.min.z,
                             geometry.bounds.max.x, geometry.bounds.max.y, geometry.bounds.max.z};
    return device.uploadSceneBounds(bounds);
}

// The data arrays, then the images, then the program with its image entries pointing at the
// images' places on the device.
inline bool uploadShaders(RenderDevice& device, const ShaderData& shaders)
{
    if (!uploadArray<dataTexture::materialIndices>(device, shaders.materialIndices) ||
        !uploadArray<dataTexture::objectIndices>(device, shaders.objectLayerIndices) ||
        !uploadArray<dataTexture::rgbData>(device, shaders.vec4Data) ||
        !uploadArray<dataTexture::floatData>(device, shaders.floatData) ||
        !uploadArray<dataTexture::matrixData>(device, shaders.matrixData) ||
        !uploadArray<dataTexture::gradientData>(device, shaders.tableData) ||
        !uploadArray<dataTexture::materialOrder>(device, shaders.materialIds) ||
        !uploadArray<dataTexture::objectOrder>(device, shaders.objectLayerIds))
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
    return dataTextureUpload::uploadElements<dataTexture::shaderNodes>(device, sceneContext, program.data(),
                                                                     program.size());
}
} // namespace sceneUploadTest
