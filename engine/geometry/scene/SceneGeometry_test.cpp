// The scene compile over trees of scene graph nodes built directly: the single-mesh case against
// the combined layout, transform samples, skipped subtrees, cancellation, sharing of compiled
// meshes, and the combined arrays read through the validator and the reference traversal.

#include <gtest/gtest.h>

#include <cstdio>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "contract/GeoMath.h"
#include "contract/InstanceTransform.h"
#include "geometry/bvh/BuildWorkers.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/TriangleMesh.h"
#include "nodes/NodesTestSupport.h"

namespace sceneGeometryTest
{
using namespace sceneTest;

struct Compiled
{
    std::unique_ptr<SceneGeometry> scene;
    GeometryData data;
};

// A finished compile whose record the validator accepts.
Compiled compileScene(SceneGraphNode* root, uint64_t level = 7)
{
    Compiled out;
    out.scene = std::make_unique<SceneGeometry>(root, 16, level);
    out.scene->compile(1, nullptr, nullptr);
    EXPECT_TRUE(out.scene->done);
    out.scene->toGeometryData(out.data);
    EXPECT_EQ(BvhValidator::checkSceneGeometry(out.data), "");
    return out;
}

bool sameNode(const Bvh::VNode& a, const Bvh::VNode& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

size_t linesContaining(const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : NodesTestLog::lines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A tent of four triangles over the unit square in two materials: not flat, so normals differ.
MeshAttributes tent()
{
    return MeshAttributes({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.7f}},
                          {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, {0, 1, 0, 1});
}

MeshAttributes singleTriangle() { return MeshAttributes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}); }

// Six outward quads around the origin, subdivided at the level.
MeshAttributes subdividedCube(int level)
{
    MeshAttributes cube;
    const Vec3f vertices[] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const int perPoly[] = {4, 4, 4, 4, 4, 4};
    const int indices[] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
    AttributeContainer& values = cube.attributes;
    values.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices, 8));
    values.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly, 6));
    values.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(indices, 24));
    values.valueById(A_SUBD_LEVEL).setInt(level);
    return cube;
}

TEST(SceneGeometry, SingleMeshCaseOnlyForOneUntransformedMeshInTheFirstSlots)
{
    struct Case
    {
        const char* name;
        std::vector<Matrix> transforms; // empty: no transform node
        uint32_t materialBase, objectLayerBase;
        bool single;
    };
    const Case cases[] = {
        {"no transform", {}, 0, 0, true},
        {"identity", {Matrix::identity()}, 0, 0, true},
        {"translation", {translation(1, 0, 0)}, 0, 0, false},
        {"identity twice", {Matrix::identity(), Matrix::identity()}, 0, 0, false},
        {"later material slots", {}, 3, 0, false},
        {"later object layer", {}, 0, 2, false},
    };
    const MeshAttributes mesh = grid(3, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RefPtr<MeshSceneGraphNode> node = meshNode(mesh, c.materialBase, c.objectLayerBase);
        RefPtr<SceneGraphNode> root = node;
        if (!c.transforms.empty())
            root = transformNode(node.get(), c.transforms);
        const Compiled compiled = compileScene(root.get(), 41);
        const GeometryData& data = compiled.data;
        EXPECT_EQ(compiled.scene->instances.singleMesh, c.single);
        EXPECT_EQ(data.instanceCount, 1u);
        EXPECT_EQ(data.triangleCount, 12u);
        EXPECT_EQ(data.changeLevel, 41u);
        const std::vector<GraphOffsetT> offsets = elements(data.meshOffsets);
        ASSERT_EQ(offsets.size(), 1u);
        EXPECT_EQ(offsets[0].geometryId, node->key.geometryId());
        const TriangleMesh& own = *compiled.scene->instances.meshes.begin()->second.mesh;
        if (c.single)
        {
            // The mesh's own arrays, stamped with the snapshot's level.
            EXPECT_EQ(data.bvhNodes.ref.get(), own.bvhNodes.get());
            EXPECT_EQ(data.bvhNodes.level, 41u);
            EXPECT_EQ(data.primitiveData.level, 41u);
            EXPECT_FALSE(data.instanceTransforms.ref);
            EXPECT_EQ(offsets[0].nodeOffset + offsets[0].primitiveRefOffset + offsets[0].primitiveDataOffset
                          + offsets[0].uvOffset,
                      0u);
        }
        else
        {
            ASSERT_TRUE(data.instanceTransforms.ref);
            const instanceTransform::Header header = instanceTransform::readHeader(data.instanceTransforms.ref->data());
            EXPECT_EQ(header.materialBase, int32_t(c.materialBase));
            EXPECT_EQ(header.objectLayerBase, int32_t(c.objectLayerBase));
            EXPECT_EQ(data.fullBuild, 1u);
            EXPECT_EQ(data.bvhNodes.level, 41u);
        }
    }
}

TEST(SceneGeometry, SingularTransformsDropTheirSubtreeWithTheMatrixLogged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Matrix matrix;
        bool singular;
    };
    const Case cases[] = {
        {"determinant 0", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}}}, true},
        {"all zeros", {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}, true},
        {"NaN entry", {{{1, 0, 0, nan}, {0, 1, 0, 0}, {0, 0, 1, 0}}}, true},
        {"infinite entry", {{{inf, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}, true},
        {"scale 0.01", scaling(0.01f), false},
        {"rotation", rotationZ(0.7f, 1, 2, 3), false},
    };
    const MeshAttributes a = grid(1, 1), b = grid(2, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NodesTestLog log;
        RefPtr<MeshSceneGraphNode> first = meshNode(a), second = meshNode(b);
        RefPtr<GroupSceneGraphNode> root =
            groupNode({transformNode(first.get(), {c.matrix}).get(), transformNode(second.get(), {translation(5, 0, 0)}).get()});
        const Compiled compiled = compileScene(root.get());
        EXPECT_EQ(compiled.data.instanceCount, c.singular ? 1u : 2u);
        EXPECT_EQ(first->instanceCounter, c.singular ? 0u : 1u);
        EXPECT_EQ(linesContaining("Singular matrix:"), c.singular ? 1u : 0u);
        char row[128];
        std::snprintf(row, sizeof row, "   %5.3f %5.3f %5.3f %5.3f", double(c.matrix.m[2].x), double(c.matrix.m[2].y),
                      double(c.matrix.m[2].z), double(c.matrix.m[2].w));
        EXPECT_EQ(linesContaining(row) >= 1, c.singular);
    }
}

TEST(SceneGeometry, TransformWithoutMatrixDropsItsSubtreeWithAnErrorLine)
{
    NodesTestLog log;
    const MeshAttributes a = grid(1, 1), b = grid(1, 2);
    RefPtr<GroupSceneGraphNode> root =
        groupNode({transformNode(meshNode(a).get(), {}).get(), transformNode(meshNode(b).get(), {translation(0, 0, 1)}).get()});
    const Compiled compiled = compileScene(root.get());
    EXPECT_EQ(compiled.data.instanceCount, 1u);
    EXPECT_EQ(compiled.data.triangleCount, 4u);
    EXPECT_EQ(linesContaining("holds no matrix"), 1u);
}

