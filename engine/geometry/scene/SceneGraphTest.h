#pragma once
// Test helpers of the scene graph: a render target stand-in with a settable shutter interval
// and material-ball mesh, and geometry, material and transform nodes built in a live root graph
// (so edits send their events and time observation has a graph to watch).

#include <memory>
#include <string>
#include <vector>

#include "geometry/scene/SceneGraph.h"
#include "geometry/scene/SceneGraphOwner.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"
#include "nodetypes/GeometryTestSupport.h"
#include "shaders/ShaderSystem.h"
#include "shaders/ShaderTestSupport.h"

namespace sceneGraphTest
{
using Vec3f = Zizuza::Vec3<float>;
using Matrix = Zizuza::Matrix<float>;

struct TestRenderTarget : SceneGraphOwner
{
    Zizuza::Vec2<float> shutter{0.0f, 0.0f};
    Node* ball = nullptr;
    Zizuza::Vec2<float> shutterInterval() const override { return shutter; }
    Node* materialBallMesh() const override { return ball; }
};

inline Matrix offsetMatrix(float x, float y, float z) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}}; }

// Public helpers: table rows build their scenes through them.
class SceneGraphTest : public shaderTest::ShaderTest
{
public:
    std::unique_ptr<RootNodeGraph> scene;
    TestRenderTarget target;
    std::unique_ptr<SceneGraph> graph;

    void SetUp() override
    {
        ShaderTest::SetUp();
        scene = std::make_unique<RootNodeGraph>();
        graph = std::make_unique<SceneGraph>(&target);
    }

    void TearDown() override
    {
        graph.reset();
        scene.reset();
        ShaderTest::TearDown();
    }

    using ShaderTest::held;
    using ShaderTest::put;
    using ShaderTest::setFloat;

    Node* add(NodeType type) { return scene->createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f}); }

    // One triangle with the material and object names; objectLayerImport 3 gives object pins.
    Node* triangleMesh(const std::vector<std::string>& materials, const std::vector<std::string>& objects = {},
                       int objectLayerImport = 1)
    {
        Node* mesh = add(NT_GEO_MESH);
        AttributeContainer& values = mesh->attributes();
        const Vec3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const int perPoly[] = {3};
        const int indices[] = {0, 1, 2};
        values.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices, 3));
        values.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly, 1));
        values.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(indices, 3));
        geometryTest::setInt(*mesh, A_GEOIMP_OBJECT_LAYER_IMPORT, objectLayerImport);
        geometryTest::setNames(*mesh, A_MATERIAL_NAMES, materials);
        geometryTest::setNames(*mesh, A_OBJECT_NAMES, objects);
        mesh->evaluate(false);
        return mesh;
    }

    // Six outward quads around the origin, without material names.
    Node* quadCube()
    {
        Node* mesh = add(NT_GEO_MESH);
        AttributeContainer& values = mesh->attributes();
        const Vec3f vertices[] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        const int perPoly[] = {4, 4, 4, 4, 4, 4};
        const int indices[] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
        values.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices, 8));
        values.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly, 6));
        values.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(indices, 24));
        mesh->evaluate(false);
        return mesh;
    }

    Node* group(const std::vector<Node*>& inputs)
    {
        Node* node = add(NT_GEO_GROUP);
        geometryTest::setInt(*node, A_PIN_COUNT, int(inputs.size()));
        node->evaluate(false);
        for (size_t i = 0; i < inputs.size(); ++i)
            node->dynamicPinList()[i]->connectTo(inputs[i], 0);
        return node;
    }

    // A material or object-layer map over the geometry, with one pin per name below it.
    Node* map(NodeType type, Node* geometry)
    {
        Node* node = add(type);
        node->pin(P_GEOMETRY).connectTo(geometry, 0);
        node->evaluate(false);
        return node;
    }

    Node* placement(Node* geometry, const Matrix& matrix)
    {
        Node* node = add(NT_GEO_PLACEMENT);
        node->pin(P_GEOMETRY).connectTo(geometry, 0);
        node->pin(P_TRANSFORM).writeMatrix(matrix, 0);
        return node;
    }

    Node* scatter(Node* geometry, const std::vector<Matrix>& matrices)
    {
        Node* node = add(NT_GEO_SCATTER);
        node->pin(P_GEOMETRY).connectTo(geometry, 0);
        node->attributes().valueById(A_TRANSFORMS).setMatrixArray(
            ConstRefArray<Matrix>::copyOf(matrices.data(), matrices.size()));
        return node;
    }

    // A diffuse material that emits with the black body's power.
    Node* emittingMaterial(float power)
    {
        Node* diffuse = add(NT_MAT_DIFFUSE);
        Node* emission = put(*diffuse, P_EMISSION, NT_EMIS_BLACKBODY);
        setFloat(*held(*emission, P_POWER), power);
        return diffuse;
    }

    // A diffuse material displaced by a 2 x 2 grey image.
    Node* displacedMaterial(float amount)
    {
        Node* diffuse = add(NT_MAT_DIFFUSE);
        Node* displacement = put(*diffuse, P_DISPLACEMENT, NT_DISPLACEMENT);
        Node* image = put(*displacement, P_TEXTURE, NT_TEX_FLOATIMAGE);
        const unsigned char pixels[] = {10, 200, 30, 90};
        AttributeContainer& values = image->attributes();
        values.valueById(A_BUFFER).setByteArray(ConstRefArray<unsigned char>::copyOf(pixels, 4));
        values.valueById(A_SIZE).setInt2({2, 2});
        values.valueById(A_TYPE).setInt(1);
        setFloat(*held(*displacement, P_AMOUNT), amount);
        return diffuse;
    }

    static NodePin& materialPin(Node& node, size_t index) { return *node.dynamicPinList()[index]; }

    // The node compiled into a material slot (null for the default material).
    Node* slotMaterial(size_t slot) const
    {
        const auto& slots = graph->shaderSystem().materialSlotList();
        return slot < slots.size() && slots[slot].entry ? slots[slot].entry->node : nullptr;
    }
    Node* slotObjectLayer(size_t slot) const
    {
        const auto& slots = graph->shaderSystem().objectLayerSlotList();
        return slot < slots.size() && slots[slot].entry ? slots[slot].entry->node : nullptr;
    }

    static void sendShutterChange(RootNodeGraph& root)
    {
        TimeChange change;
        change.kind = TimeChange::SHUTTER_CHANGED;
        change.graph = &root;
        ChangeManager::instance()->notifyTimeChanged(change);
    }
};
} // namespace sceneGraphTest
