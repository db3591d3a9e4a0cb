/*
 * Sets up a transform node with no matrix or one, and answers estimates from its child alone.
 */
#include "geometry/scene/TransformSceneGraphNode.h"

TransformSceneGraphNode::TransformSceneGraphNode(bool inherit, SceneGraphNode* child)
    : SceneGraphNode(TRANSFORM), inherit(inherit), child(child)
{
}

TransformSceneGraphNode::TransformSceneGraphNode(bool inherit, SceneGraphNode* child, const Matrix& first)
    : TransformSceneGraphNode(inherit, child)
{
    // Later addMatrix calls append behind this one, so it stays the shutter-open sample.
    matrices.push_back(first);
}

uint64_t TransformSceneGraphNode::estimateCount() const
{
    return child ? child->estimateCount() : 0;
}
