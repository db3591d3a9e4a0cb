/*
 * Exports small host scenes through the hair manager and reads strand counts, vertices, UVs,
 * thickness and pins back from the engine meshes. The helpers make a changed record for an object,
 * look through the status lines and build splines with several segments. Scenes are edited first
 * and recorded second, because a record copies the object's matrix when it is made. The motion
 * test also depends on state outside the manager: the live motion processor carries vertices from
 * one export to the next, so that test empties it before and after.
 */
#include "export/hairmanager.h"

#include <gtest/gtest.h>

#include "export/ExportTestSupport.h"

namespace plugintest {

namespace hairtest {

using exporttest::float2s;
using exporttest::floats;
using exporttest::ints;

// The record is marked as changed, so an export builds a new mesh for it; a test that wants the
// mesh at the pin kept has to clear the flag itself. The matrix is a copy, so moving the object
// afterwards does not reach the record.
HierarchyData hairRecord(BaseDocument* doc, BaseObject* op, const std::string& path)
{
    HierarchyData rec(1);
    rec.object = op;
    rec.matrix = op->GetMg();
    setHDATAVisibility(doc, op, rec);
    rec.path = String(path);
    rec.changed = 1;
    return rec;
}

bool statusSays(const std::string& part)
{
    for (const std::string& line : HostState::get().statusLines())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// A spline of the segments' point counts, points one unit apart along x, rows one apart in y.
SplineObject* segmentedSpline(SceneBuilder& scene, const std::string& name, const std::vector<Segment>& segments)
{
    Int32 total = 0;
    for (const Segment& s : segments)
        total += s.cnt;
    std::vector<Vector64> points;
    for (size_t j = 0; j < segments.size(); ++j)
        for (Int32 i = 0; i < segments[j].cnt; ++i)
            points.emplace_back(i, Float(j), 0);
    scene.spline(name, points);
    auto* spline = static_cast<SplineObject*>(scene.objectNamed(name));
    // The builder call only supplied the points, so the segments are added here. Their counts must
    // sum to total: {1, 3, 2} splits six points into rows starting at points 0, 1 and 4.
    spline->ResizeObject(total, Int32(segments.size()));
    std::copy(segments.begin(), segments.end(), spline->GetSegmentW());
    return spline;
}

} // namespace hairtest

using namespace hairtest;

// Guides become strands in engine space with the thickness falling from the scale at the root
// to 0 at the tip; a guide whose points coincide is left out. Closed line segments send no
// closing point; line strands take UVs 0.01 apart in segment order, the object tag's root and
// tip thickness, and a strand of one point the root's.
TEST_F(ExportEngineTest, HairObjectsAndLinesBecomeStrands)
{
    SceneBuilder scene(doc);
    BaseContainer asHair;
    asHair.SetInt32(1303, 1);
    asHair.SetFloat(1305, 4.0);
    asHair.SetFloat(1306, 2.0);
    scene.hair("Hair", 1000, 4, 10.0).hair("Full", 1000, 4, 10.0);
    HairGuides* guides = static_cast<HairObject*>(scene.objectNamed("Hair"))->GetDynamicGuides();
    // Four segments give each guide five points, so guide 7 owns points 35 to 39. Putting all five
    // in one place gives it no length, and it must drop out: 999 strands and 4995 vertices remain.
    // "Full" is the same hair left untouched and must keep 1000 and 5000.
    for (Int32 k = 0; k < 5; ++k)
        guides->GetPoints()[7 * 5 + k] = Vector64(7, 0, 0);
    scene.spline("Loop", std::vector<Vector64>(10, Vector64()), true).tag(tagOf(ID_ZIZUZA_OBJECT_TAG, asHair));
    auto* loop = static_cast<SplineObject*>(scene.objectNamed("Loop"));
    // Ten steps of 0.6 radians end at 5.4, short of a full turn, so no point repeats the first and
    // a closing point would show up as an eleventh. The z of 1 makes both the scale of 0.5 and the
    // flipped axis visible as -0.5.
    for (Int32 i = 0; i < 10; ++i)
        loop->GetPointW()[i] = Vector64(std::cos(i * 0.6), std::sin(i * 0.6), 1.0);
    segmentedSpline(scene, "Rows", {{1, false}, {3, false}, {2, false}});
    scene.tag(tagOf(ID_ZIZUZA_OBJECT_TAG, asHair));
    scene.objectNamed("Rows")->SetRelPos(Vector64(0, 0, 100));
    // Runs after the last edit and before the records are made, so that what the export reads from
    // the objects belongs to the final points and positions.
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);

