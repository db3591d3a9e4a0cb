#include "geometry/bvh/BvhFragment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geometry/bvh/BuildWorkers.h"

namespace bvhFragmentTest
{
// A node whose two children have real boxes, so that a mesh layout rebases both references.
Bvh::VNode nodeWith(int32_t first, int32_t second)
{
    Bvh::VNode node;
    for (int side = 0; side < 2; ++side)
    {
        node.childBounds[side][0] = {0.0f, 0.0f, float(side)};
        node.childBounds[side][1] = {1.0f, 1.0f, float(side) + 1.0f};
    }
    node.child[0] = first;
    node.child[1] = second;
    return node;
}

// A chain of nodes, each with a leaf of its own (entry count varying) beside the next node; the
// last node has two leaves. References are local to the fragment.
Bvh::Fragment chain(size_t nodes, uint32_t seed)
{
    Bvh::Fragment part;
    for (size_t n = 0; n < nodes; ++n)
    {
        const auto leaf = [&] {
            const int32_t value = ~int32_t(part.indices.size());
            for (uint32_t e = 0; e <= (seed + uint32_t(n)) % 3; ++e)
                part.indices.push_back(seed * 1000 + uint32_t(n) + e);
            part.indices.push_back(Bvh::emptyChild);
            return value;
        };
        const int32_t own = leaf();
        const int32_t next = n + 1 < nodes ? int32_t(n + 1) * 4 : leaf();
        part.nodes.push_back(nodeWith(next, own));
    }
    part.rootValue = 0;
    return part;
}

// A top of full depth whose lowest nodes give slot 0 to a part and slot 1 to a leaf of the top,
// the parts of unequal sizes; or, with a deferred root, the top is one part.
struct Tree
{
    Bvh::Fragment top;
    std::vector<Bvh::Fragment> parts;
};

Tree makeTree(int depth, size_t partNodes, bool rootDeferred)
{
    Tree tree;
    if (rootDeferred)
    {
        tree.top.rootPart = 0;
        tree.parts.push_back(chain(partNodes, 1));
        return tree;
    }
    const int32_t inner = (1 << depth) - 1;
    for (int32_t n = 0; n < inner; ++n)
    {
        const int32_t left = 2 * n + 1, right = 2 * n + 2;
        if (left < inner)
        {
            tree.top.nodes.push_back(nodeWith(left * 4, right * 4));
            continue;
        }
        const int32_t leaf = ~int32_t(tree.top.indices.size());
        tree.top.indices.insert(tree.top.indices.end(), {uint32_t(n), Bvh::emptyChild});
        tree.top.nodes.push_back(nodeWith(0, leaf));
        tree.top.defer(n, 0, int32_t(tree.parts.size()));
        tree.parts.push_back(chain(partNodes + size_t(n) * 37, uint32_t(n)));
    }
    tree.top.rootValue = 0;
    return tree;
}

struct Laid
{
    std::vector<Bvh::VNode> nodes;
    std::vector<uint32_t> indices;
};

Laid layOut(Tree tree, bool rootSlotZeroFirst, BuildWorkers* workers)
{
    Laid laid;
    Bvh::layOut(tree.top, tree.parts, rootSlotZeroFirst, true, Cancelable(), laid.nodes, laid.indices, workers);
    return laid;
}
} // namespace bvhFragmentTest

using namespace bvhFragmentTest;

// The workers copy the parts into the places this thread gives them, in groups of many
// megabytes with the pages faulted in ahead: the same bytes as the layout on one thread, for
// trees of one small group and of several groups, with the root a part or a top node.
TEST(BvhFragment, LayoutsWithWorkersAreTheOneThreadLayoutByteForByte)
{
    const struct
    {
        int depth;
        size_t partNodes;
        bool rootDeferred, rootSlotZeroFirst;
    } cases[] = {{3, 20, false, false}, {3, 20, false, true}, {6, 9000, false, false}, {1, 600000, true, false}};
    std::vector<std::string> names;
    BuildWorkers workers("layout ", 4, names);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", " << c.partNodes << " nodes a part");
        const Tree tree = makeTree(c.depth, c.partNodes, c.rootDeferred);
        const Laid alone = layOut(tree, c.rootSlotZeroFirst, nullptr);
        const Laid together = layOut(tree, c.rootSlotZeroFirst, &workers);
        ASSERT_EQ(together.nodes.size(), alone.nodes.size());
        EXPECT_EQ(std::memcmp(together.nodes.data(), alone.nodes.data(), alone.nodes.size() * sizeof(Bvh::VNode)), 0);
        EXPECT_EQ(together.indices, alone.indices);
    }
}
