#include "nodes/AttributeInfoRef.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

const AttributeInfo** AttributeInfoRef::rows[AttributeInfoRef::rowCount] = {};

uint32_t AttributeInfoRef::numberOf(const AttributeInfo* info)
{
    static std::mutex numbering;
    static std::unordered_map<const AttributeInfo*, uint32_t> numbers;
    const std::lock_guard<std::mutex> lock(numbering);
    const auto found = numbers.find(info);
    if (found != numbers.end())
        return found->second;
    const uint32_t number = uint32_t(numbers.size()) + 1u;
    const uint32_t row = number >> rowBits;
    if (row >= rowCount)
        throw std::length_error("more attribute infos than a value can number");
    if (rows[row] == nullptr)
        rows[row] = new const AttributeInfo*[size_t(rowMask) + 1u]();
    rows[row][number & rowMask] = info;
    numbers.emplace(info, number);
    return number;
}
