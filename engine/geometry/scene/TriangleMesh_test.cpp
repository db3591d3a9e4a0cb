/*
 * Builds small triangle and hair sources in memory, compiles them into meshes and checks the
 * records, references, areas, hierarchy, emitter tables and change levels that come out. Sources
 * go through a helper that copies them, or straight to the compile where their own overrides must
 * be kept. Several tests compile one mesh again, because what an earlier compile left behind,
 * arrays shared with snapshots and a packed hierarchy must not show in the next result. Where
 * rounding matters, floats are compared by their bit patterns. The later tests check sampling
 * statistically and traversal against a test of every primitive.
 */
#include "geometry/scene/TriangleMesh.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "contract/GeoMath.h"
#include "geometry/DeferredRelease.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/primitives/DisplacementDataCache.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "image/ImageType.h"
#include "nodes/NodesTestSupport.h"
#include "shaders/DisplacementMaterialData.h"
#include "shaders/EmitterMaterialData.h"

namespace triangleMeshTest
{
using meshTest::VectorSource;


// Makes one entry of the material table that the emitter functions index by material index. As the
// cases below use it, kind 0 does not emit, 1 emits by its power or its brightness, and 2 is a
// portal. With surfaceBrightness set, power is read as a brightness instead of a total.
EmitterMaterialData emitter(int32_t kind, float power, bool surfaceBrightness = false, float samplingRate = 1.0f)
{
    EmitterMaterialData material;
    material.kind = kind;
    material.power = power;
    material.surfaceBrightness = surfaceBrightness ? 1 : 0;
    material.samplingRate = samplingRate;
    return material;
}

// A right triangle with legs of 2 and 1, so its area is exactly 1. Tests that need other areas
// move corner 1 along x: at x = 4 the area is 2.
SourceTriangle triangleWithMaterial(int32_t material)
{
    SourceTriangle t = primitiveTest::flatTriangle({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
    t.materialIndex = material;
    return t;
}

// The mesh is made with the struct and stays there when the compile fails, so a caller must look
// at ok before it trusts the mesh's fields.
struct Compiled
{
    RefPtr<TriangleMesh> mesh{new TriangleMesh()};
    bool ok = false;
};

// Takes the source by reference, so a derived source keeps its overrides during the compile. The
// source is read where it stands: a caller that wants to read it again has to rewind it or pass a
// copy.
Compiled compiledFrom(TriangleSource& source, uint32_t slots = 8, const DisplacementDataCache* cache = nullptr,
                      const CancelFlag* cancel = nullptr)
{
    Compiled result;
    result.ok = result.mesh->compile(source, nullptr, 0, cancel, cache, slots);
    return result;
}

// Takes the source by value, so the caller's own stays unread and can be compiled again or
// compared with the result. A derived source would be sliced to a plain VectorSource here and lose
// its overrides; such sources use compiledFrom or call compile themselves.
Compiled compiled(VectorSource source, uint32_t slots = 8, const DisplacementDataCache* cache = nullptr,
                  const CancelFlag* cancel = nullptr)
{
    return compiledFrom(source, slots, cache, cancel);
}

// A source whose reading runs out of memory half-way.
class FailingSource : public VectorSource
{
public:
    const SourceTriangle* nextTriangle() override
    {
        // The first three calls hand out triangles and the fourth throws, so the compile has
        // already taken in part of the mesh when the memory runs out.
        if (++reads > 3)
            throw std::bad_alloc();
        return VectorSource::nextTriangle();
    }

private:
    int reads = 0;
};

// A source that raises the compile's cancel byte as it hands out its given triangle (from 1).
class CancellingSource : public VectorSource
{
public:
    // The flag is kept by reference and must be the one passed to the compile, or raising it would
    // stop nothing. It has to outlive this source.
    CancellingSource(VectorSource source, size_t cancelAt, CancelFlag& cancel)
        : VectorSource(std::move(source)), cancelAt(cancelAt), cancel(cancel)
    {
    }
    const SourceTriangle* nextTriangle() override
    {
        // The count is raised before the comparison, so cancelAt 1 cancels on the very first read.
        // The triangle is still handed out: the compile has to notice the flag by itself.
        if (++reads == cancelAt)
            cancel = 1;
        return VectorSource::nextTriangle();
    }

private:
    size_t reads = 0;
    size_t cancelAt;
    CancelFlag& cancel;
};

// A source that gives a count of its own in place of its triangles' (a host's guess).
class EstimatingSource : public VectorSource
{
public:
    EstimatingSource(VectorSource source, uint32_t estimate) : VectorSource(std::move(source)), estimate(estimate) {}
    // Replaces only the count the compile is told in advance; the triangles themselves still come
    // from the base class, however many there are.
    uint32_t triangleCountEstimate() override { return estimate; }

private:
    uint32_t estimate;
};

// The page faults the calling thread has taken so far.
long threadMinorFaults()
{
    // RUSAGE_THREAD is a Linux extension that counts the calling thread alone, so faults taken by
    // helper threads do not enter the measurement. Minor faults are those served without reading
    // from disk.
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Copies the array out, so the copy stays comparable after the mesh lets the array go. An array
// the mesh does not hold comes back empty, where dereferencing it would crash.
template <typename T>
std::vector<T> arrayOf(const TrackedArray<T>& array)
{
    return array.get() ? std::vector<T>(array.get()->begin(), array.get()->end()) : std::vector<T>();
}

// The bit patterns of a mesh's material areas.
std::vector<uint32_t> materialAreaWords(const TriangleMesh& mesh)
{
    // Words are compared in place of floats so that a difference in the last bit fails, and so
    // that 0.0 and -0.0 count as different.
    std::vector<uint32_t> words;
    for (size_t m = 0; m < mesh.materialAreaCount(); ++m)
        words.push_back(TriangleMesh::areaWord(mesh.materialArea(m)));
    return words;
}

// Checks the three record layouts one triangle can take here. All of them are longer than the four
// float4s a mesh keeps in itself, so each still has an array in primitiveData.
TEST(TriangleMesh, OneValidTriangleCompilesToItsRecordAndAOnePrimitiveHierarchy)
{
    struct Case
    {
        const char* what;
        bool extraVectors, moving;
        size_t float4s;
        uint32_t kind;
    };
    const Case cases[] = {
        {"plain", false, false, 6, STATIC_TRIANGLE},
        {"with extra vectors", true, false, 9, STATIC_TRIANGLE},
        {"moving", false, true, 9, MOVING_TRIANGLE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The edges measure 1, about 3.61 and about 4.24. The cross product of the edges from
        // corner 0 is 1 * 3 - 0 * 3 = 3, which gives the area of 1.5 expected below.
        VectorSource source;
        // The longest edge is 0-2, so the record starts at source vertex 1.
        SourceTriangle t = primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {3, 3, 0});
        t.materialIndex = 2;
        t.hasExtraVectors = c.extraVectors;
        // The corners move along z alone, so the extent in y is the same for the moving case and
        // one expected bound serves all three.
        if (c.moving)
            for (int v = 0; v < 3; ++v)
                t.endPositions[v] = {t.positions[v].x, t.positions[v].y, 1.0f};
        source.triangles.push_back(t);
        // Three slots make 2 the highest index that is kept; with two slots the triangle would
        // compile as material 0 and the count would land in the first place.
        const Compiled result = compiled(source, 3);
        ASSERT_TRUE(result.ok);
        const TriangleMesh& mesh = *result.mesh;
        EXPECT_EQ(mesh.triangleCount, 1u);
        EXPECT_EQ(mesh.primitiveData.size(), c.float4s);
        // A small mesh gives back the room made for longer records, and its one word of each
        // table is a rule: a scene of many one-triangle objects pays for none of them.
        EXPECT_EQ(mesh.primitiveData.get()->capacity(), c.float4s);
        EXPECT_TRUE(mesh.triangleReferences.isStepped());
        EXPECT_TRUE(mesh.triangleMaterials.isStepped());
        EXPECT_TRUE(mesh.triangleAreas.isStepped());
        EXPECT_FLOAT_EQ(mesh.triangleArea(0), 1.5f);
        ASSERT_EQ(mesh.triangleReferences.size(), 1u);
        // The low three bits hold the primitive kind and the bits above them a place in the float4
        // array. The moving record is named at its third float4, so its reference is 2 * 8 +
        // MOVING_TRIANGLE, while the static ones are named at 0.
        const uint32_t reference = (c.moving ? 2u : 0u) * 8u + c.kind;
        const TriangleMesh::EmitterTriangle emitter = mesh.emitterTriangle(0);
        EXPECT_EQ(emitter.reference, reference);
        // The record keeps the winding but starts at source vertex 1, so the corners come back in
        // the order 1, 2, 0.
        EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(emitter, 0), t.positions[1]));
        EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(emitter, 1), t.positions[2]));
        EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(emitter, 2), t.positions[0]));
        // The reference list of a leaf is closed by emptyChild, so one triangle takes two words.
        EXPECT_EQ(std::vector<uint32_t>(mesh.primitiveRefs.get()->begin(), mesh.primitiveRefs.get()->end()),
                  (std::vector<uint32_t>{reference, Bvh::emptyChild}));
        // A lone leaf keeps no node array: its node is laid out from the bounds.
        EXPECT_TRUE(mesh.isLoneLeaf());
        EXPECT_EQ(mesh.bvhNodes.get(), nullptr);
        EXPECT_EQ(mesh.nodeCount(), 1u);
        // Counts reach up to the highest material index used: indices 0 and 1 have no triangle but
        // keep their places, so that the table can be indexed by material.
        EXPECT_EQ(mesh.materialTriangleCounts.allWords(), (std::vector<uint32_t>{0, 0, 1}));
        EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(mesh), 1), "");
        EXPECT_FLOAT_EQ(mesh.bounds.max.y, 3.0f);
    }
}

