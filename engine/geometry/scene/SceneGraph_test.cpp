/*
 * Builds small node graphs, renders them through a scene graph and checks the slot numbers, the
 * tree of scene nodes, the per-slot tables, the change levels and the compiled snapshots. Control
 * runs the same way in these tests: setNodes makes the first build at a given level, an edit
 * leaves a rebuild pending, update carries it out at a higher level, and takeRoot or
 * createSceneGeometry takes the tree. A built tree can be taken once, so a test uses one of the
 * two per build. Later tests pass the last snapshot to the next compile and hold the result
 * against a fresh compile.
 */
#include "geometry/scene/SceneGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

#include "contract/InstanceTransform.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/scene/GroupSceneGraphNode.h"
#include "geometry/scene/MeshSceneGraphNode.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraphTest.h"
#include "geometry/scene/TransformSceneGraphNode.h"
#include "geometry/scene/TriangleMesh.h"
#include "import/GeometryImportPreferences.h"

using sceneGraphTest::Matrix;
using sceneGraphTest::SceneGraphTest;
using sceneGraphTest::offsetMatrix;

// Slot numbers are running sums over the meshes in the order the build meets them, kept apart for
// materials and object layers. The per-slot tables follow the material count, the layer owners the
// object-layer count.
TEST_F(SceneGraphTest, MeshesTakeSlotRangesInBuildOrderAndUnnamedMeshesKeepOneSlotEach)
{
    // Named meshes keep one slot per name; a mesh without names still takes one material and
    // one object-layer slot, so its primitives' index 0 never names a neighbour's slot.
    struct Case
    {
        // An empty list stands for a mesh without names, which still counts as one slot in the
        // sums below.
        std::vector<std::string> materials;
        std::vector<std::string> objects;
        int objectLayerImport;
        // The first slot expected for the mesh; its further names take the numbers that follow.
        int32_t materialBase;
        int32_t objectLayerBase;
    };
    // Materials take 2, 1, 1 and 1 slots, so the bases are 0, 2, 3 and 4 and the total is 5.
    // Object layers take 3, 1, 1 and 1, so the bases are 0, 3, 4 and 5 and the total is 6. A row
    // added in the middle shifts the bases of the rows after it and the totals checked below.
    const Case cases[] = {
        {{"a", "b"}, {"x", "y", "z"}, 3, 0, 0},
        {{}, {}, 1, 2, 3},
        {{"c"}, {}, 3, 3, 4},
        {{}, {"w"}, 3, 4, 5},
    };
    // The meshes stand in the same order as the rows; the group keeps that order in its pins, and
    // the build numbers the slots by it.
    std::vector<Node*> meshes;
    for (const Case& c : cases)
        meshes.push_back(triangleMesh(c.materials, c.objects, c.objectLayerImport));
    // The arguments are the node to render, the preview material, the environment and the level.
    // The level comes back in the three level checks at the end of the test.
    graph->setNodes(group(meshes), nullptr, nullptr, 1);

    for (size_t i = 0; i < meshes.size(); ++i)
    {
        const SceneGraph::SlotBases* bases = graph->slotBasesOf(meshes[i]);
        // Stops the test on null, as the next two lines read through the pointer.
        ASSERT_NE(bases, nullptr) << i;
        EXPECT_EQ(bases->materialBase, cases[i].materialBase) << i;
        EXPECT_EQ(bases->objectLayerBase, cases[i].objectLayerBase) << i;
    }
    EXPECT_EQ(graph->shaderSystem().materialSlotList().size(), 5u);
    EXPECT_EQ(graph->shaderSystem().objectLayerSlotList().size(), 6u);
    // The three tables have one record per material slot, though none of these materials is
    // connected. A slot number can therefore index them directly.
    EXPECT_EQ(graph->emitterTable().size(), 5u);
    EXPECT_EQ(graph->displacementTable().size(), 5u);
    EXPECT_EQ(graph->roundedEdgesTable().size(), 5u);
    // One owner per object-layer slot: the first mesh stands three times for x, y and z, the
    // others once each, which gives the six entries of the object-layer list.
    const std::vector<Node*> owners = {meshes[0], meshes[0], meshes[0], meshes[1], meshes[2], meshes[3]};
    EXPECT_EQ(graph->layerOwners(), owners);
    // The last mesh's object pin follows its unnamed material pin.
    EXPECT_EQ(graph->shaderSystem().objectLayerSlotList()[5].pin, meshes[3]->dynamicPinList()[1]);
    // A first build raises the geometry, emitter and displacement levels together, also for a
    // scene in which nothing emits or is displaced.
    EXPECT_EQ(graph->geometryLevel(), 1u);
    EXPECT_EQ(graph->emitterLevel(), 1u);
    EXPECT_EQ(graph->displacementLevel(), 1u);
}

// For each slot the build looks from the outermost map inwards and takes the first connected pin,
// with the mesh's own pin as the last choice. Clearing a pin uncovers the one below it, which
// changes materials but not the tree.
TEST_F(SceneGraphTest, MaterialPinsCompileIntoTheirSlotsAndTheOutermostConnectedMapPinWins)
{
    Node* mesh = triangleMesh({"a", "b"});
    Node* own = add(NT_MAT_DIFFUSE);
    materialPin(*mesh, 0).connectTo(own, 0);
    materialPin(*mesh, 1).connectTo(add(NT_MAT_GLOSSY), 0);
    // Both maps name the mesh's materials: the helper evaluates a map after its geometry is
    // connected, which gives it one pin per name below. The outer map must therefore be made after
    // the inner one.
    Node* inner = map(NT_MAT_MAP, mesh);
    Node* outer = map(NT_MAT_MAP, inner);
    // The outer map finds the names through the inner one; without two pins, the pin with index 1
    // used below would not exist.
    ASSERT_EQ(outer->dynamicPinList().size(), 2u);
    Node* innerSecond = add(NT_MAT_SPECULAR);
    materialPin(*inner, 1).connectTo(innerSecond, 0);
    Node* outerSecond = add(NT_MAT_DIFFUSE);
    materialPin(*outer, 1).connectTo(outerSecond, 0);
    // Slot 0: no map connects it, the mesh's own pin stays; slot 1: the outer map wins.
    graph->setNodes(outer, nullptr, nullptr, 1);
    EXPECT_EQ(slotMaterial(0), own);
    EXPECT_EQ(slotMaterial(1), outerSecond);

    // The inner map's pin takes over once the outer one is cleared: a material rebuild.
    materialPin(*outer, 1).connectTo(nullptr, 0);
    // The cleared pin asks for a material rebuild alone. A full rebuild would raise the geometry
    // level too and break the last check of this test.
    EXPECT_TRUE(graph->materialRebuildPending());
    EXPECT_FALSE(graph->fullRebuildPending());
    graph->update(2);
    EXPECT_EQ(slotMaterial(1), innerSecond);
    // Still the level of setNodes, although update was given 2: the level passed to update goes to
    // the parts that were rebuilt.
    EXPECT_EQ(graph->geometryLevel(), 1u);
}

// Slots belong to the outermost map over a mesh, not to the mesh itself. The first map takes slots
// 0 and 1, the second 2 and 3, and the third pin reaches the first map again and adds none, so
// there are 4 slots and not 6.
TEST_F(SceneGraphTest, TwoMapsOverOneMeshGetTheirOwnSlotsAndOneMapReachedTwiceSharesThem)
{
    Node* mesh = triangleMesh({"a", "b"});
    Node* first = map(NT_MAT_MAP, mesh);
    Node* second = map(NT_MAT_MAP, mesh);
    Node* twice = group({first, second, first});
    graph->setNodes(twice, nullptr, nullptr, 1);
    ASSERT_NE(graph->slotBasesOf(first), nullptr);
    ASSERT_NE(graph->slotBasesOf(second), nullptr);
    EXPECT_EQ(graph->slotBasesOf(first)->materialBase, 0);
    EXPECT_EQ(graph->slotBasesOf(second)->materialBase, 2);
    EXPECT_EQ(graph->shaderSystem().materialSlotList().size(), 4u);

    // Taking the root moves the tree out of the scene graph, which is why the second call at the
    // end of the test finds nothing.
    RefPtr<SceneGraphNode> root = graph->takeRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->kind, SceneGraphNode::GROUP);
    const auto& children = static_cast<GroupSceneGraphNode&>(*root).children;
    ASSERT_EQ(children.size(), 3u);
    // Pointer equality: the map reached twice is one scene node held by two children, while the
    // second map, with other slots, needs a node of its own.
    EXPECT_EQ(children[0], children[2]);
    EXPECT_NE(children[0], children[1]);
    // Both maps' meshes share one geometry.
    const auto& a = static_cast<MeshSceneGraphNode&>(*children[0]);
    const auto& b = static_cast<MeshSceneGraphNode&>(*children[1]);
    // The geometry id does not depend on the slots, so the two nodes can share one compiled mesh
    // and differ in their material base alone.
    EXPECT_EQ(a.key.geometryId(), b.key.geometryId());
    EXPECT_EQ(b.materialBase, 2u);
    // The tree goes to one snapshot only.
    EXPECT_FALSE(graph->takeRoot());
}