// A parent moving along x and a child along y, both at constant speed: every combined sample
// is the sum of both motions at its time.
TEST(SceneGeometry, MotionSamplesOfParentAndChildCombine)
{
    struct Case
    {
        size_t parent, child, combined;
    };
    const Case cases[] = {{2, 3, 4}, {2, 2, 2}, {1, 5, 5}, {3, 5, 8}, {4, 1, 4}};
    const MeshAttributes mesh = grid(1, 1);
    auto samples = [](size_t count, float distance, bool alongX) {
        std::vector<Matrix> out;
        for (size_t s = 0; s < count; ++s)
        {
            const float d = count > 1 ? distance * float(s) / float(count - 1) : 0.0f;
            out.push_back(alongX ? translation(d, 0, 0) : translation(0, d, 0));
        }
        return out;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.parent) + " x " + std::to_string(c.child));
        RefPtr<TransformSceneGraphNode> child = transformNode(meshNode(mesh).get(), samples(c.child, 12.0f, false));
        RefPtr<TransformSceneGraphNode> parent = transformNode(child.get(), samples(c.parent, 3.0f, true));
        const Compiled compiled = compileScene(parent.get());
        ASSERT_EQ(compiled.scene->instances.instances.size(), 1u);
        const MatrixSamples& combined = compiled.scene->instances.instances[0].transforms;
        ASSERT_EQ(combined.size(), c.combined);
        for (size_t i = 0; i < combined.size(); ++i)
        {
            const float share = float(i) / float(c.combined - 1);
            EXPECT_NEAR(combined[i].m[0].w, c.parent > 1 ? 3.0f * share : 0.0f, 1e-5f) << i;
            EXPECT_NEAR(combined[i].m[1].w, c.child > 1 ? 12.0f * share : 0.0f, 1e-5f) << i;
        }
        const std::vector<Float4> records = elements(compiled.data.instanceTransforms);
        ASSERT_EQ(records.size(), instanceTransform::recordFloat4s(c.combined));
        EXPECT_EQ(instanceTransform::readHeader(records.data()).lastSample, c.combined - 1);
    }
}

// A transform that does not inherit replaces what lies above it.
TEST(SceneGeometry, TransformThatDoesNotInheritReplacesTheParentTransform)
{
    const MeshAttributes mesh = grid(1, 1);
    RefPtr<TransformSceneGraphNode> inner = transformNode(meshNode(mesh).get(), {translation(0, 2, 0)}, false);
    RefPtr<TransformSceneGraphNode> outer = transformNode(inner.get(), {translation(5, 0, 0), translation(6, 0, 0)});
    const Compiled compiled = compileScene(outer.get());
    const MatrixSamples& transforms = compiled.scene->instances.instances.at(0).transforms;
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_EQ(transforms[0].m[0].w, 0.0f);
    EXPECT_EQ(transforms[0].m[1].w, 2.0f);
}

TEST(SceneGeometry, EmptyOrFailingScenesGiveOneDefaultNode)
{
    NodesTestLog log;
    const MeshAttributes noPolygons;
    RefPtr<GroupSceneGraphNode> failing = groupNode({meshNode(noPolygons).get(), transformNode(meshNode(noPolygons).get(), {translation(1, 0, 0)}).get()});
    for (SceneGraphNode* root : {static_cast<SceneGraphNode*>(nullptr), static_cast<SceneGraphNode*>(failing.get())})
    {
        const Compiled compiled = compileScene(root);
        const GeometryData& data = compiled.data;
        EXPECT_EQ(data.instanceCount, 0u);
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(data.bounds.min[axis], 0.0f);
            EXPECT_EQ(data.bounds.max[axis], 0.0f);
        }
        const std::vector<Bvh::VNode> nodes = elements(data.bvhNodes);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_TRUE(sameNode(nodes[0], Bvh::VNode()));
        EXPECT_TRUE(elements(data.primitiveRefs).empty());
        EXPECT_TRUE(compiled.scene->instances.meshes.empty());
    }
}

