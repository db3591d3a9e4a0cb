#include "geometry/scene/TransformSceneGraphNode.h"

#include <algorithm>

TransformMatrixList::~TransformMatrixList()
{
    if (count > 1)
        delete[] samples;
}

void TransformMatrixList::push_back(const Matrix& matrix)
{
    if (count == 0)
    {
        single = matrix;
        count = 1;
        return;
    }
    if (count == 1 || blockIsFull(count))
    {
        // From the single matrix to a block of two, or from a full block to one of twice its size.
        Matrix* grown = new Matrix[count == 1 ? 2 : size_t(count) * 2];
        std::copy(begin(), end(), grown);
        if (count > 1)
            delete[] samples;
        samples = grown;
    }
    samples[count++] = matrix;
}

TransformSceneGraphNode::TransformSceneGraphNode(bool inherit, SceneGraphNode* child)
    : SceneGraphNode(TRANSFORM), inherit(inherit), child(child)
{
}

TransformSceneGraphNode::TransformSceneGraphNode(bool inherit, SceneGraphNode* child, const Matrix& first)
    : TransformSceneGraphNode(inherit, child)
{
    matrices.push_back(first);
}

uint64_t TransformSceneGraphNode::estimateCount() const
{
    return child ? child->estimateCount() : 0;
}