// The render data compiler's snapshot holds the tree alone, knows every material slot (the
// unnamed mesh's too) and carries the level of the full rebuild, not of later updates.
TEST_F(SceneGraphTest, SnapshotTakesTheTreeTheSlotCountAndTheGeometryLevel)
{
    // The named mesh takes material slots 0 and 1, the unnamed one slot 2. That gives the count of
    // 3 and the base of 2 checked below.
    Node* named = triangleMesh({"a", "b"});
    Node* unnamed = triangleMesh({});
    Node* moved = placement(named, offsetMatrix(2, 0, 0));
    graph->setNodes(group({moved, unnamed}), nullptr, nullptr, 4);
    // Nothing is pending here, so the update at 6 leaves the geometry level at 4, and the snapshot
    // must carry 4 as well.
    graph->update(6);
    ASSERT_EQ(graph->geometryLevel(), 4u);

    std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
    ASSERT_TRUE(snapshot->root);
    EXPECT_EQ(snapshot->root->kind, SceneGraphNode::GROUP);
    // A count of 1 means the snapshot is the sole holder: the scene graph has kept no reference to
    // the tree it handed over.
    EXPECT_EQ(snapshot->root->referenceCount(), 1);
    EXPECT_EQ(snapshot->materialCount, 3u);
    EXPECT_EQ(snapshot->changeLevel, 4u);
    snapshot->compile(1, nullptr, nullptr);
    ASSERT_TRUE(snapshot->done);
    GeometryData data;
    snapshot->toGeometryData(data);
    EXPECT_EQ(data.instanceCount, 2u);
    // One triangle from each of the two meshes.
    EXPECT_EQ(data.triangleCount, 2u);
    EXPECT_EQ(data.materialCount, 3);
    EXPECT_EQ(data.changeLevel, 4u);
    // The second mesh's slots follow the first's.
    EXPECT_EQ(snapshot->instances.instances[1].materialBase, 2u);

    // Until the next full rebuild, later snapshots get no tree.
    std::unique_ptr<SceneGeometry> again = graph->createSceneGeometry();
    EXPECT_FALSE(again->root);
    EXPECT_EQ(again->changeLevel, 4u);
    // A new geometry input changes the shape of the tree, so a full rebuild becomes pending. The
    // update at 9 then makes a tree for the third snapshot, which carries that level.
    moved->pin(P_GEOMETRY).connectTo(unnamed, 0);
    ASSERT_TRUE(graph->fullRebuildPending());
    graph->update(9);
    std::unique_ptr<SceneGeometry> rebuilt = graph->createSceneGeometry();
    EXPECT_TRUE(rebuilt->root);
    EXPECT_EQ(rebuilt->changeLevel, 9u);
}

// The compile reads a mesh's settings from its shared table entry: an edit of one after the
// first compile gives that mesh a new entry, compiled again through the scene (subdivision
// included), while the other mesh keeps its compiled mesh.
TEST_F(SceneGraphTest, SettingEditsRecompileTheEditedMeshAndNoOther)
{
    // The cube is the mesh to be edited. The triangle stands 4 units aside and is never touched,
    // so its compiled mesh should stay the same object through the whole test.
    Node* cube = quadCube();
    Node* other = triangleMesh({});
    graph->setNodes(group({cube, placement(other, offsetMatrix(4, 0, 0))}), nullptr, nullptr, 1);
    uint64_t level = 1;
    RefPtr<TriangleMesh> cubeMesh, otherMesh;
    // As the render data compiler does, the last snapshot goes once the next one is compiled.
    std::unique_ptr<SceneGeometry> current;
    // Carries out the pending rebuild at the current level, compiles it and stores the two
    // compiled meshes. A failed ASSERT in here leaves the lambda and not the test, so the meshes
    // would then be null or those of the compile before.
    auto compile = [&]() {
        graph->update(level);
        std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
        ASSERT_TRUE(snapshot->root);
        snapshot->compile(1, nullptr, nullptr);
        ASSERT_TRUE(snapshot->done);
        ASSERT_EQ(snapshot->instances.instances.size(), 2u);
        // Instances come in the order of the group's pins: the cube first, the placed triangle
        // second.
        cubeMesh = snapshot->instances.instances[0].entry->mesh;
        otherMesh = snapshot->instances.instances[1].entry->mesh;
        GeometryData data;
        snapshot->toGeometryData(data);
        EXPECT_EQ(BvhValidator::checkSceneGeometry(data), "");
        current = std::move(snapshot);
    };
    compile();
    // Stops the test if the first compile failed inside the lambda, before the meshes are read
    // through.
    ASSERT_TRUE(cubeMesh && otherMesh);
    // Six quads, two triangles each.
    EXPECT_EQ(cubeMesh->triangleCount, 12u);
    // A rebuild without an edit compiles nothing again.
    const RefPtr<TriangleMesh> first = cubeMesh;
    // The level written is 0, which leaves the cube at its twelve triangles. The compile still
    // asserts a new tree, so the unchanged pointer shows that the mesh was found again and not
    // that the rebuild was skipped.
    geometryTest::setInt(*cube, A_SUBD_LEVEL, 0);
    cube->evaluate(false);
    ++level;
    compile();
    EXPECT_EQ(cubeMesh, first);

    // The edits pile up on one cube, as nothing resets it between the rows. The subdivision level
    // has to come first: the count of 192 triangles is checked after each edit and rests on level
    // 2 from then on.
    const struct
    {
        const char* what;
        std::function<void(Node&)> apply;
    } edits[] = {
        {"subdivision level", [](Node& n) { geometryTest::setInt(n, A_SUBD_LEVEL, 2); }},
        {"subdivision scheme", [](Node& n) { geometryTest::setInt(n, A_SUBD_SCHEME, subDivSchemeType::LOOP); }},
        {"winding order", [](Node& n) { geometryTest::setInt(n, A_WINDING_ORDER, windingOrder::CLOCKWISE); }},
        {"smoothing angle",
         [](Node& n) {
             // The value is set, marked dirty and noted in its container by hand; the evaluate
             // call that follows each edit comes after all three.
             AttributeValue& angle = n.attributes().valueById(A_GEOIMP_MAX_SMOOTH_ANGLE);
             angle.setFloat(10.0f);
             angle.dirty = true;
             n.attributes().noteWrite(angle);
         }},
        {"scale unit", [](Node& n) { geometryTest::setInt(n, A_GEOIMP_SCALE_UNIT, geometryImportScale::CENTIMETERS); }},
        {"constant topology", [](Node& n) { geometryTest::setBool(n, A_CONSTANT_TOPOLOGY, true); }},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        // These references keep the old meshes alive across the compile. Without them a new mesh
        // could be given the address of a freed one, and the pointer comparisons below would prove
        // nothing.
        const RefPtr<TriangleMesh> cubeBefore = cubeMesh, otherBefore = otherMesh;
        edit.apply(*cube);
        cube->evaluate(false);
        // Checked before the compile, since the update in there clears the pending state.
        ASSERT_TRUE(graph->fullRebuildPending());
        ++level;
        compile();
        EXPECT_NE(cubeMesh, cubeBefore);
        // Each edit changes the cube's own entry; a new pointer here would mean that the triangle
        // had been compiled again for nothing.
        EXPECT_EQ(otherMesh, otherBefore);
        // Six quads (twelve triangles under Loop), 16 times each at level 2.
        EXPECT_EQ(cubeMesh->triangleCount, 192u);
    }
    // The cube of side 2 in centimetres.
    EXPECT_LT(cubeMesh->bounds.max.x, 0.011f);
}

