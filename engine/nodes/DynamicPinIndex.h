#pragma once
// The positions of a node's dynamic pins by name, as a map of names to positions. Most nodes hold
// a pin or two (a mesh's material slot, a scene of millions of them), so a few names are kept in
// a short list; a node with many (a group of a large scene's objects) looks them up in a tree,
// made when the list would outgrow its bound.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DynamicPinIndex
{
public:
    // The position registered for the name, or null.
    const uint32_t* find(const std::string& name) const;
    // Registers the name at the position, over any position it had.
    void set(const std::string& name, uint32_t position);
    void erase(const std::string& name);
    void clear();
    void swap(DynamicPinIndex& other) noexcept;

private:
    static constexpr size_t listBound = 8;

    std::vector<std::pair<std::string, uint32_t>> few;
    // Once made, it holds every name and the list is empty.
    std::unique_ptr<std::map<std::string, uint32_t>> many;
};
