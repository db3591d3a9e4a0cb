#include "export/meshcollector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/ExportTestSupport.h"

namespace plugintest {

namespace collectortest {

using exporttest::float3s;
using exporttest::ints;
using exporttest::texts;

// The record a walk gives the object (matrix, visibility, texture tags).
HierarchyData recordOf(BaseDocument* doc, BaseObject* op)
{
    GeDynamicArray<HierarchyData> list;
    realObjCollector(doc, &list, op, HierarchyData(1), -1);
    return list[0];
}

UVWTag* uvwTag(BaseObject* op, const std::vector<UVWStruct>& corners)
{
    UVWTag* tag = UVWTag::Alloc(Int32(corners.size()));
    std::copy(corners.begin(), corners.end(), tag->GetDataAddressW());
    op->InsertTag(tag);
    return tag;
}

void select(BaseObject* op, const std::string& name, const std::vector<Int32>& polygons)
{
    auto* tag = static_cast<SelectionTag*>(op->MakeTag(Tpolygonselection));
    tag->SetName(String(name));
    for (Int32 p : polygons)
        tag->GetBaseSelect()->Select(p);
}

// A quad (0, 1, 2, 3) and a triangle (1, 4, 2) bent away from the quad's plane.
SceneBuilder& quadAndTriangle(SceneBuilder& scene, const std::string& name)
{
    return scene.polygon(name, {{1, 2, 3}, {2, 2, 3}, {2, 3, 3}, {1, 3, 3}, {3, 2.5, 5}}, {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 2)});
}

} // namespace collectortest

using namespace collectortest;

// Corners go in reverse (quad d, c, b, a; triangle c, b, a) with normal indices reversed and UVW
// indices straight; points become (x, y, -z) times the scale; without a phong tag the normals
// are the faces'; without texture tags the object's UVW tag maps onto pin 0 with v as 1 - v;
// without materials the one name is "defaultMat" and pin 0 takes the default material.
TEST_F(ExportEngineTest, ASingleMeshReversesCornersAndFlipsZ)
{
    SceneBuilder scene(doc);
    quadAndTriangle(scene, "Bent");
    BaseObject* op = scene.objectNamed("Bent");
    uvwTag(op, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0.25, 0.75, 0}, {0.5, 0.5, 0}, {0.75, 0.25, 0}, {}}});
    HierarchyData rec = recordOf(doc, op);
    MeshCollector collector;
    Zizuza::ApiNode* mesh = collector.createSingleObjectMesh(&rec, 0.01f, false, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name(), "mesh");
    ASSERT_TRUE(collector.sendSingleMeshData());
    EXPECT_EQ(ints(mesh, A_VERTICES_PER_POLY), (std::vector<int> {4, 3}));
    EXPECT_EQ(ints(mesh, A_POLY_VERTEX_INDICES), (std::vector<int> {3, 2, 1, 0, 2, 4, 1}));
    EXPECT_EQ(ints(mesh, A_POLY_NORMAL_INDICES), (std::vector<int> {3, 2, 1, 0, 6, 5, 4}));
    EXPECT_EQ(ints(mesh, A_POLY_UVW_INDICES), (std::vector<int> {0, 1, 2, 3, 4, 5, 6}));
    const auto points = float3s(mesh, A_VERTICES);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_FLOAT_EQ(points[0].x, 0.01f);
    EXPECT_FLOAT_EQ(points[0].y, 0.02f);
    EXPECT_FLOAT_EQ(points[0].z, -0.03f);
    const auto normals = float3s(mesh, A_NORMALS);
    ASSERT_EQ(normals.size(), 7u);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(normals[size_t(c)].z, -1.0f, 1e-6) << "the quad faces +z, flipped: " << c;
        EXPECT_NEAR(normals[size_t(c)].x, 0.0f, 1e-6) << c;
    }
    for (int c = 5; c < 7; ++c)
        EXPECT_NEAR(normals[size_t(c)].x, normals[4].x, 1e-6) << "flat: every corner of the triangle alike";
    EXPECT_GT(std::fabs(normals[4].x), 0.1f);
    EXPECT_EQ(op->GetTag(Tphong), nullptr) << "flat normals need no tag from the host";
    const auto uv = float3s(mesh, A_UVWS);
    ASSERT_EQ(uv.size(), 7u);
    const float expected[7][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.75f, 0.75f}, {0.5f, 0.5f}, {0.25f, 0.25f}};
    for (int c = 0; c < 7; ++c)
    {
        EXPECT_FLOAT_EQ(uv[size_t(c)].x, expected[c][0]) << c;
        EXPECT_FLOAT_EQ(uv[size_t(c)].y, expected[c][1]) << c;
    }
    EXPECT_EQ(texts(mesh, A_MATERIAL_NAMES), (std::vector<std::string> {"defaultMat"}));
    EXPECT_EQ(texts(mesh, A_OBJECT_NAMES), (std::vector<std::string> {"obje0"}));
    EXPECT_EQ(exporttest::pinNodes(mesh), (std::vector<Zizuza::ApiNode*> {matManager->defaultMaterial}));
    EXPECT_EQ(collector.triangleCount(), 3);
}