// A table of small scenes and the kind of root each gives. Nodes that contribute no geometry leave
// no scene node behind, and wrappers that would add nothing are left out of the tree.
TEST_F(SceneGraphTest, TreeShapesFollowTheGeometryNodes)
{
    struct Case
    {
        const char* name;
        // Builds the node to render from a mesh with polygons and one without.
        std::function<Node*(SceneGraphTest&, Node*, Node*)> build;
        // The root's kind, or -1 for no tree.
        int kind;
    };
    // The value -1 marks an absent tree, as with a group whose inputs are an empty pin and a mesh
    // without polygons, or a scatter whose list of transforms is empty.
    const Case cases[] = {
        {"mesh", [](SceneGraphTest&, Node* mesh, Node*) { return mesh; }, SceneGraphNode::MESH},
        {"mesh without polygons", [](SceneGraphTest&, Node*, Node* empty) { return empty; }, -1},
        {"group of nothing",
         [](SceneGraphTest& t, Node*, Node* empty) { return t.group({nullptr, empty}); }, -1},
        {"placement without transform input",
         [](SceneGraphTest& t, Node* mesh, Node*) {
             // The helper fills the transform pin, so it is cleared again here. A placement with
             // nothing to apply passes its child through, and the root is then the mesh itself.
             Node* node = t.placement(mesh, offsetMatrix(1, 0, 0));
             clearPin(*node, P_TRANSFORM);
             return node;
         },
         SceneGraphNode::MESH},
        {"placement", [](SceneGraphTest& t, Node* mesh, Node*) { return t.placement(mesh, offsetMatrix(1, 0, 0)); },
         SceneGraphNode::TRANSFORM},
        {"placement of nothing",
         [](SceneGraphTest& t, Node*, Node* empty) { return t.placement(empty, offsetMatrix(1, 0, 0)); }, -1},
        {"scatter without transforms", [](SceneGraphTest& t, Node* mesh, Node*) { return t.scatter(mesh, {}); },
         -1},
        // One instance is its transform alone, without a group around it.
        {"scatter of one",
         [](SceneGraphTest& t, Node* mesh, Node*) { return t.scatter(mesh, {offsetMatrix(1, 0, 0)}); },
         SceneGraphNode::TRANSFORM},
        {"scatter of two",
         [](SceneGraphTest& t, Node* mesh, Node*) {
             // Two matrices give two transforms, which need a group to hold them.
             return t.scatter(mesh, {offsetMatrix(1, 0, 0), offsetMatrix(2, 0, 0)});
         },
         SceneGraphNode::GROUP},
        {"not geometry", [](SceneGraphTest& t, Node*, Node*) { return t.add(NT_MAT_DIFFUSE); }, -1},
    };
    for (const Case& c : cases)
    {
        Node* mesh = triangleMesh({"a"});
        // Left without vertices or polygons: this is the mesh that contributes nothing to the
        // tree.
        Node* empty = add(NT_GEO_MESH);
        graph->setNodes(c.build(*this, mesh, empty), nullptr, nullptr, 1);
        RefPtr<SceneGraphNode> root = graph->takeRoot();
        // The kind is read only if there is a root, else -1 stands in for it.
        EXPECT_EQ(root ? root->kind : -1, c.kind) << c.name;
        // Takes the case's nodes out of the scene graph, so that the next row starts from an empty
        // one and can build at level 1 again.
        graph->setNodes(nullptr, nullptr, nullptr, 2);
    }
}

// The list of matrices becomes one transform per entry, scaled by the node's unit. In centimetres
// the x offsets 1 and -4 become 0.01 and -0.04.
TEST_F(SceneGraphTest, ScatterInstancesCarryTheirScaledTranslationsAndInheritFlag)
{
    Node* mesh = triangleMesh({"a"});
    Node* node = scatter(mesh, {offsetMatrix(1, 2, 3), offsetMatrix(-4, 0, 0)});
    geometryTest::setInt(*node, A_GEOIMP_SCALE_UNIT, 2); // centimetres
    geometryTest::setBool(*node, A_INHERIT, false);
    graph->setNodes(node, nullptr, nullptr, 1);
    RefPtr<SceneGraphNode> root = graph->takeRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->kind, SceneGraphNode::GROUP);
    const auto& instances = static_cast<GroupSceneGraphNode&>(*root).children;
    ASSERT_EQ(instances.size(), 2u);
    const float expectedX[] = {0.01f, -0.04f};
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& transform = static_cast<TransformSceneGraphNode&>(*instances[i]);
        // One matrix each, as the shutter interval of the test target is empty unless a test opens
        // it.
        ASSERT_EQ(transform.matrices.size(), 1u);
        // The translation sits in the w component of each matrix row, so row 0 holds the x offset.
        EXPECT_FLOAT_EQ(transform.matrices[0].m[0].w, expectedX[i]);
        EXPECT_FALSE(transform.inherit);
        // Both transforms point to the same child: the mesh under a scatter is built once, however
        // many instances show it.
        EXPECT_EQ(transform.child, static_cast<const TransformSceneGraphNode&>(*instances[0]).child);
    }
}

// The outer group holds a mesh and an inner group whose single input is the outer group again. The
// walk must stop where it meets a node it is still building, and keep what it has found elsewhere.
TEST_F(SceneGraphTest, AGeometryLoopIsCutOnceAndTheRestOfTheSceneBuilds)
{
    Node* mesh = triangleMesh({"a"});
    Node* outer = add(NT_GEO_GROUP);
    geometryTest::setInt(*outer, A_PIN_COUNT, 2);
    // The pin count takes effect when the node is evaluated; before that the two dynamic pins used
    // below are not there.
    outer->evaluate(false);
    Node* inner = group({outer});
    // Closed past the connection check, as a scene file can describe it.
    outer->dynamicPinList()[0]->connectTo(mesh, 0);
    outer->dynamicPinList()[1]->connectTo(inner, 0);
    // Stops the test if the loop was refused, since the checks below would then look at a plain
    // scene.
    ASSERT_EQ(outer->dynamicPinList()[1]->connectedItem(), inner);
    // Has to exist before the build, as it counts the matching log lines from here on.
    shaderTest::LogLineCount loops("leads back to it");
    graph->setNodes(outer, nullptr, nullptr, 1);
    EXPECT_EQ(loops.count(), 1);
    RefPtr<SceneGraphNode> root = graph->takeRoot();
    ASSERT_TRUE(root);
    // The mesh remains alone. The inner group loses its one input to the cut and is then a group
    // of nothing, which leaves no scene node.
    EXPECT_EQ(static_cast<GroupSceneGraphNode&>(*root).children.size(), 1u);
}

namespace sceneGraphTest
{
// Placements, a moving scatter, a material map, an emitting and a displaced material and an
// environment, rendered with an open shutter.
struct LevelScene
{
    // The displaced material hangs on this mesh's own second pin, and the map above it leaves that
    // pin unconnected.
    Node* mesh = nullptr;
    Node* materialMap = nullptr;
    // Connected to the map's first pin, so it fills slot 0.
    Node* emitter = nullptr;
    Node* displaced = nullptr;
    Node* environment = nullptr;
    // The group handed to the scene graph as the node to render.
    Node* top = nullptr;
};

// Adds a scene in which each level has something to react to, and a way to start afresh within one
// test, so that a table of edits can run each row on an unedited scene.
class SceneGraphLevels : public SceneGraphTest
{
protected:
    void restart()
    {
        // The scene graph goes before the root graph whose nodes it refers to, in the same order
        // as at tear-down.
        graph.reset();
        scene = std::make_unique<RootNodeGraph>();
        graph = std::make_unique<SceneGraph>(&target);
    }

    // Slot 0 emits through the map, slot 1 is displaced through the mesh's own pin, and slot 2
    // belongs to the unnamed mesh under the moving scatter. The tree, tables and environment are
    // built at level 1, and an edit is then carried out at 2.
    LevelScene build()
    {
        LevelScene s;
        // Opened before the build, which reads the interval when it samples the moving scatter.
        target.shutter = {0.0f, 0.5f};
        s.mesh = triangleMesh({"a", "b"});
        s.displaced = displacedMaterial(0.1f);
        materialPin(*s.mesh, 1).connectTo(s.displaced, 0);
        s.materialMap = map(NT_MAT_MAP, s.mesh);
        s.emitter = emittingMaterial(10.0f);
        materialPin(*s.materialMap, 0).connectTo(s.emitter, 0);
        Node* placed = placement(s.materialMap, offsetMatrix(0, 0, 2));
        Node* moving = scatter(triangleMesh({}), {offsetMatrix(1, 0, 0), offsetMatrix(2, 0, 0)});
        const Matrix samples[] = {offsetMatrix(1, 0, 0), offsetMatrix(1, 1, 0), offsetMatrix(2, 0, 0), offsetMatrix(2, 1, 0)};
        RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0.0f, 1.0f}, 0.0f));
        animator->setArrayValues(ConstRefArray<Matrix>::copyOf(samples, 4), 2);
        // Animating the transforms makes the geometry depend on the shutter interval, which the
        // row with the shutter change relies on.
        moving->setAnimator(A_TRANSFORMS, animator.get(), 0);
        s.top = group({placed, moving});
        s.environment = add(NT_ENV_TEXTURE);
        graph->setNodes(s.top, nullptr, s.environment, 1);
        return s;
    }
};
} // namespace sceneGraphTest

using sceneGraphTest::LevelScene;
using sceneGraphTest::SceneGraphLevels;

