#pragma once
// A transformed subtree. One matrix is a static transform; several are motion samples spread
// evenly over the shutter interval, the first at shutter open and the last at shutter close.

#include "base/ApiRecords.h"
#include "geometry/scene/MatrixSamples.h"
#include "geometry/scene/SceneGraphNode.h"

class TransformSceneGraphNode : public SceneGraphNode
{
public:
    using Matrix = Zizuza::Matrix<float>;

    // child may be null.
    TransformSceneGraphNode(bool inherit, SceneGraphNode* child);
    TransformSceneGraphNode(bool inherit, SceneGraphNode* child, const Matrix& first);

    static void* operator new(size_t size) { return sceneGraphNodePool::allocate<TransformSceneGraphNode>(size); }
    static void operator delete(void* memory, size_t size) noexcept
    {
        sceneGraphNodePool::release<TransformSceneGraphNode>(memory, size);
    }

    void addMatrix(const Matrix& matrix) { matrices.push_back(matrix); }
    // The child's estimate: motion samples do not multiply the meshes.
    uint64_t estimateCount() const override;

    // True: applied inside the transform accumulated from the root; false: replaces it. Before
    // the matrices, in the room the base leaves at its end.
    bool inherit;
    MatrixSamples matrices;
    RefPtr<SceneGraphNode> child;
};