// The phong tag decides the smoothing: without one every corner takes its face's normal (and the
// user's object gets no tag), with one the corners on the edge the faces share take the same
// normal within its angle.
TEST_F(ExportEngineTest, ThePhongTagDecidesWhetherSharedCornersAreSmooth)
{
    struct Case
    {
        const char* name;
        bool tagged;
        Float angle;
        bool smooth;
    };
    const Case cases[] = {{"no tag", false, 0.0, false}, {"tag of 89 degrees", true, 89.0, true}, {"tag of 10 degrees", true, 10.0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneBuilder scene(doc);
        quadAndTriangle(scene, c.name);
        BaseObject* op = scene.objectNamed(c.name);
        if (c.tagged)
            op->SetPhong(true, true, c.angle);
        HierarchyData rec = recordOf(doc, op);
        for (const bool collected : {false, true})
        {
            MeshCollector collector;
            Zizuza::ApiNode* mesh = nullptr;
            if (collected)
            {
                GeDynamicArray<HierarchyData> list;
                list.Push(rec);
                mesh = collector.createCollectedMesh(list, 1.0f, 1);
                collector.finishAndSendCollectedMesh();
            }
            else
            {
                mesh = collector.createSingleObjectMesh(&rec, 1.0f, false, 0);
                ASSERT_TRUE(collector.sendSingleMeshData());
            }
            ASSERT_NE(mesh, nullptr);
            const auto normals = float3s(mesh, A_NORMALS);
            ASSERT_EQ(normals.size(), 7u);
            // Point 1 is the quad's corner b (normal 1) and the triangle's corner a (normal 4).
            const float apart = std::fabs(normals[1].x - normals[4].x) + std::fabs(normals[1].y - normals[4].y) +
                                std::fabs(normals[1].z - normals[4].z);
            if (c.smooth)
                EXPECT_LT(apart, 1e-5f) << "collected " << collected;
            else
            {
                EXPECT_GT(apart, 0.1f) << "collected " << collected;
                EXPECT_NEAR(normals[1].z, -1.0f, 1e-6) << "the quad's own normal, flipped";
            }
            EXPECT_EQ(op->GetTag(Tphong) != nullptr, c.tagged);
            mesh->destroy();
        }
    }
}

// Pins follow the object's materials: a linked one connects its node, an unlinked one leaves
// its pin empty and out of the node list; in another graph than the root each pin gets a
// material linker, which a second send reuses.
TEST_F(ExportEngineTest, ASingleMeshConnectsItsMaterialPins)
{
    SceneBuilder scene(doc);
    scene.material("A").material("B").material("Unlinked");
    Zizuza::ApiNode* a = link(scene.materialNamed("A"));
    Zizuza::ApiNode* b = link(scene.materialNamed("B"));
    scene.box("Two", Vector64(1, 1, 1)).tag(texture("A")).tag(texture("B"));
    scene.box("Gap", Vector64(1, 1, 1)).tag(texture("A")).tag(texture("Unlinked")).tag(texture("B"));
    {
        HierarchyData rec = recordOf(doc, scene.objectNamed("Two"));
        MeshCollector collector;
        Zizuza::ApiNode* mesh = collector.createSingleObjectMesh(&rec, 1.0f, false, 0);
        ASSERT_TRUE(collector.sendSingleMeshData());
        EXPECT_EQ(texts(mesh, A_MATERIAL_NAMES), (std::vector<std::string> {"default", "mat0", "mat1"}));
        const std::vector<Zizuza::ApiNode*> expected = {matManager->defaultMaterial, a, b};
        EXPECT_EQ(exporttest::pinNodes(mesh), expected);
        EXPECT_EQ(std::vector<Zizuza::ApiNode*>(collector.materialNodes.begin(), collector.materialNodes.end()), expected);
    }
    {
        HierarchyData rec = recordOf(doc, scene.objectNamed("Gap"));
        MeshCollector collector;
        Zizuza::ApiNode* mesh = collector.createSingleObjectMesh(&rec, 1.0f, false, 0);
        ASSERT_TRUE(collector.sendSingleMeshData());
        EXPECT_EQ(exporttest::pinNodes(mesh), (std::vector<Zizuza::ApiNode*> {matManager->defaultMaterial, a, nullptr, b}));
        EXPECT_EQ(collector.materialNodes.GetCount(), 3);
    }
    {
        Zizuza::ApiNodeGraph* graph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
        ASSERT_NE(graph, nullptr);
        HierarchyData rec = recordOf(doc, scene.objectNamed("Two"));
        MeshCollector collector;
        collector.setNodeGraph(graph);
        Zizuza::ApiNode* mesh = collector.createSingleObjectMesh(&rec, 1.0f, false, 0);
        ASSERT_TRUE(collector.sendSingleMeshData());
        Zizuza::ApiNode* linker = mesh->connectedNodeIx(1);
        ASSERT_NE(linker, nullptr);
        EXPECT_EQ(linker->type(), NT_IN_MATERIAL);
        EXPECT_EQ(linker->graphOwner(), graph);
        EXPECT_EQ(linker->inputNode(P_INPUT), a);
        ASSERT_EQ(collector.createSingleObjectMesh(&rec, 1.0f, false, 0), mesh) << "the collector keeps its mesh";
        ASSERT_TRUE(collector.sendSingleMeshData());
        EXPECT_EQ(mesh->connectedNodeIx(1), linker) << "the linker is reused";
        Zizuza::ApiNodeArray linkers;
        graph->findNodes(NT_IN_MATERIAL, linkers, false);
        EXPECT_EQ(linkers.size(), 2u);
    }
}

// A collected mesh numbers pins by material manager link: a whole-object tag and a tag on a
// selection give their polygons the link positions + 1; once a material is deleted its pin
// takes the default material and the polygons of the other material keep their pin.
TEST_F(ExportEngineTest, ACollectedMeshNumbersPinsByLink)
{
    SceneBuilder scene(doc);
    scene.material("A").material("B");
    Zizuza::ApiNode* a = link(scene.materialNamed("A"));
    Zizuza::ApiNode* b = link(scene.materialNamed("B"));
    BaseContainer restricted;
    restricted.SetString(TEXTURETAG_RESTRICTION, String("S"));
    scene.box("Box", Vector64(2, 2, 2)).tag(texture("A"));
    TagSpec onS = texture("B");
    onS.data = restricted;
    scene.tag(onS);
    select(scene.objectNamed("Box"), "S", {1, 4});
    const auto collect = [&] {
        GeDynamicArray<HierarchyData> list;
        realObjCollector(doc, &list, scene.objectNamed("Box"), HierarchyData(1), -1);
        meshCollector->freeBuffer();
        meshCollector->setNodeGraph(nullptr);
        Zizuza::ApiNode* mesh = meshCollector->createCollectedMesh(list, 1.0f, 1);
        meshCollector->finishAndSendCollectedMesh();
        return mesh;
    };
    Zizuza::ApiNode* mesh = collect();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name(), "Static Mesh");
    EXPECT_EQ(ints(mesh, A_POLY_MATERIAL_INDICES), (std::vector<int> {1, 2, 1, 1, 2, 1}));
    EXPECT_EQ(texts(mesh, A_MATERIAL_NAMES), (std::vector<std::string> {"default", "mat0", "mat1"}));
    EXPECT_EQ(exporttest::pinNodes(mesh), (std::vector<Zizuza::ApiNode*> {matManager->defaultMaterial, a, b}));

    BaseMaterial* gone = scene.materialNamed("A");
    BaseList2D::Free(gone);
    mesh = collect();
    ASSERT_NE(mesh, nullptr);
    const std::vector<int> pins = ints(mesh, A_POLY_MATERIAL_INDICES);
    EXPECT_EQ(pins, (std::vector<int> {0, 2, 0, 0, 2, 0}));
    EXPECT_EQ(texts(mesh, A_MATERIAL_NAMES).size(), 3u);
    EXPECT_EQ(exporttest::pinNodes(mesh), (std::vector<Zizuza::ApiNode*> {matManager->defaultMaterial, matManager->defaultMaterial, b}));
}