// Each row edits a fresh scene and updates it at 2: a level of 2 afterwards means that the part
// was rebuilt, 1 that it was left alone.
TEST_F(SceneGraphLevels, EditsRaiseOnlyTheLevelsOfWhatTheyChange)
{
    struct Case
    {
        const char* name;
        std::function<void(SceneGraphLevels&, LevelScene&)> edit;
        // The three numbers are the levels expected after the update.
        uint64_t geometry;
        uint64_t emitter;
        uint64_t displacement;
    };
    // An edit of the geometry raises all three levels, and displacement counts as geometry because
    // it shapes the compiled mesh. Emission raises the emitter level alone, and so does taking the
    // emitter out of its slot. Deleting the environment raises none of the three.
    const Case cases[] = {
        {"emission power",
         [](SceneGraphLevels&, LevelScene& s) {
             setFloat(*held(*held(*s.emitter, P_EMISSION), P_POWER), 20.0f);
         },
         1, 2, 1},
        {"displacement amount",
         [](SceneGraphLevels&, LevelScene& s) {
             setFloat(*held(*held(*s.displaced, P_DISPLACEMENT), P_AMOUNT), 0.2f);
         },
         2, 2, 2},
        {"material pin reconnected",
         [](SceneGraphLevels& t, LevelScene& s) { materialPin(*s.materialMap, 0).connectTo(t.add(NT_MAT_GLOSSY), 0); },
         1, 2, 1},
        {"environment deleted", [](SceneGraphLevels& t, LevelScene& s) { t.scene->destroyItem(s.environment, false); },
         1, 1, 1},
        {"shutter changed", [](SceneGraphLevels& t, LevelScene&) { sendShutterChange(*t.scene); }, 2, 2, 2},
        {"mesh value changed",
         [](SceneGraphLevels&, LevelScene& s) { geometryTest::setBool(*s.mesh, A_CONSTANT_TOPOLOGY, true);
                                                 ChangeManager::sendValueChanged(s.mesh); },
         2, 2, 2},
    };
    for (const Case& c : cases)
    {
        restart();
        LevelScene s = build();
        ASSERT_EQ(graph->geometryLevel(), 1u) << c.name;
        // Takes the first tree out of the way, so that a root found after the edit can only come
        // from a rebuild.
        ASSERT_TRUE(graph->takeRoot()) << c.name;
        // Read while the environment exists; the rows that leave it alone must still find a valid
        // index after the update.
        const uint16_t environmentBefore = graph->shaderSystem().environmentIndex();
        EXPECT_NE(environmentBefore, shaderTest::N) << c.name;
        Node* firstSlotBefore = slotMaterial(0);

        c.edit(*this, s);
        graph->update(2);
        EXPECT_EQ(graph->geometryLevel(), c.geometry) << c.name;
        EXPECT_EQ(graph->emitterLevel(), c.emitter) << c.name;
        EXPECT_EQ(graph->displacementLevel(), c.displacement) << c.name;
        // A new tree, and so a mesh compile, only with a geometry change.
        EXPECT_EQ(bool(graph->takeRoot()), c.geometry == 2) << c.name;
        EXPECT_TRUE(faultsOf(graph->shaderSystem()).empty()) << c.name;
        // The row's name selects what is expected here and for the environment, so a renamed row
        // must be renamed in these comparisons too.
        const bool reconnected = std::string(c.name) == "material pin reconnected";
        EXPECT_EQ(slotMaterial(0) != firstSlotBefore, reconnected) << c.name;
        const bool environmentGone = std::string(c.name) == "environment deleted";
        // The scene graph must drop both its pointer to the deleted node and the compiled index;
        // in the other rows both stay.
        EXPECT_EQ(graph->environmentNode() == nullptr, environmentGone) << c.name;
        EXPECT_EQ(graph->shaderSystem().environmentIndex() == shaderTest::N, environmentGone) << c.name;
    }
}

// Slot 0 has a displacement and an emission, slot 1 an emission of the same power alone. The
// difference between their records therefore comes from the displacement.
TEST_F(SceneGraphLevels, AnEnabledDisplacementHidesTheMaterialsEmission)
{
    Node* mesh = triangleMesh({"a", "b"});
    Node* displacedEmitter = displacedMaterial(0.1f);
    setFloat(*held(*put(*displacedEmitter, P_EMISSION, NT_EMIS_BLACKBODY), P_POWER), 5.0f);
    materialPin(*mesh, 0).connectTo(displacedEmitter, 0);
    materialPin(*mesh, 1).connectTo(emittingMaterial(5.0f), 0);
    graph->setNodes(mesh, nullptr, nullptr, 1);
    ASSERT_EQ(graph->emitterTable().size(), 2u);
    // A default record is how the table says that a slot does not emit.
    EXPECT_EQ(graph->emitterTable()[0], EmitterMaterialData());
    EXPECT_NE(graph->emitterTable()[1], EmitterMaterialData());
    EXPECT_TRUE(graph->displacementTable()[0].enabled);
    // The handed-out vectors are compared with the tables they come from, for both the emitters
    // and the displacement pixels.
    const RefPtr<RefVector<EmitterMaterialData>> emitters = graph->emitterMaterials();
    const RefPtr<RefVector<DisplacementMaterialData>> displacements = graph->displacementMaterials();
    ASSERT_EQ(emitters->size(), 2u);
    EXPECT_EQ((*emitters)[1], graph->emitterTable()[1]);
    ASSERT_EQ(displacements->size(), 2u);
    EXPECT_EQ((*displacements)[0].pixels, graph->displacementTable()[0].pixels);
}

// The tables hold one record a slot over meshes of several slots, whichever slots emit or
// displace, and follow edits that make a slot emit, stop emitting or emit otherwise, in any order;
// a mesh's geometry key holds its own slots' displacements, and only a displaced mesh's.
TEST_F(SceneGraphLevels, TheTablesFollowTheEmissionAndDisplacementOfEverySlot)
{
    // The first mesh has slots 0 to 4 and the second 5 and 6. At the start slots 1 and 6 emit and
    // slot 3 is displaced, with plain slots between them, so a record written one place off would
    // show.
    Node* first = triangleMesh({"a", "b", "c", "d", "e"});
    Node* second = triangleMesh({"x", "y"});
    materialPin(*first, 1).connectTo(emittingMaterial(5.0f), 0);
    materialPin(*first, 3).connectTo(displacedMaterial(0.1f), 0);
    Node* lastEmitter = emittingMaterial(5.0f);
    materialPin(*second, 1).connectTo(lastEmitter, 0);
    graph->setNodes(group({first, second}), nullptr, nullptr, 1);

    // Checks all seven slots of both tables and of the vectors handed out. The set names the slots
    // that should emit; the displaced slot is 3 throughout, as no edit below touches it. The text
    // tells in a failure which edit came before.
    auto expectTables = [&](const std::set<size_t>& emitting, const char* when) {
        const std::vector<EmitterMaterialData> emitters = graph->emitterTable();
        const std::vector<DisplacementMaterialData> displacements = graph->displacementTable();
        ASSERT_EQ(emitters.size(), 7u) << when;
        ASSERT_EQ(displacements.size(), 7u) << when;
        const RefPtr<RefVector<EmitterMaterialData>> handed = graph->emitterMaterials();
        const RefPtr<RefVector<DisplacementMaterialData>> handedDisplacements = graph->displacementMaterials();
        ASSERT_EQ(handed->size(), 7u) << when;
        ASSERT_EQ(handedDisplacements->size(), 7u) << when;
        for (size_t slot = 0; slot < 7; ++slot)
        {
            EXPECT_EQ(emitters[slot] != EmitterMaterialData(), emitting.count(slot) != 0) << when << " slot " << slot;
            EXPECT_EQ(bool(displacements[slot].enabled), slot == 3) << when << " slot " << slot;
            EXPECT_EQ((*handed)[slot], emitters[slot]) << when << " slot " << slot;
            // Compared with identical, so the record handed out must match its table entry as a
            // whole and not just in its enabled flag.
            EXPECT_TRUE((*handedDisplacements)[slot].identical(displacements[slot])) << when << " slot " << slot;
        }
    };
    expectTables({1, 6}, "built");
    // Held to the end of the test, because the key taken below is a reference into this tree.
    const RefPtr<SceneGraphNode> root = graph->takeRoot();
    ASSERT_TRUE(root && root->kind == SceneGraphNode::GROUP);
    const auto& meshes = static_cast<const GroupSceneGraphNode&>(*root).children;
    ASSERT_EQ(meshes.size(), 2u);
    const MeshGeometryKey& displacedKey = static_cast<const MeshSceneGraphNode&>(*meshes[0]).key;
    // The key counts slots from the mesh's own first one. This mesh starts at slot 0, so its index
    // 3 is also slot 3 of the table.
    ASSERT_TRUE(displacedKey.displacement());
    EXPECT_TRUE(displacedKey.displacement()[3].enabled);
    EXPECT_FALSE(displacedKey.displacement()[1].enabled);
    EXPECT_EQ(displacedKey.displacement()[3].pixels, graph->displacementTable()[3].pixels);
    // The second mesh has no displaced slot, and its key holds null instead of records that are
    // switched off.
    EXPECT_FALSE(static_cast<const MeshSceneGraphNode&>(*meshes[1]).key.displacement());

    // Copied out before the edit, since the table is read again after the update.
    const float lastPower = graph->emitterTable()[6].power;
    setFloat(*held(*held(*lastEmitter, P_EMISSION), P_POWER), 20.0f);
    graph->update(2);
    expectTables({1, 6}, "last emitter brighter");
    EXPECT_NE(graph->emitterTable()[6].power, lastPower);

    // One update covers both edits: slot 1 stops emitting and slot 4 starts. The number of
    // emitters stays at two, so a check by count alone would miss a record left in the old slot.
    materialPin(*first, 1).connectTo(add(NT_MAT_DIFFUSE), 0);
    Node* middleEmitter = emittingMaterial(5.0f);
    materialPin(*first, 4).connectTo(middleEmitter, 0);
    graph->update(3);
    expectTables({4, 6}, "emitters swapped");

    const float middlePower = graph->emitterTable()[4].power;
    setFloat(*held(*held(*middleEmitter, P_EMISSION), P_POWER), 30.0f);
    graph->update(4);
    expectTables({4, 6}, "middle emitter brighter");
    EXPECT_NE(graph->emitterTable()[4].power, middlePower);
    // The powers set are now 30 for slot 4 and 20 for slot 6. Equal records would mean that an
    // edit had landed in both slots.
    EXPECT_NE(graph->emitterTable()[4].power, graph->emitterTable()[6].power);

    // Leaves the last slot as the single emitter; its record must stay in place when one before it
    // goes.
    materialPin(*first, 4).connectTo(add(NT_MAT_DIFFUSE), 0);
    graph->update(5);
    expectTables({6}, "middle emitter gone");
}

