/*
 * Runs the collector against the engine's root graph and reads the result back from the nodes
 * under the main group. A test builds boxes and instance objects in a host document, while the
 * fixture keeps a hand-made record for each instance. A pass then takes those records through
 * check, meshes, instances and sending, and the collector keeps its nodes and checksums between
 * passes. Several tests therefore depend on how many passes have run before they look.
 */
#include "export/InstanceCollector.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "PluginTagIds.h"
#include "export/ExportTestSupport.h"

namespace plugintest {

using namespace Zizuza;

// The collector on the real engine's root graph: instances of boxes, checked and generated as
// the object pass does.
class InstanceBaseTest : public MainGroupEngineTest
{
protected:
    InstanceCollector collector;
    std::vector<HierarchyData> instances;
    // Stays empty: it stands in the argument for the regular export's records, so no part of a
    // base finds its path there.
    std::vector<HierarchyData> none;
    // The base must already be in the scene, because the link is set from a lookup by name. The
    // record holds a copy of the instance's matrix from this moment, so moving the object
    // afterwards does not change the record.
    BaseObject* instanceOf(SceneBuilder& scene, const std::string& base, const std::string& name, const Vector64& at)
    {
        BaseContainer link;
        link.SetLink(INSTANCEOBJECT_LINK, scene.objectNamed(base));
        scene.object(Oinstance, name, link).at(at);
        BaseObject* op = scene.objectNamed(name);
        HierarchyData rec(1);
        rec.object = op;
        rec.matrix = op->GetMg();
        rec.group = 1;
        rec.setMotionBlurType(1);
        rec.path = String(name.c_str());
        instances.push_back(rec);
        return op;
    }
    // The order matters: the check finds the bases and marks the parts, the next two steps work
    // from those marks, and the last one wires the scatter nodes to the group.
    void pass(Int32 motionBlur = 0)
    {
        collector.findAndCheckBaseObjects(doc, instances, 0);
        collector.generateBaseMeshes(doc, MAIN_GROUP_INSTANCES, nullptr, instances, none, motionBlur, 1);
        collector.generateInstances(doc, main, MAIN_GROUP_INSTANCES, nullptr, instances, motionBlur);
        collector.finishAndSend(main, instances, motionBlur);
    }
};

TEST_F(InstanceBaseTest, ABaseThatChangesItsPlaceMarksItselfAndEveryLaterBase)
{
    SceneBuilder scene(doc);
    // With their phong tags: the mesh export gives an object without one a tag of its own.
    for (const char* base : {"A", "B", "C", "D", "E"})
        scene.box(base, Vector64(10, 10, 10)).tag(tagOf(Tphong));
    instanceOf(scene, "A", "iA", Vector64());
    instanceOf(scene, "B", "iB", Vector64());
    BaseObject* third = instanceOf(scene, "C", "iC", Vector64());
    instanceOf(scene, "D", "iD", Vector64());
    // A first check treats every base as new, so one full pass has to come before "unchanged" can
    // be tested.
    pass();
    // Five boxes exist but only A to D are shown by an instance, and E must not count as a base.
    ASSERT_EQ(collector.baseCount, 4);
    collector.findAndCheckBaseObjects(doc, instances, 0);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(collector.scatterNodes[size_t(b)].hierarchy[0].changed, 0) << "base " << b << " is unchanged";

    // The base order goes from A, B, C, D to A, B, E, D. D keeps place 3 and its own data, yet it
    // is expected to be marked as well because it follows the changed place 2.
    third->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, scene.objectNamed("E"));
    EXPECT_NE(collector.findAndCheckBaseObjects(doc, instances, 0), 0);
    const Int32 marked[] = {0, 0, 1, 1};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(collector.scatterNodes[size_t(b)].hierarchy[0].changed, marked[b]) << "base " << b;
}

TEST_F(InstanceBaseTest, AFlatBaseGetsNoInstancesAndOneLogLine)
{
    SceneBuilder scene(doc);
    scene.box("Flat", Vector64(10, 10, 10));
    BaseObject* flat = scene.objectNamed("Flat");
    Matrix64 squashed;
    // A zero axis leaves the matrix without an inverse, so nothing can be placed relative to this
    // base.
    squashed.v2 = Vector64();
    flat->SetMl(squashed);
    instanceOf(scene, "Flat", "i1", Vector64(100, 0, 0));
    instanceOf(scene, "Flat", "i2", Vector64(200, 0, 0));
    pass();
    // Two passes with two instances each would give up to four lines if the message were not
    // limited to one per base.
    pass();
    EXPECT_EQ(consoleCount("Instance base Flat has a flat matrix: its instances are left out"), 1);
    ApiNode* group = main->connectedNodeIx(MAIN_GROUP_INSTANCES);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->connectedNodeIx(0), nullptr) << "no instances, so nothing at its input";
}