// A triangle without UVs takes the short record, as most objects of a scene of many one-triangle
// objects do: the mesh keeps that record in itself, makes its emitter corners and area from it,
// and publishes it at the records' level in an array of its own, which renders the triangle.
TEST(TriangleMesh, ALoneShortRecordIsKeptInTheMeshAndPublishedAtItsLevel)
{
    VectorSource source;
    SourceTriangle t = primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {3, 3, 0});
    // Without UVs the static record shrinks from 6 float4s to 4, which is exactly the room of the
    // record kept inside the mesh. With the UVs left in, the mesh would keep an array and this
    // test would check nothing new.
    for (Float2& uv : t.uv)
        uv = {0, 0};
    source.triangles.push_back(t);
    const Compiled result = compiled(source, 3);
    ASSERT_TRUE(result.ok);
    TriangleMesh& mesh = *result.mesh;
    ASSERT_EQ(mesh.recordCount(), 4u);
    EXPECT_EQ(mesh.primitiveData.get(), nullptr) << "the record keeps no array of its own";
    EXPECT_FLOAT_EQ(mesh.triangleArea(0), 1.5f);
    const TriangleMesh::EmitterTriangle emitter = mesh.emitterTriangle(0);
    EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(emitter, 0), t.positions[1]));
    EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(emitter, 1), t.positions[2]));
    EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(emitter, 2), t.positions[0]));

    // The mesh is published twice without a compile in between, to see that the second snapshot
    // carries the same level as the first although the record's array is made for publishing.
    GeometryData data, again;
    mesh.toGeometryData(data);
    mesh.toGeometryData(again);
    ASSERT_TRUE(data.primitiveData.ref && data.bvhNodes.ref && data.primitiveRefs.ref);
    ASSERT_EQ(data.primitiveData.ref->size(), 4u);
    EXPECT_EQ(std::memcmp(data.primitiveData.ref->data(), mesh.records(), 4 * sizeof(Float4)), 0);
    EXPECT_EQ(data.primitiveData.level, mesh.changeLevel);
    EXPECT_EQ(again.primitiveData.level, data.primitiveData.level) << "an unchanged record is not uploaded again";
    // Walks the published arrays rather than the mesh, so a record copied wrongly or a node that
    // does not enclose it would show as a wrong hit.
    const ReferenceTraversal walk(sceneTest::sceneArrays(data));
    TraversalRay inside, outside;
    // At y = 1 the triangle spans x from 1 to about 1.67, so x = 1.5 is inside. At y = 2 it spans
    // 2 to about 2.33, so x = 0.2 misses. Both points lie within the bounding box of 0 to 3, so
    // the box alone cannot give the right answers.
    inside.origin = {1.5f, 1.0f, -1.0f};
    outside.origin = {0.2f, 2.0f, -1.0f};
    EXPECT_TRUE(walk.closestHit(inside).isHit());
    EXPECT_FALSE(walk.closestHit(outside).isHit());

    // A recompile to more triangles gives the mesh an array again.
    VectorSource more = meshTest::triangleSoup(3, 4);
    // Compiles into the mesh that still holds a kept record: records() must turn to the new array,
    // and recordCount must follow it.
    ASSERT_TRUE(mesh.compile(more, nullptr, 0, nullptr, nullptr, 8));
    ASSERT_NE(mesh.primitiveData.get(), nullptr);
    EXPECT_EQ(mesh.recordCount(), mesh.primitiveData.size());
    EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(mesh), 3), "");
}

