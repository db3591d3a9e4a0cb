#pragma once
// The wide layouts (WideBvh) of the hierarchies one module's launches read. A launch asks for the
// layout of the hierarchy its scene textures hold; the first launch that finds them holding
// contents not laid out yet makes it, and the launch hands it to its blocks. The scene and the
// material previews (the other data context) are bound by turns, so a few layouts are kept,
// newest first.
//
// A layout is kept for the write generations of the memory it was made from
// (TextureView::generation): memory written since has other generations, and is laid out again.
// Where a generation is not known, the bytes may have changed at any time: such a layout is made
// for the launch and not kept. A hierarchy whose nodes alone were written since (objects moved)
// gets a kept layout refitted to its new boxes where the shape allows.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "contract/ReferenceTraversal.h"
#include "cuda/standin/WideBvh.h"

namespace cudaStandIn {

// The write generations of a hierarchy's nodes, references and primitives; 0 where not known.
struct HierarchyGenerations
{
    std::uint64_t nodes = 0, references = 0, primitives = 0;

    bool known() const { return nodes != 0 && references != 0 && primitives != 0; }
    bool operator==(const HierarchyGenerations& other) const
    {
        return nodes == other.nodes && references == other.references && primitives == other.primitives;
    }
};

class HierarchyLayouts
{
public:
    // The layout of these arrays as they are now; null when they hold no hierarchy or one with
    // displaced triangles, which the kernels walk in the binary hierarchy. One made now is made on
    // up to `threads` threads (those of the device that launches).
    std::shared_ptr<const WideBvh> layoutFor(const ReferenceTraversal::Arrays& arrays,
                                             const HierarchyGenerations& generations, unsigned threads = UINT_MAX);
    std::size_t keptCount() const;

private:
    struct Key
    {
        ReferenceTraversal::Arrays arrays;
        HierarchyGenerations generations;

        bool sameMemory(const Key& other) const;
        // The same memory of references and primitives, whatever the nodes.
        bool sameLeaves(const Key& other) const;
    };
    std::shared_ptr<const WideBvh> refittedFromKept(const Key& key, unsigned threads) const;

    static constexpr std::size_t capacity = 4;
    // Past the newest layout, the older ones keep no more memory than this.
    static constexpr std::size_t olderBytes = std::size_t(512) << 20;

    mutable std::mutex lock;
    std::vector<std::pair<Key, std::shared_ptr<const WideBvh>>> entries;
};

} // namespace cudaStandIn