// A deleted node matters by its role. A material on a pin empties its slot and needs new
// materials, while the preview material is one of the nodes given to setNodes, and its loss ends
// that setup.
TEST_F(SceneGraphLevels, DeletingMaterialsRebuildsMaterialsAndDeletingThePreviewMaterialRebuildsFully)
{
    Node* ball = triangleMesh({"a", "b", "c"});
    // The preview material goes into the third slot of this mesh alone, so the target has to name
    // it before the build.
    target.ball = ball;
    Node* preview = add(NT_MAT_GLOSSY);
    Node* first = add(NT_MAT_SPECULAR);
    materialPin(*ball, 0).connectTo(first, 0);
    graph->setNodes(ball, preview, nullptr, 1);
    EXPECT_EQ(slotMaterial(0), first);
    // The mesh's third pin is empty; the node in slot 2 comes from the preview argument.
    EXPECT_EQ(slotMaterial(2), preview);

    scene->destroyItem(first, false);
    EXPECT_TRUE(graph->materialRebuildPending());
    EXPECT_FALSE(graph->fullRebuildPending());
    graph->update(2);
    EXPECT_EQ(graph->geometryLevel(), 1u);
    // Null stands for the default material: the slot stays in the list with its number and loses
    // just its node.
    EXPECT_EQ(slotMaterial(0), nullptr);
    EXPECT_EQ(slotMaterial(2), preview);

    // The preview material is the scene graph's own node: it goes, and everything is rebuilt.
    scene->destroyItem(preview, false);
    EXPECT_TRUE(graph->fullRebuildPending());
    graph->update(3);
    EXPECT_EQ(graph->geometryLevel(), 3u);
    // The full rebuild leaves the scene graph without a mesh node, although the ball itself still
    // exists. Rendering it again takes a new call of setNodes, as below.
    EXPECT_EQ(graph->meshNode(), nullptr);
    graph->setNodes(ball, nullptr, nullptr, 4);
    EXPECT_EQ(graph->meshNode(), ball);
    EXPECT_EQ(graph->shaderSystem().materialSlotList().size(), 3u);
}

// A material rebuild walks the slots without building the tree. It must meet them in the order of
// the full build, because the kept tree holds slot numbers from that build.
TEST_F(SceneGraphLevels, AMaterialRebuildKeepsTheSlotNumbersOfAFullBuild)
{
    Node* a = triangleMesh({"a", "b"});
    Node* b = triangleMesh({}, {"x", "y"}, 3);
    Node* c = triangleMesh({"c"});
    // The mesh under the material map comes first, so it takes slot 0, the named mesh 1 and 2, and
    // the mesh with object names 3. The mixed order and the two kinds of map give the walk
    // something to get wrong.
    Node* top = group({map(NT_MAT_MAP, c), a, map(NT_OBJECTLAYER_MAP, b)});
    materialPin(*c, 0).connectTo(add(NT_MAT_DIFFUSE), 0);
    graph->setNodes(top, nullptr, nullptr, 1);
    // Collects the compiled index of each material slot and then of each object-layer slot, so one
    // comparison covers both lists.
    auto indices = [this]() {
        std::vector<uint16_t> out;
        for (const auto& slot : graph->shaderSystem().materialSlotList())
            out.push_back(slot.index);
        for (const auto& slot : graph->shaderSystem().objectLayerSlotList())
            out.push_back(slot.index);
        return out;
    };
    const std::vector<uint16_t> full = indices();
    // Connecting and clearing the pin leaves the scene as it was but a rebuild pending. Whatever
    // differs after the update would come from the rebuild and not from the edit.
    materialPin(*a, 1).connectTo(add(NT_MAT_DIFFUSE), 0);
    materialPin(*a, 1).connectTo(nullptr, 0);
    graph->update(2);
    EXPECT_EQ(graph->geometryLevel(), 1u);
    EXPECT_EQ(indices(), full);
    EXPECT_EQ(graph->layerOwners().size(), graph->shaderSystem().objectLayerSlotList().size());
}

// The turn over the shutter sets the number of segments, one per 20 degrees and one more, and a
// transform holds one matrix more than segments. The rows take this to its upper limit and past
// input that is not a number.
TEST_F(SceneGraphTest, AnimatedPlacementsAreSampledOverTheShutter)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float endAngle;
        Zizuza::Vec2<float> shutter;
        // Matrices expected in the transform, both ends of the interval included.
        size_t matrices;
    };
    const Case cases[] = {
        {45.0f, {0.0f, 1.0f}, 4},    // an animator of one sample step; 45/20 + 1 = 3 segments
        {2000.0f, {0.0f, 1.0f}, 65}, // 101 segments are cut to 64
        {nan, {0.0f, 1.0f}, 2},      // a rotation that is not finite adds nothing
        {45.0f, {0.5f, 0.5f}, 1},    // an empty shutter interval: the current matrix alone
    };
    for (const Case& c : cases)
    {
        target.shutter = c.shutter;
        Node* node = placement(triangleMesh({"a"}), Matrix::identity());
        Node* transform = held(*node, P_TRANSFORM);
        // Makes sure that the pin holds a node of the type whose rotation is animated below.
        ASSERT_EQ(transform->type(), NT_TRANSFORM_VALUE);
        // The turn is about z and starts at 0, so the end angle is also the whole turn between the
        // two keys.
        const Zizuza::Vec3<float> angles[] = {{0, 0, 0}, {0, 0, c.endAngle}};
        RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0.0f, 1.0f}, 0.0f));
        animator->setValues(ConstRefArray<Zizuza::Vec3<float>>::copyOf(angles, 2));
        transform->setAnimator(A_ROTATION, animator.get(), 0);
        graph->setNodes(node, nullptr, nullptr, 1);
        RefPtr<SceneGraphNode> root = graph->takeRoot();
        ASSERT_TRUE(root && root->kind == SceneGraphNode::TRANSFORM) << c.endAngle;
        const auto& matrices = static_cast<TransformSceneGraphNode&>(*root).matrices;
        EXPECT_EQ(matrices.size(), c.matrices) << c.endAngle;
        // Holds for the first row alone; the row with the empty shutter has the same angle but a
        // single matrix.
        if (c.endAngle == 45.0f && matrices.size() == 4)
        {
            EXPECT_FLOAT_EQ(matrices.front().m[0].x, 1.0f);
            // The first matrix is unturned and the last turned by the full 45 degrees, whose
            // cosine is the root of one half. The samples thus reach both ends of the interval.
            EXPECT_NEAR(matrices.back().m[0].x, std::sqrt(0.5f), 1e-5f);
        }
        graph->setNodes(nullptr, nullptr, nullptr, 2);
    }
}