// Objects that cannot be converted: a zero size, every point in one place, no polygon source.
// Names cover every list entry and object indices refer to list positions.
TEST_F(ExportEngineTest, UnusableObjectsAreSkippedOrRefused)
{
    SceneBuilder scene(doc);
    scene.polygon("Dot", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {CPolygon(0, 1, 2)});
    scene.polygon("Far", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {CPolygon(0, 1, 2)});
    scene.box("Box", Vector64(1, 1, 1));
    scene.polygon("Huge", {{0, 0, 0}, {1e38, 0, 0}, {0, 1, 0}}, {CPolygon(0, 1, 2)});
    const exporttest::ConsoleMark mark;
    HierarchyData dot = recordOf(doc, scene.objectNamed("Dot"));
    MeshCollector single;
    EXPECT_EQ(single.createSingleObjectMesh(&dot, 1.0f, false, 0), nullptr);
    EXPECT_EQ(mark.count("Dot ZERO SIZE !!!!!!!!"), 1);
    EXPECT_FALSE(single.sendSingleMeshData());
    HierarchyData huge = recordOf(doc, scene.objectNamed("Huge"));
    EXPECT_EQ(single.createSingleObjectMesh(&huge, 1.0f, false, 0), nullptr);
    EXPECT_EQ(mark.count("Huge floating point error. Export ignored!"), 1);

    GeDynamicArray<HierarchyData> only;
    only.Push(recordOf(doc, scene.objectNamed("Far")));
    MeshCollector collected;
    EXPECT_EQ(collected.createCollectedMesh(only, 1.0f, 1), nullptr);
    EXPECT_EQ(mark.count("no vertex"), 1);
    collected.finishAndSendCollectedMesh();

    GeDynamicArray<HierarchyData> list;
    list.Push(recordOf(doc, scene.objectNamed("Far")));
    list.Push(recordOf(doc, scene.objectNamed("Box")));
    Zizuza::ApiNode* mesh = collected.createCollectedMesh(list, 1.0f, 1);
    ASSERT_NE(mesh, nullptr);
    collected.finishAndSendCollectedMesh();
    EXPECT_EQ(texts(mesh, A_OBJECT_NAMES), (std::vector<std::string> {"obje0", "obje1"}));
    EXPECT_EQ(ints(mesh, A_POLY_OBJECT_INDICES), std::vector<int>(6, 1));
}