// One-triangle meshes of the same kind have identical references, since their record starts at
// place 0. They can share one array only as long as nothing writes to it in place.
TEST(TriangleMesh, MeshesOfOneTriangleShareTheirReferencesWhichARecompileNeverWrites)
{
    // Shifting x changes the bounds and the record but not the reference, so sharing is tested
    // between meshes that really differ.
    auto oneTriangle = [](float x) {
        VectorSource source;
        source.triangles.push_back(primitiveTest::flatTriangle({x, 0, 0}, {x + 1, 0, 0}, {x, 2, 0}));
        return source;
    };
    const Compiled first = compiled(oneTriangle(0.0f)), second = compiled(oneTriangle(5.0f));
    ASSERT_TRUE(first.ok && second.ok);
    const std::vector<uint32_t> lone{STATIC_TRIANGLE, Bvh::emptyChild};
    EXPECT_EQ(first.mesh->primitiveRefs.get(), second.mesh->primitiveRefs.get());
    EXPECT_EQ(*first.mesh->primitiveRefs.get(), lone);
    // A bare pointer is enough for the later comparisons: the second mesh, and then the snapshot
    // too, keep the array alive after the first mesh moves to references of its own.
    const RefVector<uint32_t>* shared = first.mesh->primitiveRefs.get();
    GeometryData snapshot;
    second.mesh->toGeometryData(snapshot);
    EXPECT_EQ(snapshot.primitiveRefs.ref.get(), shared);
    // The array is shared but the level is not: each mesh publishes it at its own change level, so
    // a reader can still tell when this mesh changed.
    EXPECT_EQ(snapshot.primitiveRefs.level, second.mesh->changeLevel);
    // Their node is laid out for the record alone, as the build made it.
    ASSERT_TRUE(snapshot.bvhNodes.ref);
    ASSERT_EQ(snapshot.bvhNodes.ref->size(), 1u);
    EXPECT_EQ(snapshot.bvhNodes.level, second.mesh->changeLevel);
    const Bvh::VNode node = (*snapshot.bvhNodes.ref)[0];
    // Child 0 is the leaf over the first records and carries the mesh's bounds. The node's second
    // slot must have an unusable box, or a walk could take it for a real child.
    EXPECT_EQ(node.child[0], -1);
    EXPECT_TRUE(meshTest::sameBox(Bvh::childBox(node, 0), second.mesh->bounds));
    EXPECT_TRUE(Bvh::isUnusableBox(Bvh::childBox(node, 1)));

    // A mesh of more triangles has references of its own, here written over the shared ones.
    VectorSource more = meshTest::triangleSoup(3, 4);
    // The mesh being compiled again still holds the shared references. Reusing that array's
    // storage would rewrite the references of every other mesh of one triangle, which the last two
    // checks would catch.
    ASSERT_TRUE(first.mesh->compile(more, nullptr, 0, nullptr, nullptr, 8));
    EXPECT_NE(first.mesh->primitiveRefs.get(), shared);
    EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(*first.mesh), 3), "");
    EXPECT_EQ(*second.mesh->primitiveRefs.get(), lone);
    EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(*second.mesh), 1), "");
}

