#include "nodes/DynamicPinIndex.h"

const uint32_t* DynamicPinIndex::find(const std::string& name) const
{
    if (many)
    {
        const auto found = many->find(name);
        return found == many->end() ? nullptr : &found->second;
    }
    for (const auto& entry : few)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

void DynamicPinIndex::set(const std::string& name, uint32_t position)
{
    if (many)
    {
        (*many)[name] = position;
        return;
    }
    for (auto& entry : few)
        if (entry.first == name)
        {
            entry.second = position;
            return;
        }
    if (few.size() < listBound)
    {
        few.emplace_back(name, position);
        return;
    }
    auto tree = std::make_unique<std::map<std::string, uint32_t>>();
    for (auto& entry : few)
        tree->emplace(std::move(entry.first), entry.second);
    (*tree)[name] = position;
    many = std::move(tree);
    std::vector<std::pair<std::string, uint32_t>>().swap(few);
}

void DynamicPinIndex::erase(const std::string& name)
{
    if (many)
    {
        many->erase(name);
        return;
    }
    for (auto it = few.begin(); it != few.end(); ++it)
        if (it->first == name)
        {
            few.erase(it);
            return;
        }
}

void DynamicPinIndex::clear()
{
    std::vector<std::pair<std::string, uint32_t>>().swap(few);
    many.reset();
}

void DynamicPinIndex::swap(DynamicPinIndex& other) noexcept
{
    few.swap(other.few);
    many.swap(other.many);
}