TEST(SceneGeometry, CompileCancelledAfterCollectionRepeatsToTheSameLayout)
{
    const MeshAttributes a = grid(2, 2), b = tent();
    RefPtr<MeshSceneGraphNode> nodeA = meshNode(a), nodeB = meshNode(b, 0, 1);
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(nodeA.get(), {translation(3, 0, 0)}).get(),
                                                  transformNode(nodeA.get(), {rotationZ(1.0f, -3, 0, 0)}).get(),
                                                  transformNode(nodeB.get(), {translation(0, 4, 0), translation(0, 5, 1)}).get()});
    const Compiled reference = compileScene(root.get());
    EXPECT_EQ(nodeA->instanceCounter, 2u);

    SceneGeometry scene(root.get(), 16, 7);
    CancelFlag cancel{1};
    scene.compile(1, &cancel, nullptr);
    EXPECT_FALSE(scene.done);
    EXPECT_TRUE(scene.root);
    // The group stopped after its first child.
    EXPECT_EQ(nodeA->instanceCounter, 3u);
    cancel = 0;
    scene.compile(1, &cancel, nullptr);
    ASSERT_TRUE(scene.done);
    GeometryData data;
    scene.toGeometryData(data);
    EXPECT_EQ(BvhValidator::checkSceneGeometry(data), "");

    ASSERT_EQ(scene.instances.instances.size(), 3u);
    EXPECT_EQ(scene.instances.instances[0].instanceNumber, 3u);
    EXPECT_EQ(scene.instances.instances[1].instanceNumber, 4u);
    EXPECT_EQ(scene.instances.instances[2].instanceNumber, 1u);
    EXPECT_TRUE(meshTest::sameBox(data.bounds, reference.data.bounds));
    const std::vector<Bvh::VNode> nodes = elements(data.bvhNodes), expectedNodes = elements(reference.data.bvhNodes);
    ASSERT_EQ(nodes.size(), expectedNodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_TRUE(sameNode(nodes[i], expectedNodes[i])) << i;
    EXPECT_EQ(elements(data.primitiveRefs), elements(reference.data.primitiveRefs));
    const std::vector<GraphOffsetT> offsets = elements(data.meshOffsets), expectedOffsets = elements(reference.data.meshOffsets);
    ASSERT_EQ(offsets.size(), expectedOffsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(std::memcmp(&offsets[i], &expectedOffsets[i], sizeof(GraphOffsetT)), 0) << i;
    // The records differ in the instance numbers alone.
    std::vector<Float4> records = elements(data.instanceTransforms), expectedRecords = elements(reference.data.instanceTransforms);
    ASSERT_EQ(records.size(), expectedRecords.size());
    for (const InstanceRecord& instance : scene.instances.instances)
    {
        instanceTransform::Header header = instanceTransform::readHeader(records.data() + instance.transformRecordOffset);
        header.instanceNumber = instanceTransform::readHeader(expectedRecords.data() + instance.transformRecordOffset).instanceNumber;
        instanceTransform::writeHeader(records.data() + instance.transformRecordOffset, header);
    }
    EXPECT_EQ(std::memcmp(records.data(), expectedRecords.data(), records.size() * sizeof(Float4)), 0);
}

// The shared entry keeps the subdivided copy for later compiles: a cancelled compile must not
// leave an unrefined one there to be taken for the refined surface.
TEST(SceneGeometry, CancelledSubdivisionLeavesNothingForTheNextCompileToReuse)
{
    const MeshAttributes cube = subdividedCube(2);
    RefPtr<MeshSceneGraphNode> node = meshNode(cube);
    SceneGeometry scene(node.get(), 1, 3);
    CancelFlag cancel{1};
    scene.compile(1, &cancel, nullptr);
    EXPECT_FALSE(scene.done);
    ASSERT_NE(node->key.value(), nullptr);
    EXPECT_FALSE(node->key.value()->rareOrNone().subdivided);
    EXPECT_FALSE(node->key.value()->mesh);

    cancel = 0;
    scene.compile(1, &cancel, nullptr);
    ASSERT_TRUE(scene.done);
    GeometryData data;
    scene.toGeometryData(data);
    // Six quads, 16 each at level 2, two triangles a quad.
    EXPECT_EQ(data.triangleCount, 192u);
    EXPECT_EQ(BvhValidator::checkSceneGeometry(data), "");
}

// Cancels land wherever the compile is when the test thread gets to them (the records, the
// hierarchies, the combined arrays): a compile that says it is not done leaves the shared entry
// either empty or with its whole mesh, and the compile after it gives the never-cancelled arrays.
TEST(SceneGeometry, CancelsAtAnyPointLeaveNothingHalfDoneForTheNextCompile)
{
    const MeshAttributes mesh = grid(60, 40);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(node.get(), {translation(-70, 0, 0)}).get(),
                                                  transformNode(node.get(), {translation(10, 0, 0)}).get()});
    const Compiled reference = compileScene(root.get());
    // Counted once a mesh, not once an instance.
    const uint32_t meshTriangles = reference.data.triangleCount;
    bool finishedFirst = false;
    for (size_t yields = 0; !finishedFirst && yields < (size_t(1) << 24); yields = 2 * yields + 1)
    {
        node->key.value()->mesh.reset();
        SceneGeometry scene(root.get(), 16, 7);
        CancelFlag cancel{0};
        std::atomic<bool> returned{false};
        std::thread compiler([&] {
            scene.compile(1, &cancel, nullptr);
            returned = true;
        });
        for (size_t i = 0; i < yields && !returned; ++i)
            std::this_thread::yield();
        cancel = 1;
        compiler.join();
        // A finished compile has let its tree go; it is compared as it is.
        finishedFirst = scene.done;
        if (!finishedFirst)
        {
            const RefPtr<RefCounter>& kept = node->key.value()->mesh;
            if (kept)
                EXPECT_EQ(static_cast<TriangleMesh*>(kept.get())->triangleCount, meshTriangles) << yields;
            cancel = 0;
            scene.compile(1, &cancel, nullptr);
            ASSERT_TRUE(scene.done);
        }
        GeometryData data;
        scene.toGeometryData(data);
        EXPECT_TRUE(elements(data.primitiveRefs) == elements(reference.data.primitiveRefs)) << yields;
        const std::vector<Bvh::VNode> nodes = elements(data.bvhNodes), expected = elements(reference.data.bvhNodes);
        ASSERT_EQ(nodes.size(), expected.size()) << yields;
        for (size_t i = 0; i < nodes.size(); ++i)
            ASSERT_TRUE(sameNode(nodes[i], expected[i])) << yields << " " << i;
        const std::vector<Float4> records = elements(data.primitiveData), expectedRecords = elements(reference.data.primitiveData);
        ASSERT_EQ(records.size(), expectedRecords.size()) << yields;
        EXPECT_EQ(std::memcmp(records.data(), expectedRecords.data(), records.size() * sizeof(Float4)), 0) << yields;
    }
    EXPECT_TRUE(finishedFirst);
}

// Two render targets compile subdivided meshes at once, each with its cancel byte: the one
// subdivision helper serves them in turn and both end with their refined surfaces.
TEST(SceneGeometry, TwoCancellableCompilesSubdivideAtOnce)
{
    const MeshAttributes finer = subdividedCube(2), coarser = subdividedCube(1);
    RefPtr<MeshSceneGraphNode> finerNode = meshNode(finer), coarserNode = meshNode(coarser);
    for (int round = 0; round < 3; ++round)
    {
        SceneGeometry first(finerNode.get(), 1, 1), second(coarserNode.get(), 1, 1);
        // Cleared entries: both subdivide again.
        for (MeshSceneGraphNode* node : {finerNode.get(), coarserNode.get()})
        {
            node->key.value()->mesh.reset();
            node->key.value()->rare.reset();
        }
        CancelFlag firstCancel{0}, secondCancel{0};
        std::thread other([&] { second.compile(1, &secondCancel, nullptr); });
        first.compile(1, &firstCancel, nullptr);
        other.join();
        ASSERT_TRUE(first.done && second.done);
        GeometryData firstData, secondData;
        first.toGeometryData(firstData);
        second.toGeometryData(secondData);
        EXPECT_EQ(firstData.triangleCount, 192u);
        EXPECT_EQ(secondData.triangleCount, 48u);
    }
}

// Two instances of one mesh: its nodes, references and primitives once; two roots that differ
// in their transform record and motion flag only. Three samples make a 19-float4 record.
TEST(SceneGeometry, InstancesShareTheirMeshDataAndDifferInTheirRoots)
{
    const MeshAttributes mesh = grid(4, 3);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    RefPtr<GroupSceneGraphNode> root = groupNode(
        {transformNode(node.get(), {translation(-5, 0, 0)}).get(),
         transformNode(node.get(), {translation(5, 0, 0), translation(5, 1, 0), translation(5, 2, 0)}).get()});
    const Compiled compiled = compileScene(root.get());
    const SceneGeometry& scene = *compiled.scene;
    ASSERT_EQ(scene.instances.meshes.size(), 1u);
    const TriangleMesh& own = *scene.instances.meshes.begin()->second.mesh;
    const size_t meshNodes = own.bvhNodes.size();
    const std::vector<Bvh::VNode> nodes = elements(compiled.data.bvhNodes);
    const size_t top = nodes.size() - 2 - (meshNodes - 1);
    EXPECT_EQ(top, 1u);
    EXPECT_EQ(elements(compiled.data.primitiveRefs).size(), own.primitiveRefs.size());
    EXPECT_EQ(elements(compiled.data.primitiveData).size(), own.primitiveData.size());
    EXPECT_EQ(scene.instances.instances[0].instanceNumber, 0u);
    EXPECT_EQ(scene.instances.instances[1].instanceNumber, 1u);
    EXPECT_EQ(scene.instanceBounds.capacity(), 0u) << "the boxes the top level was built of are let go";

    const Bvh::VNode &first = nodes[top], &second = nodes[top + 1];
    EXPECT_EQ(std::memcmp(&first, &second, offsetof(Bvh::VNode, instanceSlot)), 0);
    std::set<int32_t> slots{first.instanceSlot, second.instanceSlot};
    EXPECT_EQ(slots, (std::set<int32_t>{0, 7}));
    const Bvh::VNode& moving = first.instanceSlot == 7 ? first : second;
    const Bvh::VNode& still = first.instanceSlot == 7 ? second : first;
    EXPECT_EQ(moving.instanceFlag, 1);
    EXPECT_EQ(still.instanceFlag, 0);
    const std::vector<Float4> records = elements(compiled.data.instanceTransforms);
    EXPECT_EQ(records.size(), 7u + 19u);
    EXPECT_EQ(instanceTransform::readHeader(records.data() + 7).lastSample, 2u);
    EXPECT_EQ(instanceTransform::readHeader(records.data() + 7).instanceNumber, 1u);
    // -t, the inverse and the matrix of the last sample.
    const instanceTransform::Sample last = instanceTransform::readSample(records.data() + 7, 2);
    EXPECT_EQ(last.minusTranslation.x, -5.0f);
    EXPECT_EQ(last.minusTranslation.y, -2.0f);
    EXPECT_EQ(last.inverse[0], 1.0f);
    EXPECT_EQ(last.inverse[4], 1.0f);
    EXPECT_EQ(last.matrix.m[1].w, 2.0f);
    // The rest of the mesh's nodes follow the roots unchanged but for their rebased references.
    for (size_t j = 1; j < meshNodes; ++j)
        EXPECT_EQ(std::memcmp(&nodes[top + 2 + j - 1], &(*own.bvhNodes.get())[j], offsetof(Bvh::VNode, child)), 0) << j;
}

