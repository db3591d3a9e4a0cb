#pragma once
// The render scene graph: a small tree of shared nodes that holds only what the scene compile
// needs (mesh geometry identities, transforms with their motion samples, material and
// object-layer slot ranges). The scene graph builds it; a snapshot keeps it alive while it
// compiles. A node reached along several paths is one shared object, so the tree is a DAG.

#include <cstddef>
#include <cstdint>
#include <new>

#include "nodes/NodeBlockAllocator.h"
#include "nodes/RefCounter.h"

namespace sceneGraphNodePool
{
// The node classes a large scene holds one or two of an object (meshes and instance transforms)
// come from the node pool at their own size: the heap would add its header to each and round
// its 104 bytes up to 112. A class derived from one, of another size, comes from the heap.
template <typename Node>
void* allocate(size_t size)
{
    return size == sizeof(Node) ? static_cast<void*>(NodeBlockAllocator<Node>().allocate(1)) : ::operator new(size);
}

template <typename Node>
void release(void* memory, size_t size) noexcept
{
    if (size == sizeof(Node))
        NodeBlockAllocator<Node>().deallocate(static_cast<Node*>(memory), 1);
    else
        ::operator delete(memory);
}
} // namespace sceneGraphNodePool

class SceneGraphNode : public RefCounter
{
public:
    enum Kind : int32_t
    {
        MESH = 0,
        GROUP = 1,
        TRANSFORM = 2
    };

    // The compile dispatches on this field rather than on the virtual table.
    const int32_t kind;

    explicit SceneGraphNode(int32_t nodeKind) : kind(nodeKind) {}
    ~SceneGraphNode() override = default;

    // A rough count of the meshes below, for the combined mesh source's triangle estimate.
    virtual uint64_t estimateCount() const = 0;

    // Written by the scene compile that reached the node last from the root without a transform
    // above it: that compile's lineage stamp, the node's instances in that compile's list, and
    // whether the compile reached it along several paths. A later compile of the same lineage
    // takes an unshared node's instances from there without visiting its subtree.
    mutable uint64_t compiledStamp = 0;
    mutable uint32_t compiledFirst = 0;
    mutable uint32_t compiledCount = 0;
    mutable bool compiledShared = false;
};
