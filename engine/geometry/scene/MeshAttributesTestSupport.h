#pragma once
// Test helpers of the scene compile: mesh attribute containers built from triangle lists,
// trees of scene graph nodes over them, and matrices.

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ApiRecords.h"
#include "geometry/GeometryData.h"
#include "geometry/scene/GroupSceneGraphNode.h"
#include "nodes/VersionedRef.h"
#include "geometry/scene/MeshSceneGraphNode.h"
#include "contract/ReferenceTraversal.h"
#include "geometry/scene/TransformSceneGraphNode.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"
#include "nodes/RefVector.h"
#include "import/GeometryImportPreferences.h"

namespace sceneTest
{
using Vec3f = Zizuza::Vec3<float>;
using Matrix = Zizuza::Matrix<float>;

inline const AttributeInfoSet& meshInfos()
{
    static const std::vector<AttributeInfo> infos = joinAttributeInfos({&meshAttributeInfos(), &geometryImportAttributeInfos()});
    static const AttributeInfoSet set(infos.data(), uint32_t(infos.size()));
    return set;
}

// The attributes of one mesh node. Its arrays are the geometry's identity, so two meshes share
// one compiled geometry exactly when one was copied from the other.
struct MeshAttributes
{
    AttributeContainer attributes{meshInfos().layoutForVersion(currentEngineVersion)};

    MeshAttributes() = default;
    // The same arrays: the same geometry.
    MeshAttributes(const MeshAttributes& other) { attributes.assignMatching(other.attributes); }

    // Triangles over vertices; materials, when given, hold one index per triangle.
    MeshAttributes(const std::vector<Vec3f>& vertices, const std::vector<int>& indices,
                   const std::vector<int>& materials = {})
    {
        attributes.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices.data(), vertices.size()));
        const std::vector<int> perPoly(indices.size() / 3, 3);
        attributes.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly.data(), perPoly.size()));
        attributes.valueById(A_POLY_VERTEX_INDICES)
            .setIntArray(ConstRefArray<int>::copyOf(indices.data(), indices.size()));
        if (!materials.empty())
        {
            attributes.valueById(A_POLY_MATERIAL_INDICES)
                .setIntArray(ConstRefArray<int>::copyOf(materials.data(), materials.size()));
            setMaterialSlots(*std::max_element(materials.begin(), materials.end()) + 1);
        }
    }

    // The mesh's material slot count is the number of its material names.
    void setMaterialSlots(int count)
    {
        static const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
        attributes.valueById(A_MATERIAL_NAMES).setStringArray(copyStringArray(names, size_t(std::min(count, 8))));
    }
    void setSpeeds(const std::vector<Vec3f>& speeds)
    {
        attributes.valueById(A_POLY_VERTEX_SPEED).setFloat3Array(ConstRefArray<Vec3f>::copyOf(speeds.data(), speeds.size()));
    }
};

// A w × h grid of unit squares in the z = 0 plane from (x0, y0), two triangles each.
inline MeshAttributes grid(int w, int h, float x0 = 0.0f, float y0 = 0.0f)
{
    std::vector<Vec3f> vertices;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            vertices.push_back({x0 + float(x), y0 + float(y), 0.0f});
    std::vector<int> indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    return MeshAttributes(vertices, indices);
}

inline RefPtr<MeshSceneGraphNode> meshNode(const MeshAttributes& mesh, uint32_t materialBase = 0,
                                           uint32_t objectLayerBase = 0, float open = 0.0f, float close = 0.0f)
{
    return RefPtr<MeshSceneGraphNode>(
        new MeshSceneGraphNode(mesh.attributes, nullptr, nullptr, materialBase, objectLayerBase, open, close));
}

inline RefPtr<TransformSceneGraphNode> transformNode(SceneGraphNode* child, const std::vector<Matrix>& matrices,
                                                     bool inherit = true)
{
    RefPtr<TransformSceneGraphNode> node(new TransformSceneGraphNode(inherit, child));
    for (const Matrix& m : matrices)
        node->addMatrix(m);
    return node;
}

inline RefPtr<GroupSceneGraphNode> groupNode(const std::vector<SceneGraphNode*>& children)
{
    RefPtr<GroupSceneGraphNode> group(new GroupSceneGraphNode());
    for (SceneGraphNode* child : children)
        group->addChild(child);
    return group;
}

// A published array's elements, none when it is absent.
template <typename T>
std::vector<T> elements(const VersionedRef<RefVector<T>>& ref)
{
    return ref.ref ? std::vector<T>(ref.ref->begin(), ref.ref->end()) : std::vector<T>();
}

// The reference traversal over a compiled scene's combined arrays.
inline ReferenceTraversal::Arrays sceneArrays(const GeometryData& data)
{
    ReferenceTraversal::Arrays arrays;
    arrays.nodes = data.bvhNodes.ref ? data.bvhNodes.ref->data() : nullptr;
    arrays.nodeCount = data.bvhNodes.ref ? data.bvhNodes.ref->size() : 0;
    arrays.references = data.primitiveRefs.ref ? data.primitiveRefs.ref->data() : nullptr;
    arrays.referenceCount = data.primitiveRefs.ref ? data.primitiveRefs.ref->size() : 0;
    arrays.primitives = data.primitiveData.ref ? data.primitiveData.ref->data() : nullptr;
    arrays.primitiveCount = data.primitiveData.ref ? data.primitiveData.ref->size() : 0;
    arrays.instanceTransforms = data.instanceTransforms.ref ? data.instanceTransforms.ref->data() : nullptr;
    arrays.instanceTransformCount = data.instanceTransforms.ref ? data.instanceTransforms.ref->size() : 0;
    return arrays;
}

inline Matrix translation(float x, float y, float z) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}}; }
inline Matrix scaling(float s) { return {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}}}; }
// About the z axis by angle (radians), then moved by (x, y, z).
inline Matrix rotationZ(float angle, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{c, -s, 0, x}, {s, c, 0, y}, {0, 0, 1, z}}};
}
// About the x axis by angle (radians), then moved by (x, y, z): unlike a turn about z it mixes
// a box's y and z extents, and it does not commute with a move along y or z.
inline Matrix rotationX(float angle, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{1, 0, 0, x}, {0, c, -s, y}, {0, s, c, z}}};
}
} // namespace sceneTest