    GeDynamicArray<HierarchyData> records;
    records.Push(hairRecord(doc, scene.objectNamed("Hair"), "0."));
    records.Push(hairRecord(doc, loop, "1."));
    records.Push(hairRecord(doc, scene.objectNamed("Rows"), "2."));
    records.Push(hairRecord(doc, scene.objectNamed("Full"), "3."));
    HairManager manager;
    Zizuza::ApiNode* group = manager.generateHairs(doc, nullptr, 11, 0.5, 0, 0, records, false);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type(), NT_GEO_GROUP);
    EXPECT_EQ(group->getInt(A_PIN_COUNT), 4);

    Zizuza::ApiNode* hair = group->connectedNodeIx(0);
    ASSERT_NE(hair, nullptr);
    EXPECT_STREQ(hair->name(), "Hair");
    EXPECT_EQ(ints(hair, A_VERTICES_PER_HAIR), std::vector<int>(999, 5));
    const std::vector<float> thickness = floats(hair, A_HAIR_THICKNESS);
    ASSERT_EQ(thickness.size(), 4995u);
    // Five points fall in equal steps from 0.5 to 0, so point k has 0.5 x (1 - k / 4).
    EXPECT_EQ((std::vector<float>(thickness.begin(), thickness.begin() + 5)), (std::vector<float> {0.5f, 0.375f, 0.25f, 0.125f, 0.0f}));
    EXPECT_EQ(exporttest::float3s(hair, A_HAIR_VERTICES).size(), 4995u);
    EXPECT_FALSE(hair->getBool(A_CONSTANT_TOPOLOGY)) << "no motion blur";
    EXPECT_TRUE(statusSays("Hair count:999 / 1000 vtx:4995"));
    const auto uvs = float2s(hair, A_HAIR_UVS);
    ASSERT_EQ(uvs.size(), 999u);
    // Strand 8 comes from guide 9 because guide 7 is missing, and 0.009 is 9 / 1000. The u
    // therefore follows the guide's number and not the strand's, so leaving a guide out does not
    // shift the UVs of those behind it.
    EXPECT_FLOAT_EQ(uvs[8].x, 0.009f) << "the guide after the left-out one";
    EXPECT_FLOAT_EQ(uvs[8].y, -0.5f);
    EXPECT_EQ(exporttest::pinNodes(hair), (std::vector<Zizuza::ApiNode*> {matManager->defaultMaterial}));

    Zizuza::ApiNode* closed = group->connectedNodeIx(1);
    ASSERT_NE(closed, nullptr);
    const auto points = exporttest::float3s(closed, A_HAIR_VERTICES);
    ASSERT_EQ(points.size(), 10u);
    EXPECT_FLOAT_EQ(points[0].x, 0.5f);
    EXPECT_FLOAT_EQ(points[0].z, -0.5f);
    EXPECT_EQ(ints(closed, A_VERTICES_PER_HAIR), (std::vector<int> {10}));

    Zizuza::ApiNode* rows = group->connectedNodeIx(2);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(ints(rows, A_VERTICES_PER_HAIR), (std::vector<int> {1, 3, 2}));
    const auto rowUvs = float2s(rows, A_HAIR_UVS);
    ASSERT_EQ(rowUvs.size(), 3u);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_FLOAT_EQ(rowUvs[size_t(j)].x, 0.01f * j);
        EXPECT_FLOAT_EQ(rowUvs[size_t(j)].y, 0.5f);
    }
    // The fall from root to tip restarts with each strand: one point gives 2, three points give 2,
    // 1.5, 1 and two points give 2, 1.
    EXPECT_EQ(floats(rows, A_HAIR_THICKNESS), (std::vector<float> {2.0f, 2.0f, 1.5f, 1.0f, 2.0f, 1.0f}))
        << "root 4 x 0.5 to tip 2 x 0.5; one point: the root";
    EXPECT_FLOAT_EQ(exporttest::float3s(rows, A_HAIR_VERTICES)[0].z, -50.0f) << "lines go through the object's matrix";

    Zizuza::ApiNode* full = group->connectedNodeIx(3);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(ints(full, A_VERTICES_PER_HAIR), std::vector<int>(1000, 5));
    EXPECT_EQ(exporttest::float3s(full, A_HAIR_VERTICES).size(), 5000u);
    EXPECT_EQ(floats(full, A_HAIR_THICKNESS).size(), 5000u);
}

