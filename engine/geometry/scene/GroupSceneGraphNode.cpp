/*
 * Keeps a group's child nodes in order and sums their estimates recursively; an empty group gives
 * 0.
 */
#include "geometry/scene/GroupSceneGraphNode.h"

void GroupSceneGraphNode::addChild(SceneGraphNode* node)
{
    if (node)
        children.emplace_back(node);
}

uint64_t GroupSceneGraphNode::estimateCount() const
{
    uint64_t count = 0;
    for (const RefPtr<SceneGraphNode>& child : children)
        count += child->estimateCount();
    return count;
}
