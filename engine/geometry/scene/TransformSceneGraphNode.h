#pragma once
// A transformed subtree. One matrix is a static transform; several are motion samples spread
// evenly over the shutter interval, the first at shutter open and the last at shutter close.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/ApiRecords.h"
#include "geometry/scene/SceneGraphNode.h"

// A transform's matrices: a static one in place, motion samples together in a block of their own.
// A scene of a million placed objects holds one matrix each, where a vector cost each object a
// second allocation. The samples are contiguous either way.
class TransformMatrixList
{
public:
    using Matrix = Zizuza::Matrix<float>;
    static_assert(std::is_trivially_copyable_v<Matrix> && std::is_trivially_destructible_v<Matrix>);

    TransformMatrixList() : samples(nullptr) {}
    TransformMatrixList(const TransformMatrixList&) = delete;
    TransformMatrixList& operator=(const TransformMatrixList&) = delete;
    ~TransformMatrixList();

    void push_back(const Matrix& matrix);

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Matrix* data() const { return count > 1 ? samples : &single; }
    const Matrix* begin() const { return data(); }
    const Matrix* end() const { return data() + count; }
    const Matrix& front() const { return *data(); }
    const Matrix& back() const { return data()[count - 1]; }
    const Matrix& operator[](size_t i) const { return data()[i]; }

private:
    // The block holds room for the next power of two samples: a list of k > 1 samples grows when
    // k is one.
    static bool blockIsFull(uint32_t k) { return (k & (k - 1)) == 0; }

    union
    {
        Matrix single;    // count <= 1
        Matrix* samples;  // count > 1
    };
    uint32_t count = 0;
};

class TransformSceneGraphNode : public SceneGraphNode
{
public:
    using Matrix = Zizuza::Matrix<float>;

    // child may be null.
    TransformSceneGraphNode(bool inherit, SceneGraphNode* child);
    TransformSceneGraphNode(bool inherit, SceneGraphNode* child, const Matrix& first);

    void addMatrix(const Matrix& matrix) { matrices.push_back(matrix); }
    // The child's estimate: motion samples do not multiply the meshes.
    uint64_t estimateCount() const override;

    // True: applied inside the transform accumulated from the root; false: replaces it. Before
    // the matrices, in the room the base leaves at its end.
    bool inherit;
    TransformMatrixList matrices;
    RefPtr<SceneGraphNode> child;
};