// One instance in the general case: the builder's single fallback node, both of whose leaf
// references name the only instance root.
TEST(SceneGeometry, OneTransformedInstanceHangsBelowTheFallbackNode)
{
    const MeshAttributes mesh = grid(2, 2);
    const Compiled compiled = compileScene(transformNode(meshNode(mesh).get(), {translation(0, 0, 2)}).get());
    const std::vector<Bvh::VNode> nodes = elements(compiled.data.bvhNodes);
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].child[0], 4);
    EXPECT_EQ(nodes[0].child[1], 4);
    EXPECT_EQ(nodes[1].instanceSlot, 0);
    EXPECT_EQ(compiled.data.bounds.min.z, 2.0f);
}

// A one-triangle mesh's root has an empty side (reference 0xFFFFFFFF, point box). Behind
// another mesh it is rebased to the inverse of its first reference and still reads as no child.
TEST(SceneGeometry, EmptyChildOfAMeshIsRebasedAndStaysEmpty)
{
    const MeshAttributes big = grid(3, 3), small = singleTriangle();
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(meshNode(big).get(), {translation(0, 0, 0.5f)}).get(),
                                                  transformNode(meshNode(small).get(), {translation(5, 5, 0)}).get()});
    const Compiled compiled = compileScene(root.get());
    const std::vector<GraphOffsetT> offsets = elements(compiled.data.meshOffsets);
    ASSERT_EQ(offsets.size(), 2u);
    const uint32_t smallRefs = offsets[1].primitiveRefOffset;
    ASSERT_GT(smallRefs, 0u);
    const std::vector<Bvh::VNode> nodes = elements(compiled.data.bvhNodes);
    const Bvh::VNode* root1 = nullptr;
    for (const Bvh::VNode& node : nodes)
        if (node.instanceSlot == int32_t(compiled.scene->instances.instances[1].transformRecordOffset))
            root1 = &node;
    ASSERT_NE(root1, nullptr);
    // Both sides name the mesh's first reference; the empty one is told by its point box.
    EXPECT_EQ(root1->child[0], ~int32_t(smallRefs));
    EXPECT_EQ(root1->child[1], ~int32_t(smallRefs));
    EXPECT_NE(Bvh::isUnusableBox(Bvh::childBox(*root1, 0)), Bvh::isUnusableBox(Bvh::childBox(*root1, 1)));

    const ReferenceTraversal traversal(sceneArrays(compiled.data));
    TraversalRay ray;
    ray.origin = {5.2f, 5.2f, 3.0f};
    ray.direction = {0, 0, -1};
    const TraversalHit hit = traversal.closestHit(ray);
    ASSERT_TRUE(hit.isHit());
    EXPECT_FLOAT_EQ(hit.t, 3.0f);
    EXPECT_EQ(hit.instance, compiled.scene->instances.instances[1].transformRecordOffset);
    EXPECT_EQ(hit.primitive >> 3, offsets[1].primitiveDataOffset + ((*compiled.scene->instances.meshes.rbegin()->second.mesh->primitiveRefs.get())[0] >> 3));
}

// Compiled meshes stay in the shared table: a new snapshot over the same meshes under other
// transforms compiles none of them again.
TEST(SceneGeometry, NewSnapshotReusesTheCompiledMeshes)
{
    const MeshAttributes a = grid(2, 1), b = tent();
    RefPtr<MeshSceneGraphNode> nodeA = meshNode(a), nodeB = meshNode(b);
    std::vector<const TriangleMesh*> first;
    {
        const Compiled compiled = compileScene(groupNode({transformNode(nodeA.get(), {translation(1, 0, 0)}).get(),
                                                          transformNode(nodeB.get(), {translation(0, 1, 0)}).get()})
                                                   .get());
        for (const auto& mesh : compiled.scene->instances.meshes)
            first.push_back(mesh.second.mesh.get());
    }
    const Compiled again = compileScene(groupNode({transformNode(nodeB.get(), {rotationZ(0.5f, 2, 2, 2)}).get(),
                                                   transformNode(nodeA.get(), {scaling(3.0f)}).get(),
                                                   transformNode(nodeA.get(), {translation(0, 0, 9)}).get()})
                                            .get());
    std::vector<const TriangleMesh*> second;
    for (const auto& mesh : again.scene->instances.meshes)
        second.push_back(mesh.second.mesh.get());
    EXPECT_EQ(first, second);
    EXPECT_EQ(again.data.instanceCount, 3u);
}

// Many geometries reached out of the order their ids were given in, each by two instances far
// apart: the table lists each once in id order, and every instance names its own geometry's entry.
TEST(SceneGeometry, GeometriesReachedOutOfOrderAreListedOnceByIdAndNamedByTheirInstances)
{
    constexpr int count = 150;
    std::vector<MeshAttributes> grids;
    grids.reserve(count);
    std::vector<RefPtr<MeshSceneGraphNode>> meshes;
    for (int i = 0; i < count; ++i)
    {
        grids.push_back(grid(1 + i % 3, 1, float(i), 0.0f));
        meshes.push_back(meshNode(grids.back()));
    }
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = (i * 37 + 11) % count;
    std::vector<RefPtr<TransformSceneGraphNode>> placed;
    std::vector<SceneGraphNode*> children;
    for (int pass = 0; pass < 2; ++pass)
        for (int i : order)
        {
            placed.push_back(transformNode(meshes[size_t(i)].get(), {translation(0, float(pass), 0)}));
            children.push_back(placed.back().get());
        }
    const RefPtr<GroupSceneGraphNode> root = groupNode(children);
    const Compiled compiled = compileScene(root.get());
    const InstanceListInfo& list = compiled.scene->instances;
    ASSERT_EQ(list.meshes.size(), size_t(count));
    int32_t lastId = 0;
    for (const auto& mesh : list.meshes)
    {
        EXPECT_GT(mesh.first.geometryId(), lastId);
        EXPECT_EQ(mesh.second.geometryId, mesh.first.geometryId());
        lastId = mesh.first.geometryId();
    }
    ASSERT_EQ(list.instances.size(), 2u * count);
    for (size_t k = 0; k < list.instances.size(); ++k)
    {
        const MeshSceneGraphNode& node = *meshes[size_t(order[k % count])];
        const MeshInstanceEntry* entry = list.instances[k].entry;
        ASSERT_NE(entry, nullptr) << k;
        EXPECT_EQ(entry, &list.meshes.find(node.key)->second) << k;
        EXPECT_EQ(entry->mesh.get(), node.key.value()->mesh.get()) << k;
    }
    const std::vector<GraphOffsetT> offsets = elements(compiled.data.meshOffsets);
    ASSERT_EQ(offsets.size(), size_t(count));
    for (size_t m = 1; m < offsets.size(); ++m)
        EXPECT_LT(offsets[m - 1].geometryId, offsets[m].geometryId) << m;
}

