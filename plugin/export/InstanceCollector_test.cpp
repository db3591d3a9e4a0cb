#include "export/InstanceCollector.h"

#include <gtest/gtest.h>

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
    std::vector<HierarchyData> none;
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
        rec.motionBlurType = 1;
        rec.path = String(name.c_str());
        instances.push_back(rec);
        return op;
    }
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
    pass();
    ASSERT_EQ(collector.baseCount, 4);
    collector.findAndCheckBaseObjects(doc, instances, 0);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(collector.scatterNodes[size_t(b)].hierarchy[0].changed, 0) << "base " << b << " is unchanged";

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
    squashed.v2 = Vector64();
    flat->SetMl(squashed);
    instanceOf(scene, "Flat", "i1", Vector64(100, 0, 0));
    instanceOf(scene, "Flat", "i2", Vector64(200, 0, 0));
    pass();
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
    ASSERT_EQ(collector.frameStart, 10.0f);
    ASSERT_EQ(collector.frameEnd, 11.0f);
    ApiNode* baseScatter = main->connectedNodeIx(MAIN_GROUP_INSTANCES)->connectedNodeIx(0);
    EXPECT_EQ(baseScatter, nullptr) << "the first pass only made the instances' motion holders";

    pass(1);
    baseScatter = main->connectedNodeIx(MAIN_GROUP_INSTANCES)->connectedNodeIx(0);
    ASSERT_NE(baseScatter, nullptr);
    ApiTimeSampling times;
    size_t perElement = 0;
    ApiArray<Zizuza::Matrix<float>> m;
    baseScatter->getAnim(A_TRANSFORMS, times, perElement, m);
    EXPECT_EQ(times.sampleCount, 3u);
    ASSERT_EQ(m.size, 9u);
    // Instance 1's matrices are at positions 3, 4 and 5.
    for (size_t i = 3; i < 6; ++i)
        EXPECT_NEAR(m.data[i].m[0].w, 1.0f, 1e-5f) << i;
}

} // namespace plugintest