TEST(TriangleMesh, HairOnlyFillsZeroAreasAndLeavesTheTriangleTablesEmpty)
{
    // Three strands of 4 points give 3 * 3 = 9 segments, as a segment joins two neighbouring
    // points.
    VectorSource source = meshTest::hairMesh(3, 4, 1);
    // Raises the highest material index to 2, so the mesh keeps a table of three areas. With
    // material 0 alone it would keep a single area and materialAreaTable would be null.
    source.strands[1].materialIndex = 2;
    const Compiled result = compiled(source);
    ASSERT_TRUE(result.ok);
    const TriangleMesh& mesh = *result.mesh;
    EXPECT_EQ(mesh.hairSegmentCount, 9u);
    EXPECT_EQ(mesh.triangleCount, 0u);
    EXPECT_TRUE(mesh.triangleReferences.empty());
    EXPECT_TRUE(mesh.triangleAreas.empty());
    EXPECT_EQ(std::vector<float>(mesh.materialAreaTable()->begin(), mesh.materialAreaTable()->end()),
              (std::vector<float>{0, 0, 0}));
    // Hair segments are not counted as triangles of their material, but the material still gets a
    // place in the table.
    EXPECT_EQ(mesh.materialTriangleCounts.allWords(), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(TriangleMesh, ADisplacedTriangleCountsApartWithItsAreaAndAZeroEmitterRecord)
{
    const DisplacementMaterialData material = meshTest::fullHeightMaterial(0.2f);
    DisplacementDataCache cache;
    // The cache has to know the material before the compile, which gets the displacement data
    // through it.
    cache.update({material}, 1, nullptr);
    VectorSource source = meshTest::displacedGrid(1, material);
    // The grid of size 1 has two triangles; taking the displacement from the second gives one of
    // each sort in a single mesh.
    source.triangles[1].displacement = nullptr;
    const Compiled result = compiled(source, 8, &cache);
    ASSERT_TRUE(result.ok);
    const TriangleMesh& mesh = *result.mesh;
    EXPECT_EQ(mesh.displacedTriangleCount, 1u);
    EXPECT_EQ(mesh.triangleCount, 1u);
    // The displaced triangle takes 17 float4s and the plain one with UVs takes 6, in one shared
    // array.
    EXPECT_EQ(mesh.primitiveData.size(), 17u + 6u);
    // A displaced triangle has no flat corners to give, so its emitter record is zero throughout,
    // the reference included. The next check shows that the plain triangle beside it is not
    // affected.
    const TriangleMesh::EmitterTriangle zero{}, displaced = mesh.emitterTriangle(0);
    EXPECT_EQ(std::memcmp(&displaced, &zero, sizeof zero), 0);
    EXPECT_NE(mesh.emitterTriangle(1).reference, 0u);
    // Material areas include displaced triangles, although triangleCount leaves them out. The area
    // and emitter functions index both sorts by one number in compile order.
    EXPECT_FLOAT_EQ(mesh.materialArea(0), mesh.triangleArea(0) + mesh.triangleArea(1));
    EXPECT_GT(mesh.triangleArea(0), mesh.triangleArea(1)) << "a shell has five faces";
}

TEST(TriangleMesh, RecompilingRaisesTheLevelByOneAndLeavesSnapshotsTheirArrays)
{
    Compiled result = compiled(meshTest::triangleSoup(20, 1));
    ASSERT_TRUE(result.ok);
    TriangleMesh& mesh = *result.mesh;
    EXPECT_EQ(mesh.changeLevel, 1u);
    EXPECT_EQ(mesh.uvTable(), nullptr) << "a mesh without extra UVs keeps no table for them";
    GeometryData snapshot;
    mesh.toGeometryData(snapshot);
    // The snapshot's own reference keeps this array alive, so the pointer stays valid across the
    // recompile and can be compared with the new one.
    const RefVector<Float4>* before = snapshot.primitiveData.ref.get();
    const size_t beforeSize = before->size();

    VectorSource other = meshTest::triangleSoup(5, 2);
    ASSERT_TRUE(mesh.compile(other, nullptr, 0, nullptr, nullptr, 8));
    EXPECT_EQ(mesh.changeLevel, 2u);
    GeometryData again;
    mesh.toGeometryData(again);
    // The level must rise for the extra UVs too, although neither compile produced any: an absent
    // array is published at the new level as well, so that a reader drops what it held before.
    for (uint64_t level : {again.primitiveData.level, again.uvData.level, again.materialAreas.level,
                           again.bvhNodes.level, again.primitiveRefs.level})
        EXPECT_EQ(level, 2u);
    // The compile has to make a new array while a snapshot holds the old one. Writing into the old
    // one would change a scene that is already published, at a level that says nothing changed.
    EXPECT_NE(mesh.primitiveData.get(), before);
    EXPECT_EQ(snapshot.primitiveData.ref->size(), beforeSize);
    EXPECT_EQ(snapshot.primitiveData.level, 1u);
    EXPECT_EQ(mesh.triangleCount, 5u);
}

TEST(TriangleMesh, GeometryDataSharesTheArraysWithTheirLevels)
{
    VectorSource source = meshTest::triangleSoup(10, 3);
    // Two strands of 3 points add 2 * 2 = 4 segments, so triangles and hair are counted side by
    // side in one mesh.
    source.strands = meshTest::hairMesh(2, 3, 1).strands;
    const Compiled result = compiled(source);
    ASSERT_TRUE(result.ok);
    GeometryData data;
    // Any value other than the default would do; it shows that filling in the mesh's part does not
    // reset what the scene has put there.
    data.fullBuild = 7;
    result.mesh->toGeometryData(data);
    EXPECT_EQ(data.instanceCount, 1u);
    EXPECT_EQ(data.triangleCount, 10u);
    EXPECT_EQ(data.hairSegmentCount, 4u);
    EXPECT_EQ(data.materialCount, 3);
    EXPECT_EQ(data.changeLevel, 1u);
    EXPECT_EQ(data.fullBuild, 7u) << "fields of the scene are left alone";
    EXPECT_EQ(data.primitiveData.ref.get(), result.mesh->primitiveData.get());
    EXPECT_EQ(data.bvhNodes.ref.get(), result.mesh->bvhNodes.get());
    // Here the pointers must be equal: with several primitives the snapshot shares the mesh's
    // arrays instead of copying them.
    EXPECT_EQ(data.primitiveRefs.ref.get(), result.mesh->primitiveRefs.get());
    EXPECT_EQ(data.materialAreas.ref.get(), result.mesh->materialAreaTable());
    // A single mesh has no instance transforms, yet the level is set, so absence is published as a
    // state of this compile.
    EXPECT_EQ(data.instanceTransforms.ref.get(), nullptr);
    EXPECT_EQ(data.instanceTransforms.level, 1u);
    EXPECT_TRUE(meshTest::sameBox(data.bounds, result.mesh->bounds));
}

TEST(TriangleMesh, AreasComeOutAsTheSourceCornersGiveThemWithOrWithoutTheirTable)
{
    std::vector<SourceTriangle> sheet;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // Corners are computed from their grid place alone, so neighbouring triangles get
            // bit-identical positions. The ripple makes the areas differ from each other, so they
            // cannot be kept as one repeated value.
            auto at = [](int i, int j) {
                return Float3{float(i), float(j), 0.3f * std::sin(0.7f * float(i)) * std::cos(0.4f * float(j))};
            };
            sheet.push_back(primitiveTest::flatTriangle(at(x, y), at(x + 1, y), at(x + 1, y + 1)));
            sheet.push_back(primitiveTest::flatTriangle(at(x, y), at(x + 1, y + 1), at(x, y + 1)));
        }
    // The flag is checked only where it is true. The soup compares the area values alone and says
    // nothing about which form the mesh keeps.
    struct Case
    {
        const char* name;
        VectorSource source;
        bool tableLetGo;
    };
    VectorSource sheetSource;
    sheetSource.triangles = sheet;
    for (const Case& c : {Case{"rippled sheet", sheetSource, true}, Case{"soup", meshTest::triangleSoup(2000, 5), false}})
    {
        SCOPED_TRACE(c.name);
        const Compiled result = compiled(c.source);
        ASSERT_TRUE(result.ok);
        const TriangleMesh& mesh = *result.mesh;
        ASSERT_EQ(mesh.triangleCount, c.source.triangles.size());
        for (size_t t = 0; t < mesh.triangleCount; ++t)
        {
            const Float3* p = c.source.triangles[t].positions;
            // Computed from source corner 0, while a record may start at another corner and then
            // round differently in the last bit. The compile must give the source's value in both
            // cases, hence the comparison of words instead of a tolerance.
            const float expected = 0.5f * geomath::length(geomath::cross(geomath::sub(p[1], p[0]), geomath::sub(p[2], p[0])));
            ASSERT_EQ(TriangleMesh::areaWord(mesh.triangleArea(t)), TriangleMesh::areaWord(expected)) << t;
        }
        if (c.tableLetGo)
        {
            // The sheet has 40 * 40 * 2 = 3200 triangles, whose table would take 12800 bytes. The
            // bound is 3200 bytes, which leaves room for exceptions but not for a table.
            EXPECT_LT(mesh.areaBytes(), mesh.triangleCount * sizeof(uint32_t) / 4);
        }
    }
}

// A mesh that let go of its hierarchy publishes it laid out again, the same bits at the same
// levels; compiled anew, it lets go of and gives back the new hierarchy, not the one before.
TEST(TriangleMesh, AHierarchyLetGoOfIsPublishedAgainAndAFreshCompileReplacesIt)
{
    const Compiled result = compiled(meshTest::triangleSoup(300, 3));
    ASSERT_TRUE(result.ok);
    TriangleMesh& mesh = *result.mesh;
    for (unsigned seed : {3u, 4u})
    {
        SCOPED_TRACE(seed);
        if (seed != 3u)
        {
            VectorSource other = meshTest::triangleSoup(200, seed);
            // The hierarchy is let go before the recompile, so the mesh enters it with a packed
            // form of the 300 old triangles. If that form survived, the release below would keep
            // it and the mesh would publish the old hierarchy again.
            mesh.releaseHierarchy();
            ASSERT_TRUE(mesh.compile(other, nullptr, 0, nullptr, nullptr, 8));
        }
        // Copies, not references: the release that follows drops the mesh's own arrays.
        const std::vector<Bvh::VNode> nodes = *mesh.bvhNodes.get();
        const std::vector<uint32_t> references = *mesh.primitiveRefs.get();
        const uint64_t nodeLevel = mesh.bvhNodes.level, referenceLevel = mesh.primitiveRefs.level;
        mesh.releaseHierarchy();
        EXPECT_FALSE(mesh.hasHierarchy());
        EXPECT_GT(mesh.packedHierarchyBytes(), 0u);

        GeometryData data;
        // No explicit restore is needed: publishing lays the hierarchy out again first, and the
        // mesh then holds it as well.
        mesh.toGeometryData(data);
        EXPECT_TRUE(mesh.hasHierarchy());
        ASSERT_TRUE(data.bvhNodes.ref && data.primitiveRefs.ref);
        EXPECT_EQ(data.bvhNodes.ref.get(), mesh.bvhNodes.get());
        // The levels must be those from before the release. Holders of these levels already have
        // the same bits, and a raised level would make unchanged data look new.
        EXPECT_EQ(data.bvhNodes.level, nodeLevel);
        EXPECT_EQ(data.primitiveRefs.level, referenceLevel);
        ASSERT_EQ(data.bvhNodes.ref->size(), nodes.size());
        EXPECT_EQ(std::memcmp(data.bvhNodes.ref->data(), nodes.data(), nodes.size() * sizeof(Bvh::VNode)), 0);
        // The cast picks the vector inside the published array, so that the two lists are compared
        // element by element.
        EXPECT_EQ(static_cast<const std::vector<uint32_t>&>(*data.primitiveRefs.ref), references);
    }
}

TEST(TriangleMesh, FailuresReturnFalseWithTheirLine)
{
    NodesTestLog log;
    VectorSource degenerate;
    // The corners lie on one line, and the next triangle has two equal corners. Neither has an
    // area, so the source hands out triangles but the mesh gets no primitive.
    degenerate.triangles.push_back(primitiveTest::flatTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    degenerate.triangles.push_back(primitiveTest::flatTriangle({0, 0, 0}, {0, 0, 0}, {0, 1, 0}));
    EXPECT_FALSE(compiled(degenerate).ok);
    EXPECT_TRUE(NodesTestLog::contains("This source doesn't contain any primitives!"));
    EXPECT_FALSE(compiled(VectorSource()).ok);

    // Cleared so that the check below can only find a line written by the compile that runs out of
    // memory.
    NodesTestLog::clear();
    FailingSource failing;
    failing.triangles = meshTest::triangleSoup(10, 1).triangles;
    RefPtr<TriangleMesh> mesh(new TriangleMesh());
    // Starts as true, so the check after the compile fails if the result was never assigned. The
    // exception has to be caught inside compile, because its callers expect a return value.
    bool ok = true;
    EXPECT_NO_THROW(ok = mesh->compile(failing, nullptr, 0, nullptr, nullptr, 8));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(NodesTestLog::contains("Out of memory while compiling a mesh"));
}

// A moving triangle holds its corners at shutter close apart: a dropped one gives them back, and
// the ones kept still reach theirs through the hierarchy build.
TEST(TriangleMesh, DroppedMovingTrianglesLeaveTheOthersTheirShutterCloseCorners)
{
    const auto moving = [](Float3 a, Float3 b, Float3 c, float endZ) {
        SourceTriangle t = primitiveTest::flatTriangle(a, b, c);
        // Only z changes over the shutter, so the z bounds tell which triangles' closing corners
        // were used.
        for (int v = 0; v < 3; ++v)
            t.endPositions[v] = {t.positions[v].x, t.positions[v].y, endZ};
        return t;
    };
    VectorSource source;
    source.triangles.push_back(moving({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.0f));
    source.triangles.push_back(moving({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, 5.0f)); // no area
    SourceTriangle infinite = moving({3, 0, 0}, {4, 0, 0}, {3, 1, 0}, 1.0f);
    // One corner that is not finite at shutter close is enough to drop the triangle, although it
    // is valid at shutter open.
    infinite.endPositions[1].z = std::numeric_limits<float>::infinity();
    source.triangles.push_back(infinite);
    source.triangles.push_back(moving({5, 0, 0}, {6, 0, 0}, {5, 1, 0}, -3.0f));
    const Compiled result = compiled(source);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.mesh->triangleCount, 2u);
    // The highest z comes from the first triangle and the lowest from the last. The dropped
    // triangle without area would have raised the maximum to 5, and a last triangle that had
    // picked up another's closing corners would not reach -3.
    EXPECT_FLOAT_EQ(result.mesh->bounds.max.z, 2.0f);
    EXPECT_FLOAT_EQ(result.mesh->bounds.min.z, -3.0f);
    EXPECT_FLOAT_EQ(result.mesh->bounds.max.x, 6.0f);
    EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(*result.mesh), 2), "");
}

TEST(TriangleMesh, ACancelledCompileLeavesTheHierarchyAndBoundsAlone)
{
    Compiled result = compiled(meshTest::triangleSoup(30, 4));
    ASSERT_TRUE(result.ok);
    const Aabb bounds = result.mesh->bounds;
    const auto* nodes = result.mesh->bvhNodes.get();
    // The size is read now because the pointer alone says nothing about the state before the
    // compile: the array could be changed in place.
    const size_t nodeCount = nodes->size();
    // The flag is up before the compile starts, so the mesh must still describe the earlier 30
    // triangles in its hierarchy and bounds afterwards.
    const CancelFlag cancel{1};
    VectorSource again = meshTest::triangleSoup(8, 5);
    EXPECT_FALSE(result.mesh->compile(again, nullptr, 0, &cancel, nullptr, 8));
    EXPECT_TRUE(meshTest::sameBox(result.mesh->bounds, bounds));
    EXPECT_EQ(result.mesh->bvhNodes.get()->size(), nodeCount);
}

// A compile cancelled while it writes its records, at the first one or after several cancel
// batches, returns false; the same mesh compiled again matches one that was never cancelled.
TEST(TriangleMesh, ACompileCancelledWhileWritingRecordsLeavesNothingInTheNextOne)
{
    // The third argument makes the triangles move, so the cancelled compiles also hold closing
    // corners that must not leak into the next one.
    const VectorSource soup = meshTest::triangleSoup(5000, 21, true);
    const Compiled reference = compiled(soup);
    ASSERT_TRUE(reference.ok);
    // 1 cancels before any record is complete, and 3500 of 5000 cancels with a good part of the
    // mesh read.
    for (size_t cancelAt : {size_t(1), size_t(3500)})
    {
        RefPtr<TriangleMesh> mesh(new TriangleMesh());
        CancelFlag cancel{0};
        CancellingSource cancelled(soup, cancelAt, cancel);
        EXPECT_FALSE(mesh->compile(cancelled, nullptr, 0, &cancel, nullptr, 8)) << cancelAt;
        // The same flag is passed to the second compile, so it has to be lowered first, or that
        // compile would be cancelled as well.
        cancel = 0;
        // The cancelled source has its own copy of the soup, and this is another, so the second
        // compile reads from the first triangle.
        VectorSource again = soup;
        ASSERT_TRUE(mesh->compile(again, nullptr, 0, &cancel, nullptr, 8)) << cancelAt;
        EXPECT_EQ(mesh->triangleCount, reference.mesh->triangleCount);
        const std::vector<Float4> records = arrayOf(mesh->primitiveData), expected = arrayOf(reference.mesh->primitiveData);
        ASSERT_EQ(records.size(), expected.size()) << cancelAt;
        EXPECT_EQ(std::memcmp(records.data(), expected.data(), records.size() * sizeof(Float4)), 0) << cancelAt;
        const std::vector<Bvh::VNode> nodes = arrayOf(mesh->bvhNodes), expectedNodes = arrayOf(reference.mesh->bvhNodes);
        ASSERT_EQ(nodes.size(), expectedNodes.size()) << cancelAt;
        EXPECT_EQ(std::memcmp(nodes.data(), expectedNodes.data(), nodes.size() * sizeof(Bvh::VNode)), 0) << cancelAt;
        EXPECT_EQ(arrayOf(mesh->primitiveRefs), arrayOf(reference.mesh->primitiveRefs)) << cancelAt;
        EXPECT_EQ(materialAreaWords(*mesh), materialAreaWords(*reference.mesh)) << cancelAt;
        // Stops the test when the counts differ, as the loop indexes both meshes with one bound.
        ASSERT_EQ(mesh->triangleCount, reference.mesh->triangleCount);
        for (size_t t = 0; t < mesh->triangleCount; ++t)
            ASSERT_EQ(TriangleMesh::areaWord(mesh->triangleArea(t)),
                      TriangleMesh::areaWord(reference.mesh->triangleArea(t)))
                << cancelAt << " " << t;
    }
    // What the cancelled compiles left to the release helper is dropped without touching them.
    DeferredRelease::waitUntilDropped();
}

TEST(TriangleMesh, MaterialIndicesOutsideTheSlotsCompileAsZeroWithOneLine)
{
    NodesTestLog log;
    VectorSource source;
    // With two slots only 0 and 1 are valid: 1 is kept, and the negative, the nearly valid and the
    // huge index become 0. A table sized by the last one would need 900000001 entries, so the
    // index has to be bounded before any table is made.
    for (int32_t material : {1, -4, 3, 900000000})
        source.triangles.push_back(triangleWithMaterial(material));
    source.strands = meshTest::hairMesh(1, 3, 1).strands;
    // Strands are held to the same slots as triangles, and this index must not add a second log
    // line.
    source.strands[0].materialIndex = 7;
    const Compiled result = compiled(source, 2);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.mesh->triangleMaterials.allWords(), (std::vector<uint32_t>{1, 0, 0, 0}));
    // Material 0 counts the three replaced triangles; the strand that also fell back to 0 adds
    // nothing, as hair is not counted here.
    EXPECT_EQ(result.mesh->materialTriangleCounts.allWords(), (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(result.mesh->materialAreaCount(), 2u);
    // Three triangles and one strand are out of range, so a line for each would give four; one per
    // compile keeps a bad source from flooding the log.
    size_t lines = 0;
    for (const std::string& line : NodesTestLog::lines())
        lines += line.find("material slots") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}

// Each triangle's emitter record comes from its own primitive record whether the mesh keeps its
// references and materials or only their rule: records of other sizes among short ones, or a
// second material, keep the words.
TEST(TriangleMesh, EmitterRecordsNameEachTrianglesOwnRecordWhetherTheTablesKeepWordsOrARule)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> materials;
        size_t withUvs; // the triangle given UVs (a longer record); past the end: none
        bool steppedReferences, steppedMaterials;
    };
    // Short records take 4 float4s and those with UVs 6. Without UVs they start at 0, 4, 8, 12, a
    // steady step. UVs on the second give 0, 4, 10, 14, which no step describes. UVs on the last
    // change no start, so the rule still holds.
    const Case cases[] = {
        {"one material, no UVs", {2, 2, 2, 2}, 9, true, true},
        {"UVs on the second", {2, 2, 2, 2}, 1, false, true},
        {"UVs on the last", {2, 2, 2, 2}, 3, true, true},
        {"two materials", {0, 1, 0, 1}, 9, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VectorSource source;
        for (size_t t = 0; t < c.materials.size(); ++t)
        {
            const float x = float(3 * t);
            // The longest edge is 0-2: every record starts at source vertex 1.
            SourceTriangle triangle = primitiveTest::flatTriangle({x, 0, 0}, {x + 1, 0, 0}, {x + 2.5f, 2.5f, 0});
            triangle.materialIndex = c.materials[t];
            for (Float2& uv : triangle.uv)
                uv = t == c.withUvs ? uv : Float2{0, 0};
            source.triangles.push_back(triangle);
        }
        const Compiled result = compiled(source, 3);
        ASSERT_TRUE(result.ok);
        const TriangleMesh& mesh = *result.mesh;
        EXPECT_EQ(mesh.triangleReferences.isStepped(), c.steppedReferences);
        EXPECT_EQ(mesh.triangleMaterials.isStepped(), c.steppedMaterials);
        EXPECT_EQ(mesh.triangleMaterials.allWords(), std::vector<uint32_t>(c.materials.begin(), c.materials.end()));
        TrackedEmitterData data;
        // All three materials emit, so no triangle is skipped and record t of the table belongs to
        // triangle t.
        result.mesh->buildEmitterData({emitter(1, 1.0f), emitter(1, 2.0f), emitter(1, 3.0f)}, 1, data);
        ASSERT_EQ(data.emitterCount, int32_t(c.materials.size()));
        for (size_t t = 0; t < c.materials.size(); ++t)
        {
            TriangleMesh::EmitterTriangle record;
            // The table is a flat array in which a triangle takes triangleElements entries, so the
            // record is copied out of it from its first entry.
            std::memcpy(&record, data.emitters.get()->data() + t * emitterRecord::triangleElements, sizeof record);
            const SourceTriangle& given = source.triangles[t];
            EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(record, 0), given.positions[1])) << t;
            EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(record, 1), given.positions[2])) << t;
            EXPECT_TRUE(meshTest::samePoint(TriangleMesh::emitterVertex(record, 2), given.positions[0])) << t;
        }
    }
}

