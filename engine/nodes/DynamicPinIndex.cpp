#include "nodes/DynamicPinIndex.h"

#include <algorithm>
#include <functional>

uint32_t DynamicPinIndex::hashOf(const std::string& name)
{
    const size_t hash = std::hash<std::string>()(name);
    return uint32_t(hash ^ (hash >> 32));
}

void DynamicPinIndex::set(const std::string& name, uint32_t position)
{
    const Entry entry{hashOf(name), position};
    if (many)
    {
        const auto range = many->equal_range(entry.first);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == position)
                return;
        many->emplace(entry);
        return;
    }
    if (std::find(few.begin(), few.end(), entry) != few.end())
        return;
    if (few.size() < listBound)
    {
        few.push_back(entry);
        return;
    }
    auto table = std::make_unique<std::unordered_multimap<uint32_t, uint32_t>>(few.begin(), few.end());
    table->emplace(entry);
    many = std::move(table);
    std::vector<Entry>().swap(few);
}

void DynamicPinIndex::erase(const std::string& name, uint32_t position)
{
    const Entry entry{hashOf(name), position};
    if (many)
    {
        const auto range = many->equal_range(entry.first);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == position)
            {
                many->erase(it);
                return;
            }
        return;
    }
    const auto found = std::find(few.begin(), few.end(), entry);
    if (found != few.end())
        few.erase(found);
}

void DynamicPinIndex::clear()
{
    std::vector<Entry>().swap(few);
    many.reset();
}

void DynamicPinIndex::swap(DynamicPinIndex& other) noexcept
{
    few.swap(other.few);
    many.swap(other.many);
}
