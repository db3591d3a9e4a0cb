#pragma once
// The cost model the build benchmarks rate a hierarchy by: the expected cost of a random ray,
// traversal 1 per inner node and intersection 1 per primitive reference, each weighted by the
// surface area of its box relative to the root's.

#include <cstddef>

#include "geometry/bvh/BvhBuilder.h"

inline double sahCost(const Bvh::Builder& tree)
{
    if (tree.nodes.empty())
        return 0.0;
    Aabb root = Bvh::childBox(tree.nodes[0], 0);
    if (!Bvh::isUnusableBox(Bvh::childBox(tree.nodes[0], 1)))
        Bvh::growBox(root, Bvh::childBox(tree.nodes[0], 1));
    const double rootArea = Bvh::halfArea(root);
    double cost = 1.0;
    for (const Bvh::VNode& node : tree.nodes)
        for (int c = 0; c < 2; ++c)
        {
            const Aabb box = Bvh::childBox(node, c);
            if (Bvh::isUnusableBox(box))
                continue;
            const double share = Bvh::halfArea(box) / rootArea;
            if (node.child[c] >= 0)
            {
                cost += share;
                continue;
            }
            size_t count = 0;
            for (size_t i = size_t(~node.child[c]); i < tree.indices.size() && tree.indices[i] != Bvh::emptyChild; ++i)
                ++count;
            cost += share * double(count);
        }
    return cost;
}