// A full compile after another clears the previous one, which its owner keeps as the next
// compile's previous: it keeps no room for the instances it had.
TEST(SceneGeometry, AFullCompileLeavesItsPreviousNoRoomForItsInstances)
{
    const MeshAttributes mesh = grid(2, 1);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    std::vector<RefPtr<TransformSceneGraphNode>> placed;
    std::vector<SceneGraphNode*> children;
    for (int i = 0; i < 40; ++i)
    {
        placed.push_back(transformNode(node.get(), {translation(float(3 * i), 0, 0)}));
        children.push_back(placed.back().get());
    }
    RefPtr<GroupSceneGraphNode> root = groupNode(children);
    SceneGeometry first(root.get(), 16, 7);
    first.compile(1, nullptr, nullptr);
    ASSERT_TRUE(first.done);
    ASSERT_EQ(first.instances.instances.size(), 40u);

    SceneGeometry second(root.get(), 16, 8);
    second.compile(0, nullptr, nullptr, &first);
    ASSERT_TRUE(second.done);
    EXPECT_FALSE(second.movedOnly);
    EXPECT_EQ(second.instances.instances.size(), 40u);
    EXPECT_FALSE(first.done);
    EXPECT_EQ(first.instances.instances.capacity(), 0u);
    EXPECT_EQ(first.instanceBounds.capacity(), 0u);
}

// Past the kernels' offsets the scene is not aliased: an error line and the empty scene.
TEST(SceneGeometry, SceneBeyondTheKernelOffsetsIsRenderedEmpty)
{
    NodesTestLog log;
    const MeshAttributes mesh = grid(4, 4);
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(meshNode(mesh).get(), {translation(1, 0, 0)}).get(),
                                                  transformNode(meshNode(mesh).get(), {translation(9, 0, 0)}).get()});
    SceneGeometry scene(root.get(), 4, 3);
    scene.limits.primitiveFloat4s = 10;
    scene.compile(1, nullptr, nullptr);
    EXPECT_TRUE(scene.done);
    GeometryData data;
    scene.toGeometryData(data);
    EXPECT_EQ(data.instanceCount, 0u);
    EXPECT_EQ(elements(data.bvhNodes).size(), 1u);
    EXPECT_TRUE(elements(data.primitiveData).empty());
    EXPECT_TRUE(elements(data.instanceTransforms).empty());
    EXPECT_EQ(linesContaining("too large for the render kernels"), 1u);
    EXPECT_EQ(BvhValidator::checkSceneGeometry(data), "");
}

TEST(SceneGeometry, VertexPositionsFollowSpeedsOfTheRightLength)
{
    NodesTestLog log;
    struct Case
    {
        size_t speeds;
        bool moved;
    };
    for (const Case& c : {Case{3, true}, Case{2, false}, Case{4, false}})
    {
        SCOPED_TRACE(c.speeds);
        log.clear();
        MeshAttributes mesh = singleTriangle();
        mesh.setSpeeds(std::vector<Vec3f>(c.speeds, Vec3f{0, 0, 2}));
        RefPtr<MeshSceneGraphNode> node = meshNode(mesh, 0, 0, 0.0f, 0.5f);
        const SceneGeometry::PositionArray atClose =
            SceneGeometry::vertexPositionsAt(node->key, A_VERTICES_PER_POLY, A_VERTICES, A_POLY_VERTEX_SPEED, 0.5f);
        EXPECT_EQ(bool(atClose), c.moved);
        if (atClose)
        {
            EXPECT_EQ((*atClose)[2].z, 1.0f);
        }
        EXPECT_EQ(linesContaining("vertex speeds"), c.moved ? 0u : 1u);
        EXPECT_FALSE(SceneGeometry::vertexPositionsAt(node->key, A_VERTICES_PER_POLY, A_VERTICES, A_POLY_VERTEX_SPEED,
                                                      std::numeric_limits<float>::quiet_NaN()));

        const Compiled compiled = compileScene(node.get());
        const std::vector<uint32_t> references = elements(compiled.data.primitiveRefs);
        ASSERT_FALSE(references.empty());
        // Kind 3 is a moving triangle, 0 a static one.
        EXPECT_EQ(references[0] & 7u, c.moved ? 3u : 0u);
        // Only the moving geometry's shared value keeps the rare parts (its closing positions).
        ASSERT_NE(node->key.value(), nullptr);
        EXPECT_EQ(bool(node->key.value()->rare), c.moved);
        EXPECT_EQ(bool(node->key.value()->rareOrNone().verticesClose), c.moved);
    }
}