// A later export with fewer records destroys the surplus meshes and lowers the pin count; an
// unchanged record keeps its mesh, a changed one gets a new one in its place.
TEST_F(ExportEngineTest, HairGroupsFollowTheirRecords)
{
    SceneBuilder scene(doc);
    scene.hair("First", 2, 2, 1.0).hair("Second", 2, 2, 1.0).hair("Third", 2, 2, 1.0);
    Zizuza::ApiNode* main = Zizuza::ApiNode::create(NT_GEO_GROUP, *root, true);
    // Twelve pins make index 11, the one handed to the export, exist on the scene group.
    main->set(A_PIN_COUNT, 12, true);
    GeDynamicArray<HierarchyData> records;
    for (const char* name : {"First", "Second", "Third"})
        records.Push(hairRecord(doc, scene.objectNamed(name), std::string(name) + "."));
    Zizuza::ApiNode* group = hairMngr->generateHairs(doc, main, 11, 1.0, 0, 0, records, false);
    ASSERT_NE(group, nullptr);
    // The first export found nothing at pin 11 and made a new group. Connecting it here is what
    // lets the second export find and update it.
    main->connectToIx(11, group, true, false);
    // Drops the manager's nodes while the engine meshes stay, so the second export has to work
    // from the group's pins.
    hairMngr->reset();
    // These values are still used after the second export has destroyed two of the meshes, to ask
    // whether the nodes are valid.
    const KeptNode first = group->connectedNodeIx(0);
    const KeptNode second = group->connectedNodeIx(1);
    const KeptNode third = group->connectedNodeIx(2);

    // Removes "Third". "First" becomes unchanged, while "Second" still carries the changed flag
    // from hairRecord, so one call covers a surplus, a kept and a replaced mesh.
    records.Remove(2);
    records[0].changed = 0;
    EXPECT_EQ(hairMngr->generateHairs(doc, main, 11, 1.0, 0, 0, records, false), group);
    EXPECT_EQ(group->getInt(A_PIN_COUNT), 2);
    EXPECT_EQ(KeptNode(group->connectedNodeIx(0)), first) << "unchanged";
    EXPECT_NE(KeptNode(group->connectedNodeIx(1)), second);
    EXPECT_FALSE(itemIsValid(nullptr, second));
    EXPECT_FALSE(itemIsValid(nullptr, third));
    EXPECT_TRUE(itemIsValid(nullptr, group->connectedNodeIx(1)));
}

