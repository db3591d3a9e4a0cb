#pragma once
// One mesh of the scene: the handle on its shared geometry entry and its material and
// object-layer slot ranges. Equal geometry gives keys with one geometry id, which is what lets
// the compile share one compiled mesh between mesh nodes and instances.

#include <cstdint>

#include "geometry/scene/MeshGeometryKey.h"
#include "geometry/scene/SceneGraphNode.h"

class AttributeContainer;
class Node;
struct DisplacementMaterialData;

class MeshSceneGraphNode : public SceneGraphNode
{
public:
    // displacement and roundedEdges point at the mesh's own entries of the scene's tables (its
    // material base on) or are null. A null mesh node reads the null node's attributes.
    MeshSceneGraphNode(const Node* meshNode, const DisplacementMaterialData* displacement,
                       const uint8_t* roundedEdges, uint32_t materialBase, uint32_t objectLayerBase,
                       float shutterOpen, float shutterClose);
    // The same over a mesh's attribute container, which must outlive the constructor only.
    MeshSceneGraphNode(const AttributeContainer& attributes, const DisplacementMaterialData* displacement,
                       const uint8_t* roundedEdges, uint32_t materialBase, uint32_t objectLayerBase,
                       float shutterOpen, float shutterClose);
    ~MeshSceneGraphNode() override;

    static void* operator new(size_t size) { return sceneGraphNodePool::allocate<MeshSceneGraphNode>(size); }
    static void operator delete(void* memory, size_t size) noexcept
    {
        sceneGraphNodePool::release<MeshSceneGraphNode>(memory, size);
    }

    // 1, after an internal error report: the mesh's triangles are not counted here.
    uint64_t estimateCount() const override;

    // Before the key, in the room the base leaves at its end: the node takes 104 bytes, not 112.
    uint32_t materialBase = 0;
    MeshGeometryKey key;
    uint32_t objectLayerBase = 0;
    // Instances collected from this node over all compiles; numbers the instances.
    uint32_t instanceCounter = 0;
};