// Hostile geometry: corner indices -1, the point count and 2^31, and a point that is not a
// number. Those polygons are left out with one line per object and nothing unusable reaches
// the engine, in a single and in a collected mesh; the rest of the object is sent.
TEST_F(ExportEngineTest, PolygonsOnMissingOrNonFinitePointsAreLeftOut)
{
    SceneBuilder scene(doc);
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    scene.polygon("Torn", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {nan, 0, 0}, {10, 10, 0}},
                  {CPolygon(0, 1, 2), CPolygon(0, 1, -1), CPolygon(1, 4, 2), CPolygon(0, 1, 5), CPolygon(0, 1, std::numeric_limits<Int32>::min()),
                   CPolygon(0, 3, 2)});
    scene.box("Box", Vector64(1, 1, 1));
    const std::string line = "Torn: 4 of 6 polygons left out (3 with corners outside the 5 points, 1 on points that are not finite), 1 points not sent";
    const auto allFinite = [](const std::vector<Zizuza::Vec3<float>>& v) {
        return std::all_of(v.begin(), v.end(), [](const auto& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); });
    };
    const exporttest::ConsoleMark mark;
    HierarchyData torn = recordOf(doc, scene.objectNamed("Torn"));
    MeshCollector single;
    Zizuza::ApiNode* mesh = single.createSingleObjectMesh(&torn, 1.0f, false, 0);
    ASSERT_NE(mesh, nullptr) << "the finite points still have a size";
    ASSERT_TRUE(single.sendSingleMeshData());
    EXPECT_EQ(ints(mesh, A_VERTICES_PER_POLY), (std::vector<int> {3, 3}));
    EXPECT_EQ(ints(mesh, A_POLY_VERTEX_INDICES), (std::vector<int> {2, 1, 0, 2, 4, 1}));
    EXPECT_TRUE(allFinite(float3s(mesh, A_VERTICES)));
    EXPECT_TRUE(allFinite(float3s(mesh, A_NORMALS)));
    EXPECT_EQ(single.triangleCount(), 2);
    EXPECT_EQ(mark.count(line), 1);

    GeDynamicArray<HierarchyData> list;
    list.Push(torn);
    list.Push(recordOf(doc, scene.objectNamed("Box")));
    MeshCollector collected;
    Zizuza::ApiNode* both = collected.createCollectedMesh(list, 1.0f, 1);
    ASSERT_NE(both, nullptr);
    collected.finishAndSendCollectedMesh();
    const std::vector<int> objects = ints(both, A_POLY_OBJECT_INDICES);
    ASSERT_GE(objects.size(), 3u);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), 0), 2) << "the torn object's two good polygons";
    EXPECT_EQ(std::count(objects.begin(), objects.end(), 1), std::ptrdiff_t(objects.size()) - 2) << "the whole box";
    const auto points = float3s(both, A_VERTICES);
    EXPECT_TRUE(allFinite(points));
    for (int index : ints(both, A_POLY_VERTEX_INDICES))
        EXPECT_TRUE(index >= 0 && size_t(index) < points.size()) << index;
    EXPECT_EQ(mark.count(line), 2) << "one line per object and mesh built";
    EXPECT_FALSE(mark.any("Box: ")) << "a sound object gives no line";
}

