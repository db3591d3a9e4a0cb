// OBJ test models with their MTL materials, placed side by side, go through the scene graph and
// the shader system; each mesh of the tree compiles from its geometry key, and rays that hit a
// triangle find, through the mesh's material base and the triangle's own material index, the
// material the MTL file names for it.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "geometry/GroupSceneGraphNode.h"
#include "geometry/MeshSceneGraphNode.h"
#include "geometry/MeshTestSupport.h"
#include "geometry/ReferenceTraversal.h"
#include "geometry/SceneGraphTestSupport.h"
#include "geometry/TransformSceneGraphNode.h"
#include "geometry/TriangleMesh.h"
#include "import/LoadedMeshData.h"

namespace sceneGraphObjTest
{
std::string modelPath(const std::string& name)
{
    return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + name;
}

// "Kd" of every "newmtl" of an MTL file, read here apart from the importer.
std::map<std::string, Zizuza::Vec3<float>> diffuseColours(const std::string& mtlFile)
{
    std::map<std::string, Zizuza::Vec3<float>> colours;
    std::ifstream in(modelPath(mtlFile));
    std::string line, current;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "newmtl")
        {
            std::getline(words >> std::ws, current);
            while (!current.empty() && (current.back() == '\r' || current.back() == ' '))
                current.pop_back();
        }
        else if (keyword == "Kd")
        {
            Zizuza::Vec3<float> kd{0, 0, 0};
            words >> kd.x >> kd.y >> kd.z;
            colours[current] = kd;
        }
    }
    return colours;
}

// The material index a static triangle record carries (byte 48 of its main record).
int32_t materialWord(const Float4* primitives, uint32_t reference)
{
    int32_t material = 0;
    std::memcpy(&material, &primitives[(reference >> 3) + 3].x, sizeof(material));
    return material;
}

// The meshes below a tree of groups and transforms, in tree order.
void collectMeshes(SceneGraphNode& node, std::vector<MeshSceneGraphNode*>& out)
{
    if (node.kind == SceneGraphNode::MESH)
        out.push_back(static_cast<MeshSceneGraphNode*>(&node));
    else if (node.kind == SceneGraphNode::GROUP)
        for (const auto& child : static_cast<GroupSceneGraphNode&>(node).children)
            collectMeshes(*child, out);
    else if (static_cast<TransformSceneGraphNode&>(node).child)
        collectMeshes(*static_cast<TransformSceneGraphNode&>(node).child, out);
}
} // namespace sceneGraphObjTest

using sceneGraphTest::offsetMatrix;
using sceneGraphTest::SceneGraphTest;

TEST_F(SceneGraphTest, ObjModelsFindTheirMtlMaterialsThroughTheirSlots)
{
    using namespace sceneGraphObjTest;
    const struct
    {
        const char* obj;
        const char* mtl;
    } models[] = {{"regr01.obj", "regr01.mtl"},
                  {"concave_polygon.obj", "concave_polygon.mtl"},
                  {"cube_usemtl.obj", "cube_usemtl.mtl"},
                  {"space_in_material_name.obj", "space_in_material_name.mtl"}};
    std::vector<Node*> meshes;
    std::vector<Node*> placed;
    for (size_t i = 0; i < std::size(models); ++i)
    {
        Node* mesh = add(NT_GEO_MESH);
        geometryTest::setText(*mesh, A_FILENAME, modelPath(models[i].obj));
        mesh->evaluate(false);
        ASSERT_FALSE(mesh->attributes().valueById(A_VERTICES_PER_POLY).getIntArray()->empty()) << models[i].obj;
        meshes.push_back(mesh);
        placed.push_back(placement(mesh, offsetMatrix(40.0f * float(i), 0, 0)));
    }
    graph->setNodes(group(placed), nullptr, nullptr, 1);
    ShaderSystem& shaders = graph->shaderSystem();
    EXPECT_TRUE(faultsOf(shaders).empty());
    ShaderData program;
    shaders.getShaderData(program);
    const RefVector<uint16_t>& materialIndices = *program.materialIndices.ref;

    RefPtr<SceneGraphNode> root = graph->takeRoot();
    ASSERT_TRUE(root);
    std::vector<MeshSceneGraphNode*> treeMeshes;
    collectMeshes(*root, treeMeshes);
    ASSERT_EQ(treeMeshes.size(), std::size(models));
    std::mt19937 random(25);
    std::set<size_t> slotsHit;
    size_t colourChecks = 0;
    for (size_t i = 0; i < std::size(models); ++i)
    {
        SCOPED_TRACE(models[i].obj);
        const std::map<std::string, Zizuza::Vec3<float>> colours = diffuseColours(models[i].mtl);
        Node& mesh = *meshes[i];
        const MeshSceneGraphNode& treeMesh = *treeMeshes[i];
        EXPECT_EQ(int32_t(treeMesh.materialBase), graph->slotBasesOf(&mesh)->materialBase);
        MeshGeometryValue shared;
        LoadedMeshData source(treeMesh.key, shared);
        RefPtr<TriangleMesh> compiled(new TriangleMesh());
        ASSERT_TRUE(compiled->compile(source, nullptr, 0, nullptr, nullptr, source.materialSlotCount()));
        const ReferenceTraversal::Arrays arrays = meshTest::traversalArrays(*compiled);
        const ReferenceTraversal traversal(arrays);
        size_t hits = 0;
        for (int r = 0; r < 10000; ++r)
        {
            const TraversalHit hit = traversal.closestHit(meshTest::randomRay(random, compiled->bounds));
            if (!hit.isHit())
                continue;
            ++hits;
            const int32_t material = materialWord(arrays.primitives, hit.primitive);
            ASSERT_GE(material, 0);
            ASSERT_LT(size_t(material), materialNamesOf(mesh.attributes()));
            const size_t slot = treeMesh.materialBase + size_t(material);
            ASSERT_LT(slot, materialIndices.size());
            slotsHit.insert(slot);
            // The slot's entry is the compiled node of the mesh's pin for that material ...
            const NodePin& pin = *mesh.dynamicPinList()[size_t(material)];
            Node* assigned = pin.connectedItem();
            ASSERT_NE(assigned, nullptr) << pin.name();
            ASSERT_NE(shaders.findInfo(assigned), nullptr) << pin.name();
            ASSERT_EQ(materialIndices[slot], shaders.findInfo(assigned)->index) << pin.name();
            // ... which carries the MTL's diffuse colour of the material the OBJ file names.
            const auto kd = colours.find(pin.name());
            NodePin* diffuse = assigned->findPin(P_DIFFUSE);
            if (kd != colours.end() && diffuse && diffuse->connectedItem())
            {
                const Zizuza::Vec3<float> value = diffuse->connectedItem()->attributes().valueById(A_VALUE).getFloat3();
                ASSERT_FLOAT_EQ(value.x, kd->second.x) << pin.name();
                ASSERT_FLOAT_EQ(value.y, kd->second.y) << pin.name();
                ASSERT_FLOAT_EQ(value.z, kd->second.z) << pin.name();
                ++colourChecks;
            }
        }
        EXPECT_GT(hits, 500u);
    }
    // Every model is hit, the house model in several of its materials.
    EXPECT_GT(slotsHit.size(), std::size(models) + 3);
    EXPECT_GT(colourChecks, 1000u);
}
