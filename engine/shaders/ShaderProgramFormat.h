#pragma once
// TEMPORARY stand-in until the program format of the geometry branch is merged; replaced then.

#include <cstdint>
#include <vector>

#include "api/ApiRecords.h"
#include "shaders/DisplacementMaterialData.h"

constexpr uint16_t noEntry = 0xFFFE;

struct ShaderNode
{
    uint16_t words[8] = {noEntry, noEntry, noEntry, noEntry, noEntry, noEntry, noEntry, noEntry};
};

struct EmitterMaterialData
{
    int32_t kind = 0;
    float power = 0.0f;
    uint8_t surfaceBrightness = 0;
    float samplingRate = 0.0f;
};

struct MaterialRecord
{
    EmitterMaterialData emitter;
    DisplacementMaterialData displacement;
    bool roundedEdges = false;
    std::vector<uint64_t> slots;
};

#include <memory>

// TEMPORARY
template <typename T>
struct TempTracked
{
    const uint64_t* levelSource = nullptr;
    std::shared_ptr<std::vector<T>> data;
    uint64_t level = 0;
    std::vector<T>& writable()
    {
        if (!data)
            data = std::make_shared<std::vector<T>>();
        else if (data.use_count() != 1)
            data = std::make_shared<std::vector<T>>(*data);
        level = *levelSource;
        return *data;
    }
};

struct ShaderData
{
    std::shared_ptr<std::vector<ShaderNode>> shaderNodes;
    uint64_t shaderNodesLevel = 0;
    std::shared_ptr<std::vector<uint16_t>> materialIndices;
    uint64_t materialIndicesLevel = 0;
    std::shared_ptr<std::vector<uint32_t>> materialIds;
    uint64_t materialIdsLevel = 0;
    std::shared_ptr<std::vector<uint16_t>> objectLayerIndices;
    uint64_t objectLayerIndicesLevel = 0;
    std::shared_ptr<std::vector<uint32_t>> objectLayerIds;
    uint64_t objectLayerIdsLevel = 0;
    std::shared_ptr<std::vector<Zizuza::Vec4<float>>> vec4Data;
    uint64_t vec4DataLevel = 0;
    std::shared_ptr<std::vector<float>> floatData;
    uint64_t floatDataLevel = 0;
    uint64_t changeLevel = 0;
};
