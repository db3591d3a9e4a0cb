// What the scene export, the send thread's object pass and the collectors share: the inputs of
// the scene's main group, the host types and bits their walks sort by, and small node helpers.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"
#include "core/SpaceConversion.h"
#include "PluginTagIds.h"

// The export scale of the document being exported.
extern Float sceneScale;

// The main group's inputs: area lights, the eight mesh groups, instances, particles, hair.
enum : Int32 {
    MAIN_GROUP_PINS = 12,
    MAIN_GROUP_FIRST_MESH = 1,
    MAIN_GROUP_INSTANCES = 9,
    MAIN_GROUP_PARTICLES = 10,
    MAIN_GROUP_HAIR = 11,
};

enum : Int32 {
    // Objects the user keeps out of the export; with node bit 78 also hidden in the viewport.
    HOST_BIT_NOT_EXPORTED = 512,
    NODE_BIT_HIDDEN = 78,
    OBJECT_ENABLED = 906,
    HAIR_MATERIAL_TAG = 1017729,
    Osurfacespread = 1023467,
    Oparticlesource = 1028114,
};

inline bool isMoGraphGenerator(Int32 type)
{
    return type == 1018544 || type == 1018791 || type == 1019268 || type == 1018957;
}

// The geometry group at the render target's P_MESH; null without one.
inline Zizuza::ApiNode* mainGroupOf(Zizuza::ApiNode* renderTarget)
{
    Zizuza::ApiNode* group = renderTarget != nullptr ? renderTarget->inputNode(P_MESH) : nullptr;
    return group != nullptr && group->type() == NT_GEO_GROUP ? group : nullptr;
}

// A node of the type in the root graph, named when a name is given.
inline Zizuza::ApiNode* createRootNode(NodeType type, const char* name = nullptr)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    Zizuza::ApiNode* node = root != nullptr ? Zizuza::ApiNode::create(type, *root, true) : nullptr;
    if (node != nullptr && name != nullptr)
        node->setName(name);
    return node;
}

// A host matrix in engine space at the export scale; the axes scaled by factors first.
inline Zizuza::Matrix<float> engineMatrix(Matrix64 m, const Vector64& factors = Vector64(1, 1, -1))
{
    Zizuza::Matrix<float> out;
    matrixToZizuza(m, factors, &out, float(sceneScale));
    return out;
}