TEST_F(InstanceBaseTest, MotionBlurGivesEveryInstanceItsStepSequence)
{
    SceneBuilder scene(doc);
    scene.box("Box", Vector64(10, 10, 10));
    for (int i = 0; i < 3; ++i)
        instanceOf(scene, "Box", "i" + std::to_string(i), Vector64(100.0 * i, 0, 0));
    doc->SetTime(BaseTime(10.0, 30.0));
    // Two samples a frame over frames 10 to 11: steps 10, 10.5 and 11.
    RVLLIVE->motionProcessor.samplesPerFrame = 2.0f;
    RVLLIVE->shutterTime = 1.0 / 60.0;
    RVLLIVE->shutterAlignment = 3;
    RVLLIVE->shutterOffset = 0.0;
    pass(1);
    // These are frame numbers, not seconds: the document stands at frame 10 of 30 per second.
    ASSERT_EQ(collector.frameStart, 10.0f);
    ASSERT_EQ(collector.frameEnd, 11.0f);
    ApiNode* baseScatter = main->connectedNodeIx(MAIN_GROUP_INSTANCES)->connectedNodeIx(0);
    EXPECT_EQ(baseScatter, nullptr) << "the first pass only made the instances' motion holders";

    // The holders made by the first pass now exist, so this pass can sample the motion and fill
    // the input.
    pass(1);
    baseScatter = main->connectedNodeIx(MAIN_GROUP_INSTANCES)->connectedNodeIx(0);
    ASSERT_NE(baseScatter, nullptr);
    ApiTimeSampling times;
    size_t perElement = 0;
    ApiArray<Zizuza::Matrix<float>> m;
    baseScatter->getAnim(A_TRANSFORMS, times, perElement, m);
    EXPECT_EQ(times.sampleCount, 3u);
    // Three instances with three steps each give nine matrices, stored instance by instance:
    // instance i begins at 3 * i.
    ASSERT_EQ(m.size, 9u);
    // Instance 1's matrices are at positions 3, 4 and 5.
    for (size_t i = 3; i < 6; ++i)
        EXPECT_NEAR(m.data[i].m[0].w, 1.0f, 1e-5f) << i;
}

// A base hidden from the camera or casting no shadow shows through an object layer of its own
// tag's values; the two bases hold opposite values, so a pin that took the other pin's source
// shows.
TEST_F(InstanceBaseTest, ABaseWithAVisibilityTagShowsThroughALayerOfItsOwnValues)
{
    SceneBuilder scene(doc);
    const struct
    {
        const char* name;
        Int32 camera, shadow;
    } bases[] = {{"Unseen", 0, 1}, {"Shadowless", 1, 0}};
    for (const auto& b : bases)
    {
        scene.box(b.name, Vector64(10, 10, 10)).tag(tagOf(Tphong));
        BaseTag* tag = scene.objectNamed(b.name)->MakeTag(ID_ZIZUZA_OBJECT_TAG);
        ASSERT_NE(tag, nullptr);
        tag->SetParameter(DescID(OBJECTTAG_CAMERA_VISIBLE), GeData(b.camera), DESCFLAGS_SET_0);
        tag->SetParameter(DescID(OBJECTTAG_SHADOW_VISIBLE), GeData(b.shadow), DESCFLAGS_SET_0);
        instanceOf(scene, b.name, std::string("i") + b.name, Vector64(100, 0, 0));
    }
    pass();
    // The layer maps below the instance group, by the name of the mesh each one shows.
    std::map<std::string, ApiNode*> layers;
    std::vector<ApiNode*> todo{main->connectedNodeIx(MAIN_GROUP_INSTANCES)};
    // A node can be reached through several pins, so it is expanded on its first visit only. Empty
    // pins push null, which is dropped when popped.
    std::set<ApiNode*> seen;
    while (!todo.empty())
    {
        ApiNode* node = todo.back();
        todo.pop_back();
        if (node == nullptr || !seen.insert(node).second)
            continue;
        if (node->type() == NT_OBJECTLAYER_MAP && node->connectedNode(P_GEOMETRY) != nullptr)
            layers[node->connectedNode(P_GEOMETRY)->name()] = node->connectedNodeIx(1);
        for (unsigned i = 0; i < node->pinCount(); ++i)
            todo.push_back(node->connectedNodeIx(i));
    }
    for (const auto& b : bases)
    {
        SCOPED_TRACE(b.name);
        // The count is checked first, since operator[] below would insert a null entry for a
        // missing name.
        ASSERT_EQ(layers.count(b.name), 1u);
        ApiNode* layer = layers[b.name];
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPinBool(P_CAMERA_VISIBILITY), b.camera != 0);
        EXPECT_EQ(layer->getPinBool(P_SHADOW_VISIBILITY), b.shadow != 0);
        // The test leaves this value of the tag alone, so the layer must show full visibility.
        EXPECT_EQ(layer->getPinFloat(P_GENERAL_VISIBILITY), 1.0f);
    }
}

} // namespace plugintest