// Instances of one scatter must hold equally many matrices, also where the animated list and the
// current one differ in length.
TEST_F(SceneGraphTest, MovingScattersGiveEveryInstanceTheSameSamples)
{
    // A list animator of one sample per period 1 reports 0 samples over half a period: one
    // segment, two matrices per instance. Its list is shorter than the current one: the
    // instance it does not reach keeps its current place.
    target.shutter = {0.0f, 0.5f};
    // Starts with an empty list; the current places are written once the animator is set.
    Node* node = scatter(triangleMesh({"a"}), {});
    const Matrix moved = offsetMatrix(5, 0, 0);
    RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0.0f}, 1.0f));
    animator->setArrayValues(ConstRefArray<Matrix>::copyOf(&moved, 1), 1);
    node->setAnimator(A_TRANSFORMS, animator.get(), 0);
    // Pins down the premise: with 0 samples reported, the two matrices per instance come from the
    // lower limit of one segment.
    ASSERT_EQ(animator->sampleCount({0.0f, 0.5f}), 0);
    // The current list, written after the animator, is longer than what the animator gives.
    const Matrix current[] = {offsetMatrix(1, 0, 0), offsetMatrix(2, 0, 0)};
    node->attributes().valueById(A_TRANSFORMS).setMatrixArray(ConstRefArray<Matrix>::copyOf(current, 2));
    graph->setNodes(node, nullptr, nullptr, 1);
    RefPtr<SceneGraphNode> root = graph->takeRoot();
    ASSERT_TRUE(root);
    const auto& instances = static_cast<GroupSceneGraphNode&>(*root).children;
    ASSERT_EQ(instances.size(), 2u);
    // Row by row the x offset at the start and at the end. The first instance goes from its
    // current 1 to the animator's 5, the second has no entry in the animator's list and stays at
    // 2.
    const float expectedX[2][2] = {{1.0f, 5.0f}, {2.0f, 2.0f}};
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& matrices = static_cast<TransformSceneGraphNode&>(*instances[i]).matrices;
        ASSERT_EQ(matrices.size(), 2u) << i;
        EXPECT_EQ(matrices[0].m[0].w, expectedX[i][0]) << i;
        EXPECT_EQ(matrices[1].m[0].w, expectedX[i][1]) << i;
    }

    // The type-2 time event reaches the scene graph, which watches moving geometry.
    sendShutterChange(*scene);
    EXPECT_TRUE(graph->fullRebuildPending());
}

// Calling setNodes with the nodes already set must cost nothing, while another mesh or another
// preview material, or none where there was one, builds again.
TEST_F(SceneGraphTest, SetNodesRebuildsOnlyForOtherNodesOrBeforeTheFirstBuild)
{
    Node* first = triangleMesh({"a"});
    Node* second = triangleMesh({"b"});
    Node* preview = add(NT_MAT_DIFFUSE);
    const struct
    {
        Node* mesh;
        Node* preview;
        uint64_t level;
        // The level of the last build. It falls behind the level passed in the steps that repeat
        // their nodes: 1 at step 2 and 4 at step 5.
        uint64_t geometryLevel;
    } steps[] = {
        {first, nullptr, 1, 1},  {first, nullptr, 2, 1}, {second, nullptr, 3, 3},
        {second, preview, 4, 4}, {second, preview, 5, 4}, {nullptr, nullptr, 6, 6},
    };
    // The steps run on one scene graph and depend on each other, so their order is part of the
    // test.
    for (const auto& step : steps)
    {
        graph->setNodes(step.mesh, step.preview, nullptr, step.level);
        EXPECT_EQ(graph->geometryLevel(), step.geometryLevel) << step.level;
        EXPECT_EQ(graph->meshNode(), step.mesh) << step.level;
    }
}

// A move costs the moved scatter and the groups above it: every other subtree, its geometry
// handle and its slots are kept, and the compile sees the new place. A scatter that starts to
// show a mesh the tree did not hold needs new slots, which only a full rebuild numbers.
TEST_F(SceneGraphTest, AMovedScatterIsBuiltAgainAloneAndTheRestOfTheTreeIsKept)
{
    Node* kept = scatter(triangleMesh({"a"}), {offsetMatrix(1, 0, 0)});
    Node* moved = scatter(triangleMesh({"b"}), {offsetMatrix(2, 0, 0)});
    Node* hiddenMesh = triangleMesh({"c"});
    // A scatter without transforms shows nothing, so its mesh gets neither a scene node nor a
    // slot. That is why two children and two slots are expected after the build.
    Node* hidden = scatter(hiddenMesh, {});
    graph->setNodes(group({kept, group({moved}), hidden}), nullptr, nullptr, 1);
    // Held until the end: the old nodes stay alive, so the pointer comparisons below cannot be
    // fooled by a reused address.
    const RefPtr<SceneGraphNode> before = graph->takeRoot();
    ASSERT_TRUE(before);
    const auto& oldChildren = static_cast<GroupSceneGraphNode&>(*before).children;
    ASSERT_EQ(oldChildren.size(), 2u);
    ASSERT_EQ(graph->shaderSystem().materialSlotList().size(), 2u);

    // Replaces the list by another of the same length and sends the change event, which the scene
    // graph answers with a pending move and no full rebuild.
    const Matrix place = offsetMatrix(7, 0, 0);
    moved->attributes().valueById(A_TRANSFORMS).setMatrixArray(ConstRefArray<Matrix>::copyOf(&place, 1));
    ChangeManager::sendValueChanged(moved);
    EXPECT_FALSE(graph->fullRebuildPending());
    EXPECT_TRUE(graph->movedRebuildPending());
    graph->update(2);
    EXPECT_EQ(graph->geometryLevel(), 2u);
    std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
    ASSERT_TRUE(snapshot->root);
    // The new root belongs to the snapshot alone, even though it shares a child with the old tree
    // that the test still holds.
    EXPECT_EQ(snapshot->root->referenceCount(), 1);
    const auto& children = static_cast<GroupSceneGraphNode&>(*snapshot->root).children;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], oldChildren[0]);
    // This child is the inner group around the moved scatter. It is new because a changed child
    // gives new nodes all the way up to the root.
    EXPECT_NE(children[1], oldChildren[1]);
    EXPECT_EQ(graph->shaderSystem().materialSlotList().size(), 2u);
    snapshot->compile(1, nullptr, nullptr);
    ASSERT_TRUE(snapshot->done);
    ASSERT_EQ(snapshot->instances.instances.size(), 2u);
    EXPECT_EQ(snapshot->instances.instances[0].transforms.front().m[0].w, 1.0f);
    EXPECT_EQ(snapshot->instances.instances[1].transforms.front().m[0].w, 7.0f);
    // The moved scatter keeps slot 1, as the slots were not numbered again.
    EXPECT_EQ(snapshot->instances.instances[1].materialBase, 1u);

    // The same kind of edit as before, but now the mesh under the scatter comes into view for the
    // first time and has no slot yet.
    hidden->attributes().valueById(A_TRANSFORMS).setMatrixArray(ConstRefArray<Matrix>::copyOf(&place, 1));
    ChangeManager::sendValueChanged(hidden);
    graph->update(3);
    EXPECT_FALSE(graph->movedRebuildPending());
    EXPECT_EQ(graph->geometryLevel(), 3u);
    ASSERT_NE(graph->slotBasesOf(hiddenMesh), nullptr);
    // The two earlier meshes hold slots 0 and 1, so the new one takes 2 and the list grows to
    // three.
    EXPECT_EQ(graph->slotBasesOf(hiddenMesh)->materialBase, 2);
    EXPECT_EQ(graph->shaderSystem().materialSlotList().size(), 3u);
    const RefPtr<SceneGraphNode> full = graph->takeRoot();
    ASSERT_TRUE(full);
    EXPECT_EQ(static_cast<GroupSceneGraphNode&>(*full).children.size(), 3u);
}

// A node that two others reach is built once; a move of it builds both paths above it again,
// and each keeps the rest of its tree.
TEST_F(SceneGraphTest, AMovedScatterThatTwoPlacementsReachMovesUnderBoth)
{
    Node* shared = scatter(triangleMesh({"a"}), {offsetMatrix(1, 0, 0)});
    Node* kept = scatter(triangleMesh({"b"}), {offsetMatrix(3, 0, 0)});
    // The shared scatter stands under the first and third pins with the untouched one between
    // them, so the rebuild has two separate paths to follow and one subtree to leave alone.
    graph->setNodes(group({placement(shared, offsetMatrix(0, 10, 0)), kept, placement(shared, offsetMatrix(0, 20, 0))}),
                    nullptr, nullptr, 1);
    const RefPtr<SceneGraphNode> before = graph->takeRoot();
    ASSERT_TRUE(before);
    ASSERT_EQ(static_cast<GroupSceneGraphNode&>(*before).children.size(), 3u);

    const Matrix place = offsetMatrix(7, 0, 0);
    shared->attributes().valueById(A_TRANSFORMS).setMatrixArray(ConstRefArray<Matrix>::copyOf(&place, 1));
    ChangeManager::sendValueChanged(shared);
    ASSERT_TRUE(graph->movedRebuildPending());
    graph->update(2);
    std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
    ASSERT_TRUE(snapshot->root);
    const auto& children = static_cast<GroupSceneGraphNode&>(*snapshot->root).children;
    ASSERT_EQ(children.size(), 3u);
    // The placements themselves were not edited; they are new because the scatter below them is.
    EXPECT_NE(children[0], static_cast<GroupSceneGraphNode&>(*before).children[0]);
    EXPECT_EQ(children[1], static_cast<GroupSceneGraphNode&>(*before).children[1]);
    EXPECT_NE(children[2], static_cast<GroupSceneGraphNode&>(*before).children[2]);
    snapshot->compile(1, nullptr, nullptr);
    ASSERT_TRUE(snapshot->done);
    ASSERT_EQ(snapshot->instances.instances.size(), 3u);
    // Placement and scatter add up: the moved x of 7 comes from the shared scatter and the y of 10
    // or 20 from the placement above it. The middle instance stays at 3 and 0.
    const float expectedX[] = {7.0f, 3.0f, 7.0f};
    const float expectedY[] = {10.0f, 0.0f, 20.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshot->instances.instances[i].transforms.front().m[0].w, expectedX[i]);
        EXPECT_EQ(snapshot->instances.instances[i].transforms.front().m[1].w, expectedY[i]);
    }
}