// One mesh compiled again and again: a mesh of one material keeps its area without a table (two
// heap blocks a mesh, in scenes of a mesh per object), and its areas and emitter tables are those
// the triangles give, to the bit, whichever the previous compile kept.
TEST(TriangleMesh, AMeshOfOneMaterialKeepsItsAreaWithoutATableAndEmitsAsWithOne)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> materials;
        bool keepsTable;
    };
    // The order matters, since one mesh goes through all the cases: the sole area has to give way
    // to a table and come back after one. Material 2 alone needs a table because the areas of the
    // unused 0 and 1 are part of it.
    const Case cases[] = {
        {"one triangle", {0}, false},
        {"three triangles, one material", {0, 0, 0}, false},
        {"material 2 only: areas of 0, 1, 2", {2, 2}, true},
        {"two materials", {0, 1, 0}, true},
        {"one material after two", {0, 0}, false},
    };
    const std::vector<EmitterMaterialData> materials{emitter(1, 1.0f), emitter(1, 2.0f, true), emitter(1, 3.0f)};
    RefPtr<TriangleMesh> mesh(new TriangleMesh());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VectorSource source;
        for (size_t t = 0; t < c.materials.size(); ++t)
        {
            SourceTriangle triangle = triangleWithMaterial(c.materials[t]);
            // Widens the base by t, so the areas are 1, 1.5 and 2 and a mix-up between triangles
            // would change the sums.
            triangle.positions[1].x += float(t);
            source.triangles.push_back(triangle);
        }
        ASSERT_TRUE(mesh->compile(source, nullptr, 0, nullptr, nullptr, 3));
        std::vector<float> expected;
        for (size_t t = 0; t < mesh->triangleCount; ++t)
        {
            // The sums are formed in float and in triangle order, as another order could round
            // differently and the comparison is to the bit.
            const uint32_t material = mesh->triangleMaterials[t];
            expected.resize(std::max<size_t>(expected.size(), material + 1), 0.0f);
            expected[material] += mesh->triangleArea(t);
        }
        std::vector<uint32_t> expectedWords;
        for (float area : expected)
            expectedWords.push_back(TriangleMesh::areaWord(area));
        EXPECT_EQ(materialAreaWords(*mesh), expectedWords);
        EXPECT_EQ(mesh->materialAreaTable() != nullptr, c.keepsTable);

        TrackedEmitterData data;
        mesh->buildEmitterData(materials, 1, data);
        EXPECT_EQ(data.emitterCount, int32_t(c.materials.size()));
        float powerSum = 0.0f;
        // A material without area must be left out: its power does not depend on the area, so in
        // the case of material 2 alone the unused 0 and 1 would otherwise add theirs to the sum
        // and lower the weight of the one that emits.
        for (size_t m = 0; m < expected.size(); ++m)
            if (expected[m] != 0.0f)
                powerSum += TriangleMesh::emittedPower(materials[m], expected[m]);
        ASSERT_EQ(data.materialWeights.size(), expected.size());
        for (size_t m = 0; m < expected.size(); ++m)
        {
            const auto pair = TriangleMesh::emissionWeights(materials[m], expected[m], powerSum, 0.0f, 1.0f);
            EXPECT_EQ(TriangleMesh::areaWord((*data.materialWeights.get())[m].x), TriangleMesh::areaWord(pair.first)) << m;
            EXPECT_EQ(TriangleMesh::areaWord((*data.materialWeights.get())[m].y), TriangleMesh::areaWord(pair.second)) << m;
        }
    }
}

