#include "shaders/ShaderSystemArrays.h"

#include "app/Log.h"

ShaderSystemArrays::ShaderSystemArrays(const uint64_t* levelSource)
{
    shaderNodes.levelSource = levelSource;
    materialIndices.levelSource = levelSource;
    materialIds.levelSource = levelSource;
    objectLayerIndices.levelSource = levelSource;
    objectLayerIds.levelSource = levelSource;
    vec4Data.levelSource = levelSource;
    floatData.levelSource = levelSource;
}

void ShaderSystemArrays::reset(uint64_t level)
{
    auto drop = [level](auto& array) {
        array.data.reset();
        array.level = level;
    };
    drop(shaderNodes);
    drop(materialIndices);
    drop(materialIds);
    drop(objectLayerIndices);
    drop(objectLayerIds);
    drop(vec4Data);
    drop(floatData);
}

namespace shaderArraysDetail
{
template <typename T>
uint16_t append(TempTracked<T>& array, const T& value)
{
    auto& elements = array.writable();
    if (elements.size() >= noEntry)
    {
        reportError("too many");
        return noEntry;
    }
    elements.push_back(value);
    return uint16_t(elements.size() - 1);
}
} // namespace shaderArraysDetail

uint16_t ShaderSystemArrays::appendEntry()
{
    return shaderArraysDetail::append(shaderNodes, ShaderNode{});
}

size_t ShaderSystemArrays::entryCount() const
{
    return shaderNodes.data ? shaderNodes.data->size() : 0;
}

uint16_t ShaderSystemArrays::word(uint16_t entry, int word) const
{
    if (entry >= entryCount() || word < 0 || word > 7)
        return noEntry;
    return (*shaderNodes.data)[entry].words[word];
}

void ShaderSystemArrays::setWord(uint16_t entry, int word, uint16_t value)
{
    if (entry >= entryCount() || word < 0 || word > 7)
        return;
    shaderNodes.writable()[entry].words[word] = value;
}

uint16_t ShaderSystemArrays::appendFloat(float value)
{
    return shaderArraysDetail::append(floatData, value);
}

size_t ShaderSystemArrays::floatCount() const
{
    return floatData.data ? floatData.data->size() : 0;
}

float ShaderSystemArrays::floatAt(uint64_t index) const
{
    return index < floatCount() ? (*floatData.data)[index] : 0.0f;
}

void ShaderSystemArrays::setFloat(uint64_t index, float value)
{
    if (index < floatCount())
        floatData.writable()[index] = value;
}

uint16_t ShaderSystemArrays::appendVec4(const Zizuza::Vec4<float>& value)
{
    return shaderArraysDetail::append(vec4Data, value);
}

size_t ShaderSystemArrays::vec4Count() const
{
    return vec4Data.data ? vec4Data.data->size() : 0;
}

Zizuza::Vec4<float> ShaderSystemArrays::vec4At(uint64_t index) const
{
    if (!vec4Data.data || index >= vec4Data.data->size())
        return {0, 0, 0, 0};
    return (*vec4Data.data)[index];
}

void ShaderSystemArrays::setVec4(uint64_t index, const Zizuza::Vec4<float>& value)
{
    if (vec4Data.data && index < vec4Data.data->size())
        vec4Data.writable()[index] = value;
}

void ShaderSystemArrays::reserveMaterialSlots(size_t count)
{
    materialIndices.writable().reserve(count);
    materialIds.writable().reserve(count);
}

void ShaderSystemArrays::appendMaterialSlot(uint16_t entry, uint32_t id)
{
    materialIndices.writable().push_back(entry);
    materialIds.writable().push_back(id);
}

void ShaderSystemArrays::reserveObjectLayerSlots(size_t count)
{
    objectLayerIndices.writable().reserve(count);
    objectLayerIds.writable().reserve(count);
}

void ShaderSystemArrays::appendObjectLayerSlot(uint16_t entry, uint32_t id)
{
    objectLayerIndices.writable().push_back(entry);
    objectLayerIds.writable().push_back(id);
}

void ShaderSystemArrays::publish(ShaderData& out, uint64_t changeLevel)
{
    out.shaderNodes = shaderNodes.data;
    out.shaderNodesLevel = shaderNodes.level;
    out.materialIndices = materialIndices.data;
    out.materialIndicesLevel = materialIndices.level;
    out.materialIds = materialIds.data;
    out.materialIdsLevel = materialIds.level;
    out.objectLayerIndices = objectLayerIndices.data;
    out.objectLayerIndicesLevel = objectLayerIndices.level;
    out.objectLayerIds = objectLayerIds.data;
    out.objectLayerIdsLevel = objectLayerIds.level;
    out.vec4Data = vec4Data.data;
    out.vec4DataLevel = vec4Data.level;
    out.floatData = floatData.data;
    out.floatDataLevel = floatData.level;
    out.changeLevel = changeLevel;
}