// A deforming object in a movable group with vertex motion: its points at the kept sample
// times, vertex-major, with the times compacted to those where the points move (A, B, B
// keeps the first two).
TEST_F(ExportEngineTest, VertexMotionSendsTheMovingSamples)
{
    SceneBuilder scene(doc);
    BaseContainer motion;
    motion.SetInt32(1281, 1);
    motion.SetInt32(1285, 2);
    scene.polygon("Wave", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {CPolygon(0, 1, 2)}).tag(tagOf(ID_ZIZUZA_OBJECT_TAG, motion));
    HostAnimatePoints(static_cast<PointObject*>(scene.objectNamed("Wave")), [](const Vector64& rest, Float seconds) {
        const Float frame = seconds * 24.0;
        return rest + Vector64(0, std::clamp(frame, 9.0, 9.5) - 9.0, 0);
    });
    RVLLIVE->shutterTime = 1.0 / 48;
    MotionProcessor& mp = RVLLIVE->motionProcessor;
    mp.free();
    ASSERT_EQ(mp.init(doc), 1);
    ASSERT_EQ(mp.calculate(10.0, 0.5, 0.0, 1, 1.0), 1);
    HierarchyData rec = recordOf(doc, scene.objectNamed("Wave"));
    calcIP(rec.object, rec.path);
    MotionSampling sampling;
    sampling.times = {9.0f / 24, 9.5f / 24, 10.0f / 24};
    MeshCollector collector;
    collector.setAnimParams(&sampling, 10.0, 24.0);
    Zizuza::ApiNode* mesh = collector.createSingleObjectMesh(&rec, 2.0f, false, 1);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(collector.sendSingleMeshData());
    EXPECT_TRUE(mesh->getBool(A_CONSTANT_TOPOLOGY));
    Zizuza::ApiTimeSampling times;
    size_t perElement = 0;
    Zizuza::ApiArray<Zizuza::Vec3<float>> values;
    mesh->getAnim(A_VERTICES, times, perElement, values);
    ASSERT_EQ(times.sampleCount, 2u);
    EXPECT_FLOAT_EQ(times.sampleTimes[0], 9.0f / 24);
    EXPECT_FLOAT_EQ(times.sampleTimes[1], 9.5f / 24);
    EXPECT_EQ(perElement, 2u);
    ASSERT_EQ(values.size, 6u);
    // Vertex 2 (1, 1, 0) at 9 and at 9.5 (half a unit up), times 2.
    EXPECT_FLOAT_EQ(values.data[4].y, 2.0f);
    EXPECT_FLOAT_EQ(values.data[5].y, 3.0f);
    EXPECT_EQ(sampling.times.size(), 3u) << "the caller's sampling is its own";
    mp.free();
}