namespace
{
// Compares two compiled scenes exactly, without a tolerance: a compile that starts from an earlier
// one must give the same values and not merely close ones.
void expectSameInstances(const SceneGeometry& compiled, const SceneGeometry& fresh)
{
    // Ends the comparison on a different count, because the loop below indexes both lists with one
    // number.
    ASSERT_EQ(compiled.instances.instances.size(), fresh.instances.instances.size());
    EXPECT_EQ(compiled.instances.meshes.size(), fresh.instances.meshes.size());
    EXPECT_EQ(compiled.triangleCount, fresh.triangleCount);
    EXPECT_EQ(compiled.totalNodes, fresh.totalNodes);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(compiled.bounds.min[axis], fresh.bounds.min[axis]);
        EXPECT_EQ(compiled.bounds.max[axis], fresh.bounds.max[axis]);
    }
    const Float4* records = compiled.instanceTransforms.get()->data();
    const Float4* freshRecords = fresh.instanceTransforms.get()->data();
    for (size_t i = 0; i < fresh.instances.instances.size(); ++i)
    {
        SCOPED_TRACE(i);
        const InstanceRecord& a = compiled.instances.instances[i];
        const InstanceRecord& b = fresh.instances.instances[i];
        ASSERT_EQ(a.transforms.size(), b.transforms.size());
        // Compared as bytes, so two matrices that differ just in the sign of a zero count as
        // different.
        for (size_t s = 0; s < a.transforms.size(); ++s)
            EXPECT_EQ(std::memcmp(&a.transforms[s], &b.transforms[s], sizeof(Matrix)), 0);
        EXPECT_EQ(a.materialBase, b.materialBase);
        EXPECT_EQ(a.entry->geometryId, b.entry->geometryId);
        // Both records are read at their own offset below, and equal offsets also mean that the
        // two scenes lay their records out alike.
        ASSERT_EQ(a.transformRecordOffset, b.transformRecordOffset);
        // The instance number counts compiles; every other word of the record must agree.
        const instanceTransform::Header ha = instanceTransform::readHeader(records + a.transformRecordOffset);
        const instanceTransform::Header hb = instanceTransform::readHeader(freshRecords + b.transformRecordOffset);
        EXPECT_EQ(ha.materialBase, hb.materialBase);
        EXPECT_EQ(ha.objectLayerBase, hb.objectLayerBase);
        EXPECT_EQ(ha.lastSample, hb.lastSample);
        EXPECT_EQ(ha.uvOffset, hb.uvOffset);
        // The length of the matrix samples: the whole record less the header, whose fields were
        // compared one by one above.
        const size_t samples = instanceTransform::recordFloat4s(a.transforms.size()) - instanceTransform::headerFloat4s;
        EXPECT_EQ(std::memcmp(records + a.transformRecordOffset + 1, freshRecords + b.transformRecordOffset + 1,
                              samples * sizeof(Float4)),
                  0);
    }
}

// The compiled data of compiled, checked against a fresh compile of the same tree.
GeometryData expectSameAsAFreshCompile(SceneGraphOwner& owner, Node* top, const SceneGeometry& compiled)
{
    // A second scene graph over the same nodes. It numbers slots and builds its tree from nothing,
    // so it owes nothing to the edits that the first one followed.
    SceneGraph freshGraph(&owner);
    freshGraph.setNodes(top, nullptr, nullptr, 1);
    std::unique_ptr<SceneGeometry> fresh = freshGraph.createSceneGeometry();
    fresh->compile(1, nullptr, nullptr);
    EXPECT_TRUE(fresh->done);
    GeometryData data;
    // Returns empty data, as a function with a return value cannot use ASSERT; the failure is
    // already recorded by the line above the declaration.
    if (!fresh->done)
        return data;
    expectSameInstances(compiled, *fresh);
    // The data returned are those of the scene under test; the fresh compile serves for comparison
    // only.
    compiled.toGeometryData(data);
    EXPECT_EQ(BvhValidator::checkSceneGeometry(data), "");
    return data;
}
} // namespace

// Edits that only move objects are compiled from the last finished compile: the kept instances'
// records, the meshes and their arrays stay as they were, and every step reads as a fresh
// compile of the same graph does. An edit that changes the instance list compiles in full, and
// the next move is again compiled from that.
TEST_F(SceneGraphTest, MovedObjectsCompileAsAFreshCompileOfTheSameGraph)
{
    // Six single-instance scatters at x = 0, 3, 6 and so on up to 15, in two groups of three. At
    // first the number of a scatter is also the number of its instance.
    std::vector<Node*> scatters;
    for (int i = 0; i < 6; ++i)
        scatters.push_back(scatter(triangleMesh({}), {offsetMatrix(float(3 * i), 0, 0)}));
    Node* top = group({group({scatters[0], scatters[1], scatters[2]}), group({scatters[3], scatters[4], scatters[5]})});
    graph->setNodes(top, nullptr, nullptr, 1);
    std::unique_ptr<SceneGeometry> last = graph->createSceneGeometry();
    last->compile(1, nullptr, nullptr);
    ASSERT_TRUE(last->done);

    struct Step
    {
        const char* name;
        // Pairs of a scatter's number and its new list of places.
        std::vector<std::pair<int, std::vector<Matrix>>> moves;
        // Whether the compile can start from the last one: true while the number of instances
        // stays the same.
        bool movedOnly;
        // The instances whose records the step writes again.
        std::set<size_t> rewritten;
    };
    // The moves name scatters, the sets name instances. When scatter 2 gets two places, it holds
    // instances 2 and 3 and the scatters after it move up by one. Moving scatters 0 and 2 then
    // rewrites 0, 2 and 3, and scatter 5 is instance 6. The steps build on each other, so their
    // order counts.
    const Step steps[] = {
        {"one moved", {{1, {offsetMatrix(1, 5, 0)}}}, true, {1}},
        {"one moved again beside another", {{4, {offsetMatrix(9, -2, 1)}}, {1, {offsetMatrix(2, 6, 0)}}}, true, {1, 4}},
        {"both moved back", {{1, {offsetMatrix(3, 0, 0)}}, {4, {offsetMatrix(12, 0, 0)}}}, true, {1, 4}},
        {"one object becomes two", {{2, {offsetMatrix(6, 0, 0), offsetMatrix(6, 4, 0)}}}, false, {}},
        {"moved after the full compile",
         {{0, {offsetMatrix(0, -3, 0)}}, {2, {offsetMatrix(7, 4, 0), offsetMatrix(6, 1, 0)}}},
         true,
         {0, 2, 3}},
        {"the last of the list moved", {{5, {offsetMatrix(-4, -4, -4)}}}, true, {6}},
    };
    uint64_t level = 1;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // All moves of a step are sent before the one update, which carries them out together.
        for (const auto& [index, matrices] : step.moves)
        {
            scatters[size_t(index)]->attributes().valueById(A_TRANSFORMS).setMatrixArray(
                ConstRefArray<Matrix>::copyOf(matrices.data(), matrices.size()));
            ChangeManager::sendValueChanged(scatters[size_t(index)]);
        }
        graph->update(++level);
        // The arrays and levels of the last compile, taken before the next one starts from it, to
        // be compared below.
        GeometryData before;
        last->toGeometryData(before);
        std::unique_ptr<SceneGeometry> next = graph->createSceneGeometry();
        // The last argument is the compile to start from. It must have finished, which each step
        // asserts before its scene becomes the last one.
        next->compile(1, nullptr, nullptr, last.get());
        ASSERT_TRUE(next->done);
        EXPECT_EQ(next->movedOnly, step.movedOnly);
        const GeometryData data = expectSameAsAFreshCompile(target, top, *next);
        // Catches the empty data that the helper returns after a failed fresh compile, before the
        // arrays are read.
        ASSERT_TRUE(data.instanceTransforms.ref);
        // A full compile writes its arrays anew, so sharing them with the last scene is checked
        // for moves alone.
        if (step.movedOnly)
        {
            // Only the top-level boxes and the moved records are written again.
            EXPECT_EQ(data.primitiveData.ref, before.primitiveData.ref);
            // The same array at the same level tells a reader of the data that there is nothing to
            // take over again.
            EXPECT_EQ(data.primitiveData.level, before.primitiveData.level);
            EXPECT_EQ(data.primitiveRefs.ref, before.primitiveRefs.ref);
            EXPECT_EQ(data.meshOffsets.ref, before.meshOffsets.ref);
            EXPECT_GT(data.bvhNodes.level, before.bvhNodes.level);
            EXPECT_GT(data.instanceTransforms.level, before.instanceTransforms.level);
            // Both arrays are read at the offsets of the new scene below, which needs them to be
            // equally long.
            ASSERT_EQ(data.instanceTransforms.ref->size(), before.instanceTransforms.ref->size());
            for (size_t i = 0; i < next->instances.instances.size(); ++i)
            {
                const InstanceRecord& record = next->instances.instances[i];
                const size_t bytes = sizeof(Float4) * instanceTransform::recordFloat4s(record.transforms.size());
                // Compares the record with its header, so a kept instance must keep its instance
                // number too, and a rewritten one must differ somewhere.
                const bool same = std::memcmp(data.instanceTransforms.ref->data() + record.transformRecordOffset,
                                              before.instanceTransforms.ref->data() + record.transformRecordOffset,
                                              bytes) == 0;
                EXPECT_EQ(same, step.rewritten.count(i) == 0) << "instance " << i;
            }
        }
        // The next step starts from this result, so an error carried over from step to step would
        // show against the fresh compile.
        last = std::move(next);
    }
}

