#pragma once
// The shader system's eleven compiled arrays, each stamped with the system's change level when
// written. Every write copies an array that a snapshot still holds first, so snapshots never
// change; every append goes through the 16-bit helpers, which refuse positions beyond the
// format's range with noEntry.

#include <cstddef>
#include <cstdint>

#include "shaders/ShaderProgramFormat.h"

class ShaderSystemArrays
{
public:
    explicit ShaderSystemArrays(const uint64_t* levelSource);

    // Every array absent, stamped with the level.
    void reset(uint64_t level);

    uint16_t appendEntry();
    size_t entryCount() const;
    uint16_t word(uint16_t entry, int word) const;
    void setWord(uint16_t entry, int word, uint16_t value);

    uint16_t appendFloat(float value);
    size_t floatCount() const;
    float floatAt(uint64_t index) const;
    void setFloat(uint64_t index, float value);

    uint16_t appendVec4(const Zizuza::Vec4<float>& value);
    size_t vec4Count() const;
    Zizuza::Vec4<float> vec4At(uint64_t index) const;
    void setVec4(uint64_t index, const Zizuza::Vec4<float>& value);

    void reserveMaterialSlots(size_t count);
    void appendMaterialSlot(uint16_t entry, uint32_t id);
    void reserveObjectLayerSlots(size_t count);
    void appendObjectLayerSlot(uint16_t entry, uint32_t id);

    // References to the arrays and their levels; an absent image array is created empty first.
    void publish(ShaderData& out, uint64_t changeLevel);

private:
    TempTracked<ShaderNode> shaderNodes;
    TempTracked<uint16_t> materialIndices;
    TempTracked<uint32_t> materialIds;
    TempTracked<uint16_t> objectLayerIndices;
    TempTracked<uint32_t> objectLayerIds;
    TempTracked<Zizuza::Vec4<float>> vec4Data;
    TempTracked<float> floatData;
};
