/*
 * Runs the camera motion blur in a started plug-in and checks what reaches the engine's position
 * pin. SetUp builds a moving, rigged camera, starts a render and waits until the export is idle,
 * because the camera node read by the tests exists only with the render target. The tests then
 * call the blur methods directly, and animatedTimes reads the resulting animation back from the
 * node.
 */
#include <gtest/gtest.h>

#include "core/CoreMessages.h"
#include "export/updatemanager.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace cameramotiontest {

using namespace plugintest;

// A camera inside the null "Rig", driven by two tags of type 5676 that both link "Aim", with
// the unrelated object "Other" beside them; 25 frames per second at frame 10.
class CameraBlurTest : public PluginEngineTest
{
protected:
    BaseDocument* doc = nullptr;
    BaseObject* camera = nullptr;
    Zizuza::ApiNode* cameraNode = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        SceneBuilder b(session->newDocument());
        b.box("Aim", Vector64(10)).at(Vector64(0, 0, 100)).box("Other", Vector64(10)).null("Rig").begin().camera("Cam");
        b.animate({{0.0, Vector64(0, 0, -500)}, {20.0, Vector64(200, 0, -500)}});
        BaseContainer link;
        link.SetLink(1001, b.objectNamed("Aim"));
        // Both tags carry the same link, so a walk that didn't check for duplicates would list
        // "Aim" twice.
        b.tag(tagOf(5676, link)).tag(tagOf(5676, link)).end().sceneCamera("Cam");
        doc = b.document();
        doc->SetFps(25);
        doc->SetMaxTime(BaseTime(20.0, 25.0));
        doc->SetTime(BaseTime(10.0, 25.0));
        // Evaluates the scene at frame 10, so the camera stands where its animation puts it before
        // the export reads it.
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        camera = b.objectNamed("Cam");
        session->postCore(MSG_ZIZUZA_START_RENDER, 1, 0);
        session->runPending();
        ASSERT_TRUE(waitFor([] { return RVLLIVE->getStatus() != RENDERSTATUS_EXPORTING && !RVLLIVE->exportBusy.load() && sendThread->isFree(); }));
        ASSERT_NE(RVLLIVE->renderTarget, nullptr);
        cameraNode = RVLLIVE->renderTarget->inputNode(P_CAMERA);
        ASSERT_NE(cameraNode, nullptr);
        // 0.04 seconds is exactly one frame at 25 frames per second.
        RVLLIVE->shutterTime = 0.04;
        RVLLIVE->shutterOffset = 0.0;
    }

    // The times of the position's animation, in seconds.
    std::vector<float> animatedTimes()
    {
        std::vector<float> out;
        Zizuza::ApiNode* value = cameraNode->connectedNode(P_POSITION);
        // With no node connected the list stays empty, so a test fails on its size check instead
        // of dereferencing null.
        if (value == nullptr)
            return out;
        Zizuza::ApiTimeSampling times;
        Zizuza::ApiArray<Zizuza::Vec3<float>> values;
        value->getAnim(A_VALUE, times, values);
        for (size_t i = 0; i < times.sampleCount; ++i)
            out.push_back(times.sampleTimes[i]);
        return out;
    }
};

TEST_F(CameraBlurTest, TheCameraIsSampledOverTheShutterAndKeepsItsName)
{
    // Frame n lies at n / 25 seconds, so frame 10 is 0.4 and its neighbours are 0.36 and 0.44.
    const std::pair<Int32, std::vector<float>> cases[] = {
        {1, {0.36f, 0.4f}},          // before: frames 9 and 10
        {2, {0.36f, 0.4f, 0.44f}},   // symmetric: [9.5, 10.5] covers 9, 10 and 11
        {3, {0.4f, 0.44f}},          // after
    };
    for (const auto& [alignment, expected] : cases)
    {
        ASSERT_EQ(RVLLIVE->liveMotionBlur.generateCameraMoBlur(camera, nullptr, cameraNode, 0.0, 0.04f, alignment), 1) << alignment;
        const std::vector<float> times = animatedTimes();
        ASSERT_EQ(times.size(), expected.size()) << alignment;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], expected[i], 1e-5f) << alignment << " sample " << i;
        EXPECT_EQ(camera->GetName(), String("Cam"));
    }
    // The proxy moved the camera as the user's document does: the samples differ along x.
    Zizuza::ApiTimeSampling times;
    Zizuza::ApiArray<Zizuza::Vec3<float>> values;
    cameraNode->connectedNode(P_POSITION)->getAnim(A_VALUE, times, values);
    // The last case of the loop was alignment 3, so the pin now holds the two samples at 0.4 and
    // 0.44.
    ASSERT_EQ(values.size, 2u);
    EXPECT_LT(values.data[0].x, values.data[1].x);
    EXPECT_EQ(consoleCount("***ERROR cam clone is NULL!!!!"), 0);
}

TEST_F(CameraBlurTest, TheCloneListTakesWholeHierarchiesOnceEach)
{
    GeDynamicArray<BaseObject*> list;
    AutoAlloc<AliasTrans> trans;
    ASSERT_TRUE(trans->Init(doc));
    RVLLIVE->liveMotionBlur.addToCloneList(list, camera, *trans);
    std::vector<std::string> names;
    for (Int i = 0; i < list.GetCount(); ++i)
        names.push_back(list[i]->GetName().GetStdString());
    // The camera is represented by its top-level parent "Rig", the linked "Aim" comes before it,
    // and "Other" is left out because nothing refers to it.
    EXPECT_EQ(names, (std::vector<std::string> {"Aim", "Rig"}));
    // A null object adds nothing and leaves the list as it was.
    RVLLIVE->liveMotionBlur.addToCloneList(list, nullptr, *trans);
    EXPECT_EQ(list.GetCount(), 2);

    // Two objects whose tags link each other: the walk ends.
    BaseObject* aim = list[0];
    BaseTag* back = BaseTag::Alloc(5676);
    back->GetDataInstance()->SetLink(1001, camera);
    // The object owns the tag from here on, so the test doesn't free it.
    aim->InsertTag(back);
    GeDynamicArray<BaseObject*> again;
    RVLLIVE->liveMotionBlur.addToCloneList(again, camera, *trans);
    EXPECT_EQ(again.GetCount(), 2);
}

TEST_F(CameraBlurTest, SamplesBeyondTheLimitAreCutWithOneLine)
{
    // 30 seconds at 25 frames per second span 750 frames, well past the 500 named in the console
    // line.
    RVLLIVE->shutterTime = 30.0;
    ASSERT_EQ(RVLLIVE->liveMotionBlur.generateCameraMoBlur(camera, nullptr, cameraNode, 0.0, 30.0f, 1), 1);
    EXPECT_EQ(animatedTimes().size(), size_t(zizuzaLive::kMaxCameraSamples));
    EXPECT_EQ(consoleCount("camera motion blur: samples beyond 500 are left out"), 1);
}

} // namespace cameramotiontest
