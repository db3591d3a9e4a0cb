#pragma once
// The record that drives one hierarchy build and receives its result. Instance hierarchies are
// built over plain boxes (binned surface-area heuristic, or Morton codes); mesh hierarchies over
// render primitives by the split builder (SBVHBuilder). All write the same 64-byte nodes.
//
// Index array of an instance hierarchy: one input number per element, grouped by leaf, the last
// entry of every leaf bitwise inverted. Of a mesh hierarchy: per leaf the primitive references,
// then one 0xFFFFFFFF.
//
#include <cstdint>
#include <string>
#include <vector>

#include "contract/BvhNode.h"
#include "contract/GeometryTypes.h"
#include "geometry/Cancelable.h"

class GeoPrimitive;

namespace Bvh
{
// (user data, percentage, text); the text is "Compiling mesh".
using ProgressCallback = void (*)(uint64_t userData, int32_t value, const char* text);

constexpr int32_t rootParent = 0x7FFFFFFF;

struct Builder
{
    enum Mode : int32_t
    {
        INSTANCE_MODE = 1
    };
    enum Method : int32_t
    {
        MORTON = 0,
        SAH = 1,
        SPLIT = 2
    };

    const CancelFlag* cancelFlag = nullptr;
    int32_t mode = 0;
    // Ranges of this many elements or fewer become leaves without a split attempt.
    int32_t minLeafSize = 1;
    // Ranges of this many elements or fewer become leaves when no split is found.
    int32_t maxLeafSize = 1;
    int32_t method = SAH;
    std::vector<VNode> nodes;
    std::vector<uint32_t> indices;
    Aabb bounds;

    // Not part of the result: the most worker threads a build may start (the builders ask for at
    // most 8), and the names of the workers that ran the last build (empty when the calling
    // thread worked alone), recorded by the workers themselves.
    int32_t threadLimit = 8;
    std::vector<std::string> workerNames;

    // Instance hierarchy over boxes[0 .. count); mode 1 makes every leaf one element.
    void build(const Aabb* boxes, size_t count, int32_t buildMode);
    // Mesh hierarchy over primitives (at least one); progress may be null. The list is let go
    // once the build has boxed its primitives, so a caller done with it moves it in.
    void buildSplit(std::vector<GeoPrimitive*> primitives, ProgressCallback progress, uint64_t progressData);
    // Empties nodes and indices, keeping their storage.
    void clear();

    // Developer aids: the first nodes and index entries as log lines, and the child boxes level by
    // level as an OBJ file "bvh<N>.obj" in the current directory (the first free N).
    void logTree() const;
    void writeBoxDump(const char* caption) const;

    void buildSah(const Aabb* boxes, size_t count);
    void buildMorton(const Aabb* boxes, size_t count);
    // The one node of a build that made none: child 0 the whole bounds, child 1 an all-zero
    // (point) box, both naming the leaf at position 0.
    void appendFallbackRoot();

    bool isCanceled() const { return cancelFlag && cancelFlag->load(std::memory_order_relaxed) != 0; }

    // Worker counts as the builders choose them for a given input size (1 = the calling thread);
    // the split builder keeps within the processors the process may use.
    static int sahThreadCount(size_t boxCount);
    static int splitThreadCount(size_t primitiveCount);
};

// dx·dy + dy·dz + dz·dx in float32.
inline float halfArea(const Aabb& box)
{
    const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
    return dx * dy + dy * dz + dz * dx;
}

// Grows box by other; an empty other adds nothing. Each corner of other grows box in turn, as
// Aabb::grow does, in selects that compile to min and max instructions: the builders' binning
// grows boxes at every reference, where branches on the values mispredict.
inline void growBox(Aabb& box, const Aabb& other)
{
    if (other.isEmpty())
        return;
    for (const Float3* corner : {&other.min, &other.max})
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            const float p = (*corner)[axis];
            box.min[axis] = p < box.min[axis] ? p : box.min[axis];
            box.max[axis] = p > box.max[axis] ? p : box.max[axis];
        }
}

// A node as the builders append it: both boxes set, references still unset.
inline VNode innerNode(const Aabb& left, const Aabb& right)
{
    VNode node;
    setChildBox(node, 0, left);
    setChildBox(node, 1, right);
    return node;
}

// The all-zero box of an absent child.
inline Aabb zeroBox()
{
    Aabb box;
    box.min = {0, 0, 0};
    box.max = {0, 0, 0};
    return box;
}
} // namespace Bvh
