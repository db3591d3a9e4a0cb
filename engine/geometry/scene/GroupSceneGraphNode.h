#pragma once
// The children of a geometry group, or the transforms of a scatter, in order.

#include <vector>

#include "geometry/scene/SceneGraphNode.h"

class GroupSceneGraphNode : public SceneGraphNode
{
public:
    GroupSceneGraphNode() : SceneGraphNode(GROUP) {}

    // A null node is ignored.
    void addChild(SceneGraphNode* node);
    uint64_t estimateCount() const override;

    std::vector<RefPtr<SceneGraphNode>> children;
};