// The same triangles built flat, as one merged mesh moving vertex by vertex, and instanced,
// as placements and a scatter with one or two transform samples, answer every ray alike. Rays
// that graze an edge may fall to either side by an ulp of the different arithmetic; a handful
// is allowed. A tent turned about x has an instance box that only all eight corners of its own
// box bound, and one moved below a parent turned about x lands where the parent's turn of the
// child's move puts it, not where the move of the turned tent would.
TEST(SceneGeometry, FlatAndInstancedScenesAgreeOnHitsNormalsAndMaterials)
{
    struct Placement
    {
        const MeshAttributes* mesh;
        SceneGraphNode* node;
        uint32_t materialBase;
        std::vector<Matrix> samples;
        // A transform above the placement's own, which the placement inherits.
        std::vector<Matrix> parent = {};
    };
    const MeshAttributes tentMesh = tent(), gridMesh = grid(3, 2);
    RefPtr<MeshSceneGraphNode> tentA = meshNode(tentMesh, 0), tentB = meshNode(tentMesh, 2), plate = meshNode(gridMesh, 4);
    const std::vector<Placement> placements = {
        {&tentMesh, tentA.get(), 0, {rotationZ(0.3f, 2, 0, 0)}},
        {&tentMesh, tentB.get(), 2, {translation(-2, 1, 0), translation(-1.5f, 1.2f, 0.3f)}},
        {&tentMesh, tentA.get(), 0, {rotationX(1.1f, -4, -2, 1)}},
        {&tentMesh, tentB.get(), 2, {translation(0.5f, 2.5f, 1.5f)}, {rotationX(-0.9f, 1, 0, -1)}},
        {&gridMesh, plate.get(), 4, {rotationZ(0.0f, -1, -3, -1)}},
        {&gridMesh, plate.get(), 4, {rotationZ(1.2f, 3, -2, 0.5f) * scaling(0.5f)}},
        {&gridMesh, plate.get(), 4, {rotationZ(0.0f, 0, 3, 1), rotationZ(0.2f, 0.2f, 3, 1.4f)}},
    };
    // Instanced: four placements of the tent, and a scatter of three plates.
    RefPtr<GroupSceneGraphNode> scatter(new GroupSceneGraphNode());
    RefPtr<GroupSceneGraphNode> instanced(new GroupSceneGraphNode());
    for (const Placement& p : placements)
    {
        RefPtr<TransformSceneGraphNode> t = transformNode(p.node, p.samples);
        if (!p.parent.empty())
            t = transformNode(t.get(), p.parent);
        (p.node == plate.get() ? scatter : instanced)->addChild(t.get());
    }
    instanced->addChild(scatter.get());

    // Flat: every instance's triangles in world space at shutter open, moving to shutter close.
    std::vector<Vec3f> vertices, speeds;
    std::vector<int> indices, materials;
    for (const Placement& p : placements)
    {
        const AttributeContainer& source = p.mesh->attributes;
        const auto positions = source.find(A_VERTICES)->getFloat3Array();
        const auto corners = source.find(A_POLY_VERTEX_INDICES)->getIntArray();
        const auto ownMaterials = source.find(A_POLY_MATERIAL_INDICES)->getIntArray();
        const int base = int(vertices.size());
        const Matrix above = p.parent.empty() ? translation(0, 0, 0) : p.parent.front();
        for (const Vec3f& v : *positions)
        {
            const Vec3f open = instanceTransform::transformPoint(above * p.samples.front(), v);
            const Vec3f close = instanceTransform::transformPoint(above * p.samples.back(), v);
            vertices.push_back(open);
            speeds.push_back({close.x - open.x, close.y - open.y, close.z - open.z});
        }
        for (int corner : *corners)
            indices.push_back(base + corner);
        for (size_t t = 0; t < corners->size() / 3; ++t)
            materials.push_back(int(p.materialBase) + (ownMaterials->empty() ? 0 : (*ownMaterials)[t]));
    }
    MeshAttributes merged(vertices, indices, materials);
    merged.setMaterialSlots(5);
    merged.setSpeeds(speeds);
    const Compiled flat = compileScene(meshNode(merged, 0, 0, 0.0f, 1.0f).get());
    const Compiled scene = compileScene(instanced.get());
    ASSERT_TRUE(flat.scene->instances.singleMesh);
    ASSERT_EQ(scene.data.instanceCount, 7u);
    ASSERT_EQ(scene.scene->instances.meshes.size(), 2u);

    const ReferenceTraversal flatWalk(sceneArrays(flat.data)), sceneWalk(sceneArrays(scene.data));
    const Float4* flatData = flat.data.primitiveData.ref->data();
    const Float4* sceneData = scene.data.primitiveData.ref->data();
    const Float4* records = scene.data.instanceTransforms.ref->data();
    auto materialWord = [](const Float4* data, uint32_t reference) {
        return int32_t(primitiveRecord::triangleMaterial(data, reference));
    };
    auto unitNormal = [](const primitiveRecord::Triangle& t) { return geomath::normalize(geomath::cross(t.edge1, t.edge2)); };

    std::mt19937 random(2027);
    size_t hits = 0, disagreements = 0;
    std::string first;
    for (const float time : {0.0f, 0.5f, 1.0f})
        for (int r = 0; r < 100000; ++r)
        {
            TraversalRay ray = meshTest::randomRay(random, flat.data.bounds);
            ray.time = time;
            const TraversalHit a = flatWalk.closestHit(ray), b = sceneWalk.closestHit(ray);
            bool same = a.isHit() == b.isHit();
            if (same && a.isHit())
            {
                ++hits;
                const Vec3f flatNormal = unitNormal(primitiveRecord::triangleAt(flatData, a.primitive, time));
                std::vector<Matrix> samples;
                instanceTransform::readMatrices(records, scene.data.instanceTransforms.ref->size(), b.instance, samples);
                const Matrix world = instanceTransform::matrixAtTime(samples, time);
                primitiveRecord::Triangle local = primitiveRecord::triangleAt(sceneData, b.primitive, time);
                local.edge1 = instanceTransform::transformVector(world, local.edge1);
                local.edge2 = instanceTransform::transformVector(world, local.edge2);
                const Vec3f sceneNormal = unitNormal(local);
                const int32_t slot = instanceTransform::readHeader(records + b.instance).materialBase
                                     + materialWord(sceneData, b.primitive);
                same = std::fabs(a.t - b.t) <= 1e-4f * std::max(1.0f, a.t)
                       && geomath::dot(flatNormal, sceneNormal) > 0.9999f && materialWord(flatData, a.primitive) == slot;
            }
            if (!same && disagreements++ == 0)
                first = "time " + std::to_string(time) + " ray " + std::to_string(r) + ": t " + std::to_string(a.t)
                        + " against " + std::to_string(b.t);
        }
    EXPECT_LE(disagreements, 30u) << first;
    EXPECT_GT(hits, 30000u);
}

} // namespace sceneGeometryTest

// A compile that only moves instances runs to its end even when the cancel byte is up: it is
// short, and giving it up would leave the next compile only the whole scene to start from. A
// full compile cancelled after the previous compile's data was let go starts from nothing.
TEST(SceneGeometry, AMovedCompileFinishesUnderACancelAndAFullOneStartsOver)
{
    const MeshAttributes cells = grid(2, 2);
    RefPtr<MeshSceneGraphNode> mesh = meshNode(cells);
    std::vector<RefPtr<TransformSceneGraphNode>> placed;
    for (int i = 0; i < 4; ++i)
        placed.push_back(transformNode(mesh.get(), {translation(float(3 * i), 0, 0)}));
    auto rootOf = [&placed] {
        std::vector<SceneGraphNode*> children;
        for (const auto& node : placed)
            children.push_back(node.get());
        return groupNode(children);
    };
    SceneGeometry first(rootOf().get(), 1, 1);
    first.compile(1, nullptr, nullptr);
    ASSERT_TRUE(first.done);

    placed[2] = transformNode(mesh.get(), {translation(6, 5, 0)});
    SceneGeometry moved(rootOf().get(), 1, 2);
    CancelFlag cancel{1};
    moved.compile(1, &cancel, nullptr, &first);
    ASSERT_TRUE(moved.done);
    EXPECT_TRUE(moved.movedOnly);
    ASSERT_EQ(moved.instances.instances.size(), 4u);
    EXPECT_EQ(moved.instances.instances[2].transforms.front().m[1].w, 5.0f);
    EXPECT_FALSE(first.done);

    placed.push_back(transformNode(mesh.get(), {translation(12, 0, 0)}));
    SceneGeometry grown(rootOf().get(), 1, 3);
    grown.compile(1, &cancel, nullptr, &moved);
    EXPECT_FALSE(grown.done);
    EXPECT_FALSE(moved.done);
    cancel = 0;
    grown.compile(1, &cancel, nullptr, &moved);
    ASSERT_TRUE(grown.done);
    EXPECT_FALSE(grown.movedOnly);
    EXPECT_EQ(grown.instances.instances.size(), 5u);
    GeometryData data;
    grown.toGeometryData(data);
    EXPECT_EQ(BvhValidator::checkSceneGeometry(data), "");
}