TEST(TriangleMesh, EmittedPowerAndWeightsFollowTheMaterialKind)
{
    const float pi = 3.14159265f;
    // A brightness of 1 gives pi and a plain power of 5 gives 5. The area of 7 passed to both has
    // no influence.
    EXPECT_FLOAT_EQ(TriangleMesh::emittedPower(emitter(1, 1.0f, true), 7.0f), pi);
    EXPECT_FLOAT_EQ(TriangleMesh::emittedPower(emitter(1, 5.0f, false), 7.0f), 5.0f);
    struct Case
    {
        const char* what;
        EmitterMaterialData material;
        float area, powerSum, portalArea;
        float density, weight;
    };
    // For area 4, a portal has density 1 / 4 and weight 1 / 8 of the portal area. A material given
    // by power has density 1 / (4 * pi) and weight 0.5 * 0.25 * 2 / 10 = 0.025. By brightness, the
    // density does not depend on the area. A power sum or portal area that is not positive gives
    // weight 0, and an area of 0 gives density 0, so nothing is divided by zero.
    const Case cases[] = {
        {"portal", emitter(2, 0.0f), 4.0f, 0.0f, 8.0f, 0.25f, 0.125f},
        {"portal without portal area", emitter(2, 0.0f), 4.0f, 0.0f, 0.0f, 0.25f, 0.0f},
        {"brightness", emitter(1, 2.0f, true, 0.5f), 4.0f, 10.0f, 0.0f, 1.0f / 7.0f, 0.5f * 2.0f * pi / 7.0f / 10.0f},
        {"power", emitter(1, 2.0f, false, 0.5f), 4.0f, 10.0f, 0.0f, 0.25f * 0.31830987f, 0.5f * 0.25f * 2.0f / 10.0f},
        {"power sum 0", emitter(1, 2.0f, false, 0.5f), 4.0f, 0.0f, 0.0f, 0.25f * 0.31830987f, 0.0f},
        {"negative power sum", emitter(1, 2.0f, true, 0.5f), 4.0f, -1.0f, 0.0f, 1.0f / 7.0f, 0.0f},
        {"not emitting", emitter(0, 2.0f), 4.0f, 10.0f, 3.0f, 0.25f * 0.31830987f, 0.0f},
        {"not emitting, no area", emitter(0, 2.0f), 0.0f, 10.0f, 3.0f, 0.0f, 0.0f},
        {"not emitting, brightness", emitter(0, 2.0f, true), 0.0f, 10.0f, 3.0f, 1.0f / 7.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto pair = TriangleMesh::emissionWeights(c.material, c.area, c.powerSum, c.portalArea, 1.0f);
        EXPECT_FLOAT_EQ(pair.first, c.density);
        EXPECT_FLOAT_EQ(pair.second, c.weight);
    }
}

TEST(TriangleMesh, EmitterTablesOfMeshesWithoutEmittersOrWithPortalsOnly)
{
    VectorSource source;
    for (int32_t material : {0, 1, 0})
        source.triangles.push_back(triangleWithMaterial(material));
    source.triangles[2].positions[1] = {4, 0, 0};  // area 2 instead of 1
    const Compiled result = compiled(source);
    ASSERT_TRUE(result.ok);

    TrackedEmitterData none;
    // Without an emitter the CDF is an empty array rather than an absent one, and the material
    // weights are still filled, with weight 0 for each material.
    result.mesh->buildEmitterData({emitter(0, 1.0f), emitter(0, 1.0f)}, 5, none);
    EXPECT_EQ(none.emitterCount, 0);
    EXPECT_TRUE(none.cdf.get()->empty());
    ASSERT_EQ(none.materialWeights.size(), 2u);
    for (const Float2& pair : *none.materialWeights.get())
        EXPECT_EQ(pair.y, 0.0f);
    EXPECT_EQ(none.changeLevel, 5u);

    // Material 0 is a portal of area 3: its triangles weigh area / 3, which already sums to 1.
    TrackedEmitterData portals;
    float total = 0.0f;
    const std::vector<EmitterMaterialData> materials{emitter(2, 0.0f), emitter(0, 1.0f)};
    // The portal area of 3 is the sum of the areas 1 and 2 of material 0. The power sum can be 0,
    // because portals are weighted by area and do not use it.
    result.mesh->fillEmitterData(materials, 6, portals, &total, 0.0f, 3.0f);
    EXPECT_FLOAT_EQ(total, 1.0f);
    EXPECT_EQ(portals.emitterCount, 2);
    EXPECT_EQ(portals.emitterMeshCount, 0);
    ASSERT_EQ(portals.cdf.size(), 2u);
    // An entry is the sum of the weights before its triangle, so the list starts at 0 and the
    // closing 1 is not stored. The first triangle covers 0 to 1/3 and the second the rest.
    EXPECT_FLOAT_EQ((*portals.cdf.get())[0], 0.0f);
    EXPECT_FLOAT_EQ((*portals.cdf.get())[1], 1.0f / 3.0f);
    ASSERT_EQ(portals.emitters.size(), 10u);
    // The table skips triangle 1, which does not emit, so its second record is that of triangle 2.
    // Two records take 10 elements, which puts the second at 5, and 40 bytes are compared.
    const TriangleMesh::EmitterTriangle third = result.mesh->emitterTriangle(2);
    EXPECT_EQ(std::memcmp(portals.emitters.get()->data() + 5, &third, 40), 0);
}

// 10^6 uniform samples through the CDF pick each emitting triangle in proportion to its area
// times its material's weight: the chi-square statistic stays below the 0.999 quantile.
TEST(TriangleMesh, SamplesThroughTheCdfFollowAreaTimesWeight)
{
    VectorSource source = meshTest::triangleSoup(60, 8, false, 0.4f);
    // Each of the three materials gets 20 of the 60 triangles. Material 2 does not emit, which
    // leaves the 40 entries checked below.
    for (size_t i = 0; i < source.triangles.size(); ++i)
        source.triangles[i].materialIndex = int32_t(i % 3);
    const Compiled result = compiled(source);
    ASSERT_TRUE(result.ok);
    const TriangleMesh& mesh = *result.mesh;
    const std::vector<EmitterMaterialData> materials{emitter(1, 3.0f), emitter(1, 1.0f, true, 2.0f), emitter(0, 1.0f)};
    TrackedEmitterData data;
    result.mesh->buildEmitterData(materials, 1, data);
    const std::vector<float> cdf(data.cdf.get()->begin(), data.cdf.get()->end());
    const size_t emitters = cdf.size();
    ASSERT_EQ(emitters, 40u);

    std::vector<double> expected;
    double sum = 0.0;
    // Goes through the triangles in compile order, the order of the CDF entries, so expected[e]
    // and counts[e] mean the same triangle.
    for (size_t t = 0; t < mesh.triangleMaterials.size(); ++t)
        if (mesh.triangleMaterials[t] != 2)
        {
            // The power sum takes in materials 0 and 1 alone. The weight is per unit of area, so
            // it is multiplied by the triangle's own area to give its share.
            const auto weights = TriangleMesh::emissionWeights(materials[mesh.triangleMaterials[t]],
                                                               mesh.materialArea(mesh.triangleMaterials[t]),
                                                               TriangleMesh::emittedPower(materials[0], mesh.materialArea(0))
                                                                   + TriangleMesh::emittedPower(materials[1], mesh.materialArea(1)),
                                                               0.0f, 1.0f);
            expected.push_back(double(mesh.triangleArea(t)) * weights.second);
            sum += expected.back();
        }
    std::vector<size_t> counts(emitters, 0);
    // The fixed seed makes the statistic repeat from run to run, so the test does not fail now and
    // then by chance.
    std::mt19937 random(12);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const size_t samples = 1000000;
    for (size_t i = 0; i < samples; ++i)
    {
        const float x = u(random);
        // Finds the last entry that is not above x. The first entry is 0 and x is never negative,
        // so upper_bound gives at least the second place and the subtraction cannot go below 0.
        counts[size_t(std::upper_bound(cdf.begin(), cdf.end(), x) - cdf.begin()) - 1]++;
    }
    double chiSquare = 0.0;
    for (size_t e = 0; e < emitters; ++e)
    {
        // Divided by the sum, so it is the proportions that are tested and not the scale of the
        // weights.
        const double expectedCount = double(samples) * expected[e] / sum;
        chiSquare += (double(counts[e]) - expectedCount) * (double(counts[e]) - expectedCount) / expectedCount;
    }
    // 0.999 quantile of chi-square with 39 degrees of freedom: 72.0547, from Boost.Math
    // (boost::math::quantile(boost::math::chi_squared(39), 0.999)).
    EXPECT_LT(chiSquare, 72.05);
}

// Generated meshes of every primitive kind: sound hierarchies that find, for random rays, the
// same primitive at the same distance as a test of every primitive. 10^5 rays on meshes of about
// 200 primitives keep the sanitizer build quick.
// Whatever the source expects, the compile makes the same mesh: one that says too few fills a
// first block of its guess and goes on in whole ones, the invalid triangles giving their places
// back in either (the sanitizer build catches a triangle made past a block's end).
TEST(TriangleMesh, ASourcesTriangleEstimateChangesNothingInTheMesh)
{
    VectorSource triangles = meshTest::triangleSoup(20000, 41);
    const SourceTriangle invalid = primitiveTest::flatTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    // The places rise, so an insertion does not move the invalid triangles put in before it. Three
    // stand at the very start, where the smallest estimates run out, and the total becomes 20005.
    for (size_t at : {size_t(0), size_t(1), size_t(2), size_t(16385), size_t(20000)})
        triangles.triangles.insert(triangles.triangles.begin() + ptrdiff_t(at), invalid);
    // The estimate counts the invalid triangles too, as a source does not know which ones the
    // compile will drop. This mesh is the one the wrong guesses are measured against.
    EstimatingSource exact(triangles, uint32_t(triangles.triangles.size()));
    const Compiled expected = compiledFrom(exact);
    ASSERT_TRUE(expected.ok);
    ASSERT_EQ(expected.mesh->triangleCount, 20000u);
    // Every guess is below the real count, from none at all to most of it, so each compile has to
    // go on past the room it made first.
    for (uint32_t estimate : {0u, 1u, 2u, 3u, 100u, 16384u, 16385u})
    {
        SCOPED_TRACE(estimate);
        EstimatingSource guessing(triangles, estimate);
        const Compiled result = compiledFrom(guessing);
        ASSERT_TRUE(result.ok);
        const TriangleMesh& mesh = *result.mesh;
        EXPECT_EQ(mesh.triangleCount, expected.mesh->triangleCount);
        const std::vector<Float4> records = arrayOf(mesh.primitiveData), wanted = arrayOf(expected.mesh->primitiveData);
        ASSERT_EQ(records.size(), wanted.size());
        EXPECT_EQ(std::memcmp(records.data(), wanted.data(), records.size() * sizeof(Float4)), 0);
        EXPECT_EQ(mesh.triangleReferences.allWords(), expected.mesh->triangleReferences.allWords());
        EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(mesh), 20000), "");
    }
}