// The texture tags' numbers: tiles and offset, a selection over a whole-object tag, a missing
// selection, a segment past the last polygon, and collected indices of an unlinked material.
TEST_F(PluginTest, TextureTagsGivePolygonsPinsAndUvws)
{
    SceneBuilder scene(session->newDocument());
    scene.material("A").material("B");
    scene.polygon("Strip", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                  {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2), CPolygon(0, 1, 2)});
    auto* strip = static_cast<PolygonObject*>(scene.objectNamed("Strip"));
    const UVWStruct corner {{0.5, 0.625, 0}, {0.5, 0.625, 0}, {0.5, 0.625, 0}, {0.5, 0.625, 0}};
    uvwTag(strip, {corner, corner, corner});
    HierarchyData rec(1);
    rec.object = strip;

    auto* tag = TextureTag::Alloc();
    BaseContainer* bc = tag->GetDataInstance();
    bc->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
    bc->SetFloat(TEXTURETAG_OFFSETX, 0.25);
    bc->SetFloat(TEXTURETAG_OFFSETY, 0.5);
    bc->SetFloat(TEXTURETAG_TILESX, 2.0);
    bc->SetFloat(TEXTURETAG_TILESY, 4.0);
    strip->InsertTag(tag);
    std::vector<mFace> faces(3);
    EXPECT_EQ(applyTextureTag(&rec, strip, faces.data(), tag, 5), 1);
    MeshArrays arrays;
    ASSERT_TRUE(arrays.allocate(3, 6, 11));
    std::vector<Vector32> phong(12);
    arrays.appendObject(strip, 0, nullptr, 1.0f, phong.data(), faces.data(), 0.0f);
    EXPECT_FLOAT_EQ(arrays.uvws[0].x, 0.5f);
    EXPECT_FLOAT_EQ(arrays.uvws[0].y, 0.5f) << "1 - (0.625 - 0.5) x 4";
    EXPECT_EQ(arrays.polyMaterialIndices[2], 5);

    struct Case
    {
        const char* what;
        std::vector<Int32> selected;  // null: no selection tag of that name
        bool tagExists;
        Int32 result;
        std::vector<Int32> pins;
    };
    const Case cases[] = {
        {"one polygon", {1}, true, 1, {1, 2, 1}},
        {"past the last polygon", {2, 3, 4}, true, 1, {1, 1, 2}},
        {"empty selection", {}, true, 0, {1, 1, 1}},
        {"no such selection", {}, false, 0, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        while (strip->GetTag(Tpolygonselection) != nullptr)
            strip->KillTag(Tpolygonselection);
        if (c.tagExists)
            select(strip, "S", c.selected);
        std::vector<mFace> f(3);
        auto* whole = TextureTag::Alloc();
        auto* onS = TextureTag::Alloc();
        onS->GetDataInstance()->SetString(TEXTURETAG_RESTRICTION, String("S"));
        EXPECT_EQ(applyTextureTag(&rec, strip, f.data(), whole, 1), 1) << c.what;
        EXPECT_EQ(applyTextureTag(&rec, strip, f.data(), onS, 2), c.result) << c.what;
        EXPECT_EQ((std::vector<Int32> {f[0].materialIndex, f[1].materialIndex, f[2].materialIndex}), c.pins) << c.what;
        BaseList2D::Free(whole);
        BaseList2D::Free(onS);
    }

    // Collected indices are link positions + 1; a material without link is pin 0.
    MatManager manager;
    manager.setDocs(scene.document(), scene.document());
    manager.addLink(MatLink(scene.materialNamed("B"), nullptr, NT_MAT_DIFFUSE));
    MatManager* saved = matManager;
    matManager = &manager;
    strip->KillTag(Ttexture);
    scene.tag(texture("A")).tag(texture("B"));
    rec.noTagMaterial = 0;
    rec.textureTag = static_cast<TextureTag*>(strip->GetTag(Ttexture, 0));
    MeshCollector collector;
    std::vector<mFace> f(3);
    EXPECT_TRUE(collector.setupPolySubMaterials(&rec, nullptr, f.data(), true));
    EXPECT_EQ(f[0].materialIndex, 0) << "A has no link";
    rec.textureTag = static_cast<TextureTag*>(strip->GetTag(Ttexture, 1));
    collector.setupPolySubMaterials(&rec, nullptr, f.data(), true);
    EXPECT_EQ(f[0].materialIndex, 1);
    matManager = saved;
}

// Checksums of records without object, without polygon source and of one point; the clone
// pixel of clone 1234 among 2500 and of a record that is no clone.
TEST_F(PluginTest, ChecksumsAndClonePixels)
{
    SceneBuilder scene(session->newDocument());
    scene.null("Null").polygon("Point", {{4, 5, 6}}, {});
    MeshCollector collector;
    HierarchyData rec(1);
    EXPECT_EQ(collector.calcCheckSum(&rec), Vector64(-3, -3, -3));
    rec.object = scene.objectNamed("Null");
    EXPECT_EQ(collector.calcCheckSum(&rec), Vector64(-2, -2, -2));
    rec.object = scene.objectNamed("Point");
    EXPECT_EQ(collector.calcCheckSum(&rec), Vector64(0, 0, 0));

    const Zizuza::Vec3<float> pixel = clonePixel(2500, 1234);
    EXPECT_FLOAT_EQ(pixel.x, 0.2345f);
    EXPECT_FLOAT_EQ(pixel.y, 0.5f);
    const Zizuza::Vec3<float> none = clonePixel(2500, -1);
    EXPECT_FLOAT_EQ(none.x, -0.0005f);
    EXPECT_FLOAT_EQ(none.y, 0.5f / 3);
}

} // namespace plugintest