namespace sceneGeometryTest
{
// What the moves of moveAround wrote into the node and transform arrays, move by move.
std::vector<uint64_t> moveAround(size_t count)
{
    const MeshAttributes triangle = singleTriangle();
    RefPtr<MeshSceneGraphNode> mesh = meshNode(triangle);
    auto gridPlace = [](size_t i) { return translation(2.0f * float(i % 100), 2.0f * float(i / 100), 0); };
    std::vector<RefPtr<TransformSceneGraphNode>> placed;
    for (size_t i = 0; i < count; ++i)
        placed.push_back(transformNode(mesh.get(), {gridPlace(i)}));
    auto rootOf = [&placed] {
        std::vector<SceneGraphNode*> children;
        for (const auto& node : placed)
            children.push_back(node.get());
        return groupNode(children);
    };
    uint64_t level = 1;
    auto last = std::make_unique<SceneGeometry>(rootOf().get(), 1, level);
    last->compile(1, nullptr, nullptr);
    EXPECT_TRUE(last->done);
    // What the render holds: the last published arrays, let go when the next are published.
    GeometryData held;
    last->toGeometryData(held);

    // One instance moves twice, so that the arrays a later move writes must have caught up with
    // the moves before.
    const std::pair<size_t, Matrix> moves[] = {{count / 3, translation(-5, -5, 0)},
                                               {count / 2, translation(-9, -5, 0)},
                                               {count / 3, translation(-13, -5, 0)},
                                               {count - 1, translation(-17, -5, 0)}};
    std::map<size_t, Matrix> movedTo;
    std::vector<uint64_t> written;
    for (const auto& [index, place] : moves)
    {
        placed[index] = transformNode(mesh.get(), {place});
        movedTo[index] = place;
        auto next = std::make_unique<SceneGeometry>(rootOf().get(), 1, ++level);
        next->compile(1, nullptr, nullptr, last.get());
        EXPECT_TRUE(next->movedOnly);
        written.push_back(next->movedElementsWritten);
        next->toGeometryData(held);
        EXPECT_EQ(BvhValidator::checkSceneGeometry(held), "");
        // Every instance moved so far is hit where it stands now, and nothing where it stood.
        const ReferenceTraversal walk(sceneArrays(held));
        for (const auto& [moved, now] : movedTo)
        {
            SCOPED_TRACE(moved);
            TraversalRay ray;
            ray.direction = {0, 0, -1};
            ray.origin = {now.m[0].w + 0.25f, now.m[1].w + 0.25f, 1.0f};
            const TraversalHit hit = walk.closestHit(ray);
            EXPECT_TRUE(hit.isHit());
            EXPECT_EQ(hit.instance, next->instances.instances[moved].transformRecordOffset);
            const Matrix was = gridPlace(moved);
            ray.origin = {was.m[0].w + 0.25f, was.m[1].w + 0.25f, 1.0f};
            EXPECT_FALSE(walk.closestHit(ray).isHit());
        }
        last = std::move(next);
    }
    return written;
}
} // namespace sceneGeometryTest

// The render keeps the arrays it was given, so the first move copies them; every later move
// writes the arrays published the time before, which the render let go, brought up to date by
// the move between: its work follows what moved, and ten times the scene costs about the same.
TEST(SceneGeometry, AMoveWritesTheArraysPublishedBeforeAndCostsWhatMoved)
{
    const std::vector<uint64_t> small = sceneGeometryTest::moveAround(1000);
    const std::vector<uint64_t> large = sceneGeometryTest::moveAround(10000);
    ASSERT_EQ(small.size(), large.size());
    EXPECT_GE(large.front(), 10000u);
    for (size_t i = 1; i < small.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_LE(small[i], 100u);
        EXPECT_LE(large[i], 2 * small[i]);
    }
}

// A mesh whose hierarchy build runs out of memory on a worker fails the whole scene with the
// mesh's line, on its own as in the general case: no scene is given out with the mesh missing.
// Compiled again with the memory there, the same tree gives every instance.
TEST(SceneGeometry, AMeshTheCompileCannotHoldFailsTheSceneInsteadOfLeavingItOut)
{
    using sceneGeometryTest::linesContaining;
    NodesTestLog log;
    const MeshAttributes large = grid(30, 30), small = sceneGeometryTest::tent();
    // The large mesh's hierarchy is built by workers, of which a single usable processor gets none.
    if (Bvh::Builder::splitThreadCount(1800) < 2)
        GTEST_SKIP() << "one usable processor: no worker to run out of memory";
    struct Case
    {
        const char* name;
        size_t instances;
    };
    for (const Case c : {Case{"single mesh", 1}, Case{"general case", 3}})
    {
        SCOPED_TRACE(c.name);
        NodesTestLog::clear();
        RefPtr<MeshSceneGraphNode> largeNode = meshNode(large), smallNode = meshNode(small, 0, 1);
        RefPtr<SceneGraphNode> root = c.instances == 1
            ? RefPtr<SceneGraphNode>(largeNode.get())
            : RefPtr<SceneGraphNode>(groupNode({transformNode(smallNode.get(), {translation(0, 40, 0)}).get(),
                                                largeNode.get(),
                                                transformNode(smallNode.get(), {translation(0, 50, 0)}).get()})
                                         .get());
        SceneGeometry scene(root.get(), 16, 7);
        BuildWorkers::failTasksForTesting(1);
        scene.compile(1, nullptr, nullptr);
        BuildWorkers::failTasksForTesting(0);
        EXPECT_TRUE(scene.failed);
        EXPECT_FALSE(scene.done);
        EXPECT_EQ(linesContaining("Out of memory while compiling a mesh"), 1u);

        scene.compile(1, nullptr, nullptr);
        EXPECT_FALSE(scene.failed);
        ASSERT_TRUE(scene.done);
        uint64_t triangles = 0;
        for (const auto& instance : scene.instances.instances)
            triangles += instance.entry->mesh->triangleCount;
        EXPECT_EQ(scene.instances.instances.size(), c.instances);
        EXPECT_EQ(triangles, 1800u + (c.instances - 1) * 4u);
    }
}

