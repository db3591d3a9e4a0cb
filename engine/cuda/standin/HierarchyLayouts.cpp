#include "cuda/standin/HierarchyLayouts.h"

#include <algorithm>

#include "geometry/DeferredRelease.h"

namespace cudaStandIn {

bool HierarchyLayouts::Key::sameMemory(const Key& other) const
{
    const ReferenceTraversal::Arrays& a = arrays;
    const ReferenceTraversal::Arrays& b = other.arrays;
    return a.nodes == b.nodes && a.nodeCount == b.nodeCount && a.references == b.references &&
           a.referenceCount == b.referenceCount && a.primitives == b.primitives && a.primitiveCount == b.primitiveCount;
}

bool HierarchyLayouts::Key::sameLeaves(const Key& other) const
{
    const ReferenceTraversal::Arrays& a = arrays;
    const ReferenceTraversal::Arrays& b = other.arrays;
    return a.references == b.references && a.referenceCount == b.referenceCount && a.primitives == b.primitives &&
           a.primitiveCount == b.primitiveCount;
}

std::shared_ptr<const WideBvh> HierarchyLayouts::layoutFor(const ReferenceTraversal::Arrays& arrays,
                                                           const HierarchyGenerations& generations, unsigned threads)
{
    if (arrays.nodeCount == 0 || arrays.displacement.isPresent())
        return nullptr;
    threads = WideBvh::threadsFor(arrays, threads);
    if (!generations.known())
        return std::make_shared<const WideBvh>(arrays, threads);
    const Key key{arrays, generations};
    const std::lock_guard<std::mutex> guard(lock);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].first.sameMemory(key) && entries[i].first.generations == generations)
        {
            std::rotate(entries.begin(), entries.begin() + std::ptrdiff_t(i), entries.begin() + std::ptrdiff_t(i) + 1);
            return entries.front().second;
        }
    std::shared_ptr<const WideBvh> made = refittedFromKept(key, threads);
    if (!made)
    {
        made = std::make_shared<const WideBvh>(arrays, threads);
        // The build's working memory (its nodes, costs and packs, several times the layout it
        // leaves) lies freed in the pieces the allocator keeps for reuse: a scene's first launch
        // would keep it resident for as long as the process lives. A refit (objects moved)
        // frees little and is the edit's road, so it gives nothing back.
        DeferredRelease::returnFreedMemory();
    }
    // No launch will ask for the layouts of the same references and primitives again: their
    // memory has been written since, or it is now walked with other nodes (objects moved, and the
    // nodes, mapped from the host's memory, were written to a new place).
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&key](const auto& entry) { return entry.first.sameLeaves(key); }),
                  entries.end());
    entries.insert(entries.begin(), {key, std::move(made)});
    std::size_t kept = 0;
    for (std::size_t i = 1; i < entries.size(); ++i)
    {
        kept += entries[i].second->bytes();
        if (i >= capacity || kept > olderBytes)
        {
            entries.erase(entries.begin() + std::ptrdiff_t(i), entries.end());
            break;
        }
    }
    return entries.front().second;
}

// After objects moved, only the nodes' boxes were written: the references and primitives are the
// same memory of the same generations, and the nodes as many. A kept layout of those is refitted
// (its boxes read again) instead of made anew, unless the hierarchy's shape changed.
std::shared_ptr<const WideBvh> HierarchyLayouts::refittedFromKept(const Key& key, unsigned threads) const
{
    const ReferenceTraversal::Arrays& now = key.arrays;
    for (const auto& [was, layout] : entries)
    {
        const bool movedOnly = was.arrays.nodeCount == now.nodeCount && was.arrays.references == now.references &&
                               was.arrays.referenceCount == now.referenceCount &&
                               was.arrays.primitives == now.primitives && was.arrays.primitiveCount == now.primitiveCount &&
                               was.generations.references == key.generations.references &&
                               was.generations.primitives == key.generations.primitives;
        if (movedOnly)
            if (std::shared_ptr<const WideBvh> refitted = WideBvh::refitted(*layout, now, threads))
                return refitted;
    }
    return nullptr;
}

std::size_t HierarchyLayouts::keptCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return entries.size();
}

} // namespace cudaStandIn