namespace
{
// Turns plain pointers into references that keep the nodes alive after their tree is gone. The
// cast drops const because the reference type holds nodes that are not const.
std::vector<RefPtr<SceneGraphNode>> heldInstances(const std::vector<const SceneGraphNode*>& instances)
{
    std::vector<RefPtr<SceneGraphNode>> held;
    for (const SceneGraphNode* instance : instances)
        held.emplace_back(const_cast<SceneGraphNode*>(instance));
    return held;
}
} // namespace

// A scatter of one instance is built as its transform alone and one of several as a group of
// them: a list that grows from one or shrinks to one still keeps the node of each instance that
// stayed in place, and the compile from the last reads as a fresh one.
TEST_F(SceneGraphTest, AScatterGrowingFromOrShrinkingToOneInstanceKeepsTheInstancesInPlace)
{
    // Three places far enough apart in x to tell the instances from each other.
    const Matrix a = offsetMatrix(1, 0, 0);
    const Matrix b = offsetMatrix(4, 0, 0);
    const Matrix c = offsetMatrix(9, 0, 0);
    const struct
    {
        const char* name;
        std::vector<Matrix> before, after;
        // Per instance after the edit: the index of the instance before it whose node it keeps, or -1.
        std::vector<int> keeps;
    } cases[] = {
        {"one to two", {a}, {a, b}, {0, -1}},
        {"two to one", {a, b}, {a}, {0}},
        {"second of two stays", {a, b}, {b}, {-1}},
        {"one moved", {a}, {c}, {-1}},
    };
    for (const auto& step : cases)
    {
        SCOPED_TRACE(step.name);
        // Each row gets its own scene graph, so its update at level 2 follows a first build at
        // level 1.
        graph = std::make_unique<SceneGraph>(&target);
        Node* moving = scatter(triangleMesh({}), step.before);
        // The second scatter makes the root a group of two, so that the edited scatter can be
        // found as child 0 in whichever form it is built.
        Node* top = group({moving, scatter(triangleMesh({}), {offsetMatrix(0, -4, 0)})});
        graph->setNodes(top, nullptr, nullptr, 1);
        std::unique_ptr<SceneGeometry> last = graph->createSceneGeometry();
        ASSERT_TRUE(last->root);
        // Gives the transforms of the edited scatter in list order, for both forms: the single
        // transform itself or the children of its group.
        const auto instancesOf = [](const SceneGraphNode& root) {
            const SceneGraphNode* built = static_cast<const GroupSceneGraphNode&>(root).children.at(0).get();
            if (built->kind == SceneGraphNode::TRANSFORM)
                return std::vector<const SceneGraphNode*>{built};
            // An EXPECT and not an ASSERT, because the lambda returns a value.
            EXPECT_EQ(built->kind, SceneGraphNode::GROUP);
            std::vector<const SceneGraphNode*> instances;
            for (const auto& child : static_cast<const GroupSceneGraphNode*>(built)->children)
                instances.push_back(child.get());
            return instances;
        };
        // The compile lets its tree go: the instances are taken before it.
        const std::vector<RefPtr<SceneGraphNode>> old = heldInstances(instancesOf(*last->root));
        // One node per place, so the positions in this list are those that the keeps column refers
        // to.
        ASSERT_EQ(old.size(), step.before.size());
        last->compile(1, nullptr, nullptr);
        ASSERT_TRUE(last->done);

        moving->attributes().valueById(A_TRANSFORMS).setMatrixArray(
            ConstRefArray<Matrix>::copyOf(step.after.data(), step.after.size()));
        ChangeManager::sendValueChanged(moving);
        graph->update(2);
        std::unique_ptr<SceneGeometry> next = graph->createSceneGeometry();
        ASSERT_TRUE(next->root);
        const std::vector<const SceneGraphNode*> now = instancesOf(*next->root);
        ASSERT_EQ(now.size(), step.after.size());
        for (size_t i = 0; i < now.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(now[i]->kind, SceneGraphNode::TRANSFORM);
            // Tests each new node against each old one. It must equal exactly the one named in
            // keeps, and -1 matches no index, so such a node must be new.
            for (size_t k = 0; k < old.size(); ++k)
                EXPECT_EQ(now[i] == old[k].get(), step.keeps[i] == int(k)) << k;
        }
        // The list of instances changes length in the first three rows, so this covers both a full
        // compile and one that starts from the last.
        next->compile(1, nullptr, nullptr, last.get());
        ASSERT_TRUE(next->done);
        expectSameAsAFreshCompile(target, top, *next);
    }
}

// A move rewrites its scatter's whole list: the instances that kept their place keep their nodes,
// so the compile takes them as they were and writes what the moved one changed, as few elements
// at ten times the scatter's size, and every step still reads as a fresh compile.
TEST_F(SceneGraphTest, AMoveInALargeScatterWritesWhatMovedAndNotTheScatter)
{
    // The elements written in each of the two runs, compared after the loop.
    std::vector<uint64_t> written;
    for (const size_t count : {size_t(1000), size_t(10000)})
    {
        SCOPED_TRACE(count);
        graph = std::make_unique<SceneGraph>(&target);
        std::vector<Matrix> places;
        // A grid with 100 instances to a row, 2 units apart: 1000 instances fill 10 rows, 10000
        // fill 100. Instance 500 stands at x = 0 and y = 10.
        for (size_t i = 0; i < count; ++i)
            places.push_back(offsetMatrix(2.0f * float(i % 100), 2.0f * float(i / 100), 0));
        Node* crowd = scatter(triangleMesh({}), places);
        Node* top = group({crowd, scatter(triangleMesh({}), {offsetMatrix(0, -4, 0)})});
        graph->setNodes(top, nullptr, nullptr, 1);
        std::unique_ptr<SceneGeometry> last = graph->createSceneGeometry();
        last->compile(1, nullptr, nullptr);
        ASSERT_TRUE(last->done);

        // Moves one instance from the middle of the list to a place outside the grid, so the
        // bounds of the scene change with it.
        places[count / 2] = offsetMatrix(-5, -5, 1);
        crowd->attributes().valueById(A_TRANSFORMS).setMatrixArray(ConstRefArray<Matrix>::copyOf(places.data(), count));
        ChangeManager::sendValueChanged(crowd);
        graph->update(2);
        std::unique_ptr<SceneGeometry> next = graph->createSceneGeometry();
        next->compile(1, nullptr, nullptr, last.get());
        ASSERT_TRUE(next->done);
        // Without this the count below would not be that of a compile from moved objects.
        EXPECT_TRUE(next->movedOnly);
        written.push_back(next->movedElementsWritten);
        expectSameAsAFreshCompile(target, top, *next);
    }
    ASSERT_EQ(written.size(), 2u);
    // The first limit is a small part of the 1000 instances. The second allows for a deeper tree
    // at ten times the size: if the first run writes 60 elements, the second may write 120, where
    // work that grew with the scatter would need 600.
    EXPECT_LE(written[0], 100u);
    EXPECT_LE(written[1], 2 * written[0]);
}