// A mesh that let go of its hierarchy (as once the device holds it) lays it out again from its
// packed form for the next compile that reads it: the mesh published again, moved, or given a
// second object beside it, the scene's arrays are those of compiles the mesh never let go in,
// to the bit, and the mesh's arrays are back at their levels.
TEST(SceneGeometry, AMeshThatLetGoOfItsHierarchyGivesTheSameOneBack)
{
    using sceneGeometryTest::Compiled;
    using sceneGeometryTest::compileScene;
    const MeshAttributes large = grid(40, 30), small = sceneGeometryTest::tent();
    RefPtr<MeshSceneGraphNode> largeNode = meshNode(large), smallNode = meshNode(small);
    struct Case
    {
        const char* name;
        RefPtr<SceneGraphNode> root;
    };
    const std::vector<Case> cases = {
        {"published again", largeNode.get()},
        {"moved", transformNode(largeNode.get(), {translation(3, 0, 0)}).get()},
        {"a second object added",
         groupNode({largeNode.get(), transformNode(smallNode.get(), {translation(0, 40, 0)}).get()}).get()},
    };
    const Compiled first = compileScene(largeNode.get(), 7);
    const RefPtr<TriangleMesh> mesh = first.scene->instances.meshes.begin()->second.mesh;
    ASSERT_EQ(mesh->triangleCount, 2400u);
    std::vector<Compiled> kept;
    for (const Case& c : cases)
        kept.push_back(compileScene(c.root.get(), 8));
    const std::vector<Bvh::VNode> meshNodes = *mesh->bvhNodes.get();
    const std::vector<uint32_t> meshReferences = *mesh->primitiveRefs.get();
    const uint64_t nodeLevel = mesh->bvhNodes.level, referenceLevel = mesh->primitiveRefs.level;

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        mesh->releaseHierarchy();
        EXPECT_FALSE(mesh->hasHierarchy());
        EXPECT_EQ(mesh->bvhNodes.get(), nullptr);
        EXPECT_EQ(mesh->primitiveRefs.get(), nullptr);
        const size_t heldBytes = meshNodes.size() * sizeof(Bvh::VNode) + meshReferences.size() * sizeof(uint32_t);
        EXPECT_LT(mesh->packedHierarchyBytes(), heldBytes / 2);

        const Compiled again = compileScene(cases[i].root.get(), 9);
        const MeshGeometryKey& key = first.scene->instances.meshes.begin()->first;
        EXPECT_EQ(again.scene->instances.meshes.at(key).mesh.get(), mesh.get());
        ASSERT_TRUE(mesh->hasHierarchy());
        EXPECT_EQ(mesh->bvhNodes.level, nodeLevel);
        EXPECT_EQ(mesh->primitiveRefs.level, referenceLevel);
        ASSERT_EQ(mesh->bvhNodes.size(), meshNodes.size());
        EXPECT_EQ(std::memcmp(mesh->bvhNodes.get()->data(), meshNodes.data(), meshNodes.size() * sizeof(Bvh::VNode)),
                  0);
        EXPECT_EQ(*mesh->primitiveRefs.get(), meshReferences);

        const GeometryData& expected = kept[i].data;
        const std::vector<Bvh::VNode> nodes = elements(again.data.bvhNodes);
        const std::vector<Bvh::VNode> expectedNodes = elements(expected.bvhNodes);
        ASSERT_EQ(nodes.size(), expectedNodes.size());
        EXPECT_EQ(std::memcmp(nodes.data(), expectedNodes.data(), nodes.size() * sizeof(Bvh::VNode)), 0);
        EXPECT_EQ(elements(again.data.primitiveRefs), elements(expected.primitiveRefs));
        const std::vector<Float4> primitives = elements(again.data.primitiveData),
                                  expectedPrimitives = elements(expected.primitiveData);
        ASSERT_EQ(primitives.size(), expectedPrimitives.size());
        EXPECT_EQ(std::memcmp(primitives.data(), expectedPrimitives.data(), primitives.size() * sizeof(Float4)), 0);
    }
}

// Among a scene's instances, a mesh of a few nodes keeps its arrays and packs nothing, where a
// large one lets them go: packed, a small one's would take about as many bytes.
TEST(SceneGeometry, AScenesSmallMeshesKeepTheirHierarchiesWhereItsLargeOnesLetThemGo)
{
    using sceneGeometryTest::Compiled;
    using sceneGeometryTest::compileScene;
    RefPtr<MeshSceneGraphNode> smallNode = meshNode(grid(1, 1));
    RefPtr<MeshSceneGraphNode> largeNode = meshNode(grid(40, 30));
    RefPtr<SceneGraphNode> small = transformNode(smallNode.get(), {translation(-3, 0, 0)}).get();
    RefPtr<SceneGraphNode> large = transformNode(largeNode.get(), {translation(3, 0, 0)}).get();
    RefPtr<SceneGraphNode> both = groupNode({small.get(), large.get()}).get();
    Compiled scene = compileScene(both.get(), 7);
    ASSERT_EQ(scene.scene->instances.meshes.size(), 2u);
    EXPECT_FALSE(scene.scene->releaseHierarchies(scene.data));
    int kept = 0, letGo = 0;
    for (const auto& entry : scene.scene->instances.meshes)
    {
        TriangleMesh& mesh = *entry.second.mesh;
        const bool isSmall = mesh.triangleCount == 2;
        EXPECT_EQ(mesh.hasHierarchy(), isSmall) << mesh.triangleCount << " triangles";
        EXPECT_EQ(mesh.packedHierarchyBytes() == 0, isSmall) << mesh.triangleCount << " triangles";
        (isSmall ? kept : letGo) += 1;
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(letGo, 1);
}

// A scene of one mesh lets go of the arrays it published, which the mesh then keeps packed; a
// scene of instances keeps its own arrays and lets go of its meshes', which only compiles read.
// While another thread compiles a scene over the same mesh, reading the mesh's arrays in place,
// no release frees them: every such compile gives the arrays of one that ran alone, to the bit.
TEST(SceneGeometry, ReleasesLetGoOfTheHierarchiesNoCompileReadsAndWaitForTheCompilesThatDo)
{
    using sceneGeometryTest::Compiled;
    using sceneGeometryTest::compileScene;
    const MeshAttributes large = grid(40, 30);
    RefPtr<MeshSceneGraphNode> largeNode = meshNode(large);
    RefPtr<SceneGraphNode> moved = transformNode(largeNode.get(), {translation(3, 0, 0)}).get();
    Compiled alone = compileScene(largeNode.get(), 7);
    const Compiled reference = compileScene(moved.get(), 8);
    const RefPtr<TriangleMesh> mesh = alone.scene->instances.meshes.begin()->second.mesh;

    GeometryData instanced = reference.data;
    EXPECT_FALSE(reference.scene->releaseHierarchies(instanced));
    EXPECT_FALSE(mesh->hasHierarchy());
    EXPECT_EQ(instanced.bvhNodes.ref.get(), reference.data.bvhNodes.ref.get());
    EXPECT_FALSE(instanced.packedHierarchy);

    EXPECT_FALSE(alone.scene->releaseHierarchies(alone.data)) << "the mesh let go of the arrays published";
    alone.scene->toGeometryData(alone.data);
    ASSERT_TRUE(alone.scene->releaseHierarchies(alone.data));
    EXPECT_FALSE(mesh->hasHierarchy());
    EXPECT_FALSE(alone.data.bvhNodes.ref || alone.data.primitiveRefs.ref);
    ASSERT_TRUE(alone.data.packedHierarchy);
    EXPECT_EQ(alone.data.packedHierarchy->bytes(), mesh->packedHierarchyBytes());
    EXPECT_FALSE(alone.scene->releaseHierarchies(alone.data)) << "nothing is left to let go";

    std::atomic<bool> compiling{true};
    std::atomic<int> releases{0};
    std::thread releasing([&] {
        while (compiling.load())
        {
            GeometryData published;
            alone.scene->toGeometryData(published);
            releases += alone.scene->releaseHierarchies(published) ? 1 : 0;
        }
    });
    for (uint64_t round = 0; round < 40; ++round)
    {
        const Compiled again = compileScene(moved.get(), 9 + round);
        const std::vector<Bvh::VNode> nodes = elements(again.data.bvhNodes);
        const std::vector<Bvh::VNode> expected = elements(reference.data.bvhNodes);
        ASSERT_EQ(nodes.size(), expected.size());
        ASSERT_EQ(std::memcmp(nodes.data(), expected.data(), nodes.size() * sizeof(Bvh::VNode)), 0) << round;
        ASSERT_EQ(elements(again.data.primitiveRefs), elements(reference.data.primitiveRefs)) << round;
    }
    compiling = false;
    releasing.join();
    EXPECT_GT(releases.load(), 0);
}