// A small mesh's compile faults in the few pages it writes, not a whole block of flat triangles
// (over a megabyte): a scene of many distinct small objects compiles one such mesh each.
TEST(TriangleMesh, ASmallMeshsCompileFaultsInNoWholeBlock)
{
    VectorSource source;
    source.triangles.push_back(primitiveTest::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    // One compile runs ahead of the measurement, so that memory touched only on first use is not
    // charged to the twenty that follow.
    ASSERT_TRUE(compiled(source).ok);
    constexpr long compiles = 20;
    const long before = threadMinorFaults();
    for (long i = 0; i < compiles; ++i)
        ASSERT_TRUE(compiled(source).ok);
    // A block of flat triangles is some three hundred pages.
    EXPECT_LT((threadMinorFaults() - before) / compiles, 64);
}

TEST(TriangleMesh, GeneratedMeshesAgreeWithBruteForce)
{
    const DisplacementMaterialData material = meshTest::fullHeightMaterial(0.2f);
    DisplacementDataCache cache;
    cache.update({material}, 1, nullptr);
    struct Case
    {
        const char* what;
        VectorSource source;
        // Shutter times at which the rays are traced. Still meshes need one; moving ones are also
        // checked half-way, where positions are blended, and at the close.
        std::vector<float> times;
    };
    std::vector<Case> cases;
    cases.push_back({"triangles", meshTest::triangleSoup(200, 21), {0.0f}});
    cases.push_back({"hair", meshTest::hairMesh(40, 6, 22), {0.0f}});
    cases.push_back({"moving triangles", meshTest::triangleSoup(200, 23, true), {0.0f, 0.5f, 1.0f}});
    cases.push_back({"moving hair", meshTest::hairMesh(40, 6, 24, true), {0.0f, 0.5f, 1.0f}});
    // A grid of 10 by 10 cells with two triangles each, 200 in all, as many as the 40 strands of 5
    // segments.
    cases.push_back({"displaced", meshTest::displacedGrid(10, material), {0.0f}});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Compiled result = compiled(c.source, 8, &cache);
        ASSERT_TRUE(result.ok);
        // The replay has to read the source from its first primitive, or its list would not match
        // the compiled mesh.
        c.source.rewind();
        // Works out the expected references and bounds from the source instead of the mesh, so an
        // error in the compile cannot hide in its own reference data. Displaced triangles need the
        // same cache as the compile.
        const meshTest::Replay replayed = meshTest::replay(c.source, &cache);
        EXPECT_EQ(BvhValidator::checkMeshHierarchy(meshTest::validatorArrays(*result.mesh), replayed.references.size(),
                                                   replayed.bounds()),
                  "");
        for (float time : c.times)
        {
            // The rays are shared out over the times, so a moving mesh costs no more than a still
            // one: 33333 at each of three times.
            const meshTest::Agreement agreement =
                meshTest::compareWithBruteForce(*result.mesh, replayed.references, 100000 / c.times.size(), 31, &time);
            EXPECT_EQ(agreement.disagreements, 0u) << agreement.firstDisagreement;
            // Two methods that both miss also agree, so without enough hits the comparison above
            // would prove little.
            EXPECT_GT(agreement.hits, agreement.rays / 10) << "the rays must meet the mesh";
        }
    }
}

} // namespace triangleMeshTest
