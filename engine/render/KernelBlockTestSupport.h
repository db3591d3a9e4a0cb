#pragma once
// Reading the fields of the byte blocks that the kernels receive, by offset.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contract/ImagerBlock.h"

namespace kernelBlockTest
{

template <typename Block>
auto blockBytes(const Block& block) -> decltype(reinterpret_cast<const uint8_t*>(block.data()))
{
    return reinterpret_cast<const uint8_t*>(block.data());
}

inline const uint8_t* blockBytes(const ImagerBlock& block)
{
    return imagerBlockBytes(block);
}

template <typename Block>
float floatAt(const Block& block, size_t offset)
{
    float value;
    std::memcpy(&value, blockBytes(block) + offset, 4);
    return value;
}

template <typename Block>
int32_t intAt(const Block& block, size_t offset)
{
    int32_t value;
    std::memcpy(&value, blockBytes(block) + offset, 4);
    return value;
}

template <typename Block>
uint8_t byteAt(const Block& block, size_t offset)
{
    return blockBytes(block)[offset];
}

} // namespace kernelBlockTest