// Vertex motion of hair comes from the vertices earlier exports saved. Each record keeps the
// samples where its own strands move: one that moved between frames 9 and 10 sends 9 and 10,
// one that moved between 8 and 9 sends 8 and 9, although both export with one sampling.
TEST_F(ExportEngineTest, HairVertexMotionKeepsEachRecordsOwnSamples)
{
    SceneBuilder scene(doc);
    BaseContainer vertexBlur;
    vertexBlur.SetInt32(1285, 2);
    scene.hair("Late", 1, 1, 1.0).tag(tagOf(ID_ZIZUZA_OBJECT_TAG, vertexBlur));
    scene.hair("Early", 1, 1, 1.0).tag(tagOf(ID_ZIZUZA_OBJECT_TAG, vertexBlur));
    scene.hair("Still", 1, 1, 1.0);
    // A guide of one segment has two points, so index 1 is its tip.
    const auto tip = [&](const std::string& name) { return &static_cast<HairObject*>(scene.objectNamed(name))->GetDynamicGuides()->GetPoints()[1]; };
    GeDynamicArray<HierarchyData> records;
    records.Push(hairRecord(doc, scene.objectNamed("Late"), "0."));
    records.Push(hairRecord(doc, scene.objectNamed("Early"), "1."));
    records.Push(hairRecord(doc, scene.objectNamed("Still"), "2."));
    // Makes sure the tag's setting reached the record; without it the hair would export as static
    // and the sample checks below would fail for another reason.
    ASSERT_EQ(records[0].motionBlurType(), 2);
    // The shutter spans two frames at 24 frames per second, so at frame 10 the frames 8, 9 and 10
    // are candidates. Vertices saved by earlier tests are dropped first, or they could pass for
    // samples of these records.
    RVLLIVE->shutterTime = 2.0 / 24;
    RVLLIVE->motionProcessor.free();
    Zizuza::ApiNode* group = nullptr;
    for (Int32 frame : {8, 9, 10})
    {
        // "Early" has its new shape from frame 9 on and stands still from 9 to 10; "Late" stands
        // still from 8 to 9 and moves before frame 10.
        if (frame == 9)
            *tip("Early") += Vector64(0, 1, 0);
        if (frame == 10)
            *tip("Late") += Vector64(0, 1, 0);
        doc->SetTime(BaseTime(frame, 24));
        // Each pass gets a new group, as no scene group is given, so the earlier shapes must come
        // from the motion processor. The last group is the one checked.
        group = hairMngr->generateHairs(doc, nullptr, 11, 1.0, 0, 0, records, true);
    }
    ASSERT_NE(group, nullptr);
    // Sample times are in seconds; multiplying by 24 and rounding turns them into frame numbers
    // without float error. A mesh without animated vertices gives an empty list.
    const auto framesOf = [](Zizuza::ApiNode* mesh) {
        Zizuza::ApiTimeSampling times;
        size_t perElement = 0;
        Zizuza::ApiArray<Zizuza::Vec3<float>> values;
        mesh->getAnim(A_HAIR_VERTICES, times, perElement, values);
        std::vector<float> frames;
        for (size_t i = 0; i < times.sampleCount; ++i)
            frames.push_back(std::round(times.sampleTimes[i] * 24.0f));
        return frames;
    };
    EXPECT_EQ(framesOf(group->connectedNodeIx(0)), (std::vector<float> {9, 10}));
    EXPECT_EQ(framesOf(group->connectedNodeIx(1)), (std::vector<float> {8, 9}));
    EXPECT_TRUE(group->connectedNodeIx(0)->getBool(A_CONSTANT_TOPOLOGY));
    EXPECT_EQ(framesOf(group->connectedNodeIx(2)), std::vector<float>()) << "no vertex blur asked: static";
    EXPECT_EQ(exporttest::float3s(group->connectedNodeIx(2), A_HAIR_VERTICES).size(), 2u);
    RVLLIVE->motionProcessor.free();
}

// Strand counts that disagree with their arrays are not handed to the engine.
TEST_F(ExportEngineTest, HairCountsAreCheckedBeforeTheyAreSent)
{
    // The node is filled by hand to create a contradiction: room and count are two vertices, while
    // the one strand claims five. The allocated counts must be set before allocBuffer, which sizes
    // the arrays from them.
    HairNode node;
    node.allocatedHairCount = 1;
    node.allocatedVertexCount = 2;
    ASSERT_TRUE(node.allocBuffer());
    node.hairCount = 1;
    node.vertexCount = 2;
    node.verticesPerHair[0] = 5;
    node.name = String("Broken");
    node.mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *root, true);
    const exporttest::ConsoleMark mark;
    node.transferData(MotionSampling());
    EXPECT_TRUE(mark.any("Hair of Broken not sent"));
    EXPECT_EQ(exporttest::float3s(node.mesh, A_HAIR_VERTICES).size(), 0u);
    EXPECT_EQ(ints(node.mesh, A_VERTICES_PER_HAIR).size(), 0u);
}

TEST(HairSampling, WholeFramesOfTheShutterOrNone)
{
    // Without blur the count of 2 does not come from the times, which are empty, so count() and
    // times.size() must not be swapped for each other. The period is 1 / 25 = 0.04.
    const MotionSampling off = hairSampling(25.0, false, 3, 4);
    EXPECT_TRUE(off.times.empty());
    EXPECT_EQ(off.count(), 2u);
    EXPECT_FLOAT_EQ(off.period, 0.04f);
    const MotionSampling on = hairSampling(25.0, true, 3, 5);
    EXPECT_EQ(on.times, (std::vector<Float32> {Float32(3 / 25.0), Float32(4 / 25.0), Float32(5 / 25.0)}));
    // Frames 0 to 1000 would be 1001 samples; the limit cuts them to 300.
    EXPECT_EQ(hairSampling(25.0, true, 0, 1000).times.size(), 300u);
}

} // namespace plugintest
