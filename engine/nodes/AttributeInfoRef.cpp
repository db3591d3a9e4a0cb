#include "nodes/AttributeInfoRef.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

const AttributeInfo* AttributeInfoRef::table[AttributeInfoRef::tableSize] = {};

uint32_t AttributeInfoRef::numberOf(const AttributeInfo* info)
{
    static std::mutex numbering;
    static std::unordered_map<const AttributeInfo*, uint32_t> numbers;
    const std::lock_guard<std::mutex> lock(numbering);
    const auto found = numbers.find(info);
    if (found != numbers.end())
        return found->second;
    const uint32_t number = uint32_t(numbers.size()) + 1u;
    if (number >= tableSize)
        throw std::length_error("more attribute infos than a value can number");
    table[number] = info;
    numbers.emplace(info, number);
    return number;
}
