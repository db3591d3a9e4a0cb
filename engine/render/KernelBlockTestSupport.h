#pragma once
// Reading the fields of the byte blocks that the kernels receive, by offset.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kernelBlockTest
{

template <typename Block>
float floatAt(const Block& block, size_t offset)
{
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(block.data()) + offset, 4);
    return value;
}

template <typename Block>
int32_t intAt(const Block& block, size_t offset)
{
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(block.data()) + offset, 4);
    return value;
}

template <typename Block>
uint8_t byteAt(const Block& block, size_t offset)
{
    return reinterpret_cast<const uint8_t*>(block.data())[offset];
}

} // namespace kernelBlockTest
