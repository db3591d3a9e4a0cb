/*
 * Builds the geometry key of one mesh node from its attributes, displacement, rounded edges and
 * shutter times. The constructor that takes a node only picks the attribute container and
 * delegates, so the key is formed in one place.
 */
#include "geometry/scene/MeshSceneGraphNode.h"

#include "base/Log.h"
#include "nodes/Node.h"
#include "nodes/NullObjects.h"

MeshSceneGraphNode::MeshSceneGraphNode(const Node* meshNode, const DisplacementMaterialData* displacement,
                                       const uint8_t* roundedEdges, uint32_t materialBase,
                                       uint32_t objectLayerBase, float shutterOpen, float shutterClose)
    : MeshSceneGraphNode((meshNode ? *meshNode : nullNode()).attributes(), displacement, roundedEdges, materialBase,
                         objectLayerBase, shutterOpen, shutterClose)
{
}

MeshSceneGraphNode::MeshSceneGraphNode(const AttributeContainer& attributes,
                                       const DisplacementMaterialData* displacement, const uint8_t* roundedEdges,
                                       uint32_t materialBase, uint32_t objectLayerBase, float shutterOpen,
                                       float shutterClose)
    : SceneGraphNode(MESH), materialBase(materialBase), objectLayerBase(objectLayerBase)
{
    // The slot bases stay out of the probe: they belong to this node alone, so two nodes that
    // differ only in them can still get keys with one geometry id.
    MeshGeometryKey probe;
    probe.init(attributes, displacement, roundedEdges, shutterOpen, shutterClose);
    key.assign(probe);
}

MeshSceneGraphNode::~MeshSceneGraphNode() = default;

uint64_t MeshSceneGraphNode::estimateCount() const
{
    reportError("TODO: implementation missing (%s)", "virtual uint64_t MeshSceneGraphNode::estimateCount() const");
    return 1;
}
