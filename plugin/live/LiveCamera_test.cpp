/*
 * Checks the conversion of a host camera into the engine's camera node, from the plain field of
 * view and exposure formulas up to whole scenes. The fixture starts the plug-in, and its convert
 * method builds a one-camera document, runs a forced update and returns the node connected to the
 * render target. The tests then read that node's pins. Host distances are multiplied by a scene
 * scale of 0.01, which explains the factor between the inputs and the expected values.
 */
#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "core/SpaceConversion.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;

TEST(CameraConversion, FieldOfViewAndExposureRules)
{
    EXPECT_NEAR(cameraFieldOfView(36.0, 36.0, false, 1.0), 53.1301, 1e-4);
    EXPECT_NEAR(cameraFieldOfView(36.0, 50.0, false, 1.0), 39.5978, 1e-4);
    EXPECT_DOUBLE_EQ(cameraFieldOfView(36.0, 36.0, true, 2.0), 14.5);
    // A zoom of 0 is replaced by 1e-9, so 29 / 1e-9 gives 2.9e10; the wide tolerance suits a
    // number of that size.
    EXPECT_NEAR(cameraFieldOfView(36.0, 36.0, true, 0.0), 2.9e10, 1e3);
    // Version 2150000 lies below the limit of 2160000 and takes the f-stop and ISO formula; the
    // next line lies above it and returns the exposure as it is.
    EXPECT_NEAR(cameraExposure(1.0, 2.8, 100.0, 2150000), 0.590236f, 1e-6f);
    EXPECT_FLOAT_EQ(cameraExposure(1.0, 2.8, 100.0, 2250002), 1.0f);
}

// The render target's camera after a conversion of the scene's camera, with the camera's and
// the camera tag's parameters of a case.
class CameraTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
    }

    // A null tagData means a camera without a tag, which differs from an empty container: that one
    // attaches a tag left at its presets.
    ApiNode* convert(const BaseContainer& cameraData, const BaseContainer* tagData, const std::function<void(SceneBuilder&)>& more = {})
    {
        SceneBuilder scene;
        scene.object(Ocamera, "Camera", cameraData).at(Vector64(0, 0, 0));
        if (tagData != nullptr)
            scene.tag(tagOf(ID_ZIZUZA_CAMERA_TAG, *tagData));
        scene.sceneCamera("Camera");
        // Runs once the camera and its tag exist, so the callback can look the camera up by name,
        // and before the document is released from the builder.
        if (more)
            more(scene);
        doc_.reset(scene.release());
        sceneScale = 0.01;
        RVLLIVE->setDocument(doc_.get(), doc_.get());
        RVLLIVE->liveExport.ResetAndInit(true);
        // Null settings select the object's own, and force 1 writes the pins even where a previous
        // case left equal values.
        RVLLIVE->liveCamera.updateCamera(nullptr, 1);
        // The reset says "exporting" until an export ends.
        RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0);
        return RVLLIVE->renderTarget != nullptr ? RVLLIVE->renderTarget->inputNode(P_CAMERA) : nullptr;
    }

    struct DocumentFree
    {
        // Host documents are released through BaseDocument::Free, so the default delete of
        // unique_ptr would not do.
        void operator()(BaseDocument* d) const { BaseDocument::Free(d); }
    };
    // Keeps the converted document alive while the test reads the pins; the next convert call
    // replaces it.
    std::unique_ptr<BaseDocument, DocumentFree> doc_;
};

TEST_F(CameraTest, HostAndTagParametersBecomeThinLensPins)
{
    struct Case
    {
        const char* what;
        BaseContainer camera;
        // Null for a camera without a tag. The pointer makes Case move-only, so the cases are
        // pushed one by one instead of listed in an initializer.
        std::unique_ptr<BaseContainer> tag;
        float fov;
        Vec2<float> lensShift;
        float nearClip;
        bool orthographic;
    };
    auto container = [](std::initializer_list<std::pair<Int32, GeData>> values) {
        BaseContainer bc;
        for (const auto& v : values)
            bc.SetData(v.first, v.second);
        return bc;
    };
    auto tag = [&](std::initializer_list<std::pair<Int32, GeData>> values) { return std::make_unique<BaseContainer>(container(values)); };
    std::vector<Case> cases;
    cases.push_back({"36 mm film, 36 mm lens", container({}), nullptr, 53.1301f, {0.0f, 0.0f}, 0.0f, false});
    cases.push_back({"50 mm lens", container({{500, GeData(50.0)}}), nullptr, 39.5978f, {0.0f, 0.0f}, 0.0f, false});
    // A parallel projection ignores film and lens: 29 / 2 gives 14.5.
    cases.push_back({"parallel, zoom 2", container({{1001, GeData(Int32(1))}, {1000, GeData(2.0)}}), nullptr, 14.5f, {0.0f, 0.0f}, 0.0f, true});
    // The film offset's y arrives negated, and the tag's (0.5, 0.5) is ignored.
    cases.push_back({"film offset beats the tag's shift", container({{1118, GeData(0.1)}, {1119, GeData(0.2)}}),
                     tag({{1450, GeData(Vector64(0.5, 0.5, 0))}}), 53.1301f, {0.1f, -0.2f}, 0.0f, false});
    // Taken from the tag, y keeps its sign.
    cases.push_back({"no film offset: the tag's shift", container({}), tag({{1450, GeData(Vector64(0.5, 0.25, 0))}}), 53.1301f, {0.5f, 0.25f}, 0.0f,
                     false});
    cases.push_back({"tag near clip 5", container({}), tag({{1420, GeData(5.0)}}), 53.1301f, {0.0f, 0.0f}, 0.05f, false});
    // The tag is present but gives no near clip, so the host's 10 is used and scaled to 0.1.
    cases.push_back({"host near clip 10", container({{1122, GeData(10.0)}, {1123, GeData(true)}}), tag({}), 53.1301f, {0.0f, 0.0f}, 0.1f, false});
    cases.push_back({"host near clip off", container({{1122, GeData(10.0)}, {1123, GeData(false)}}), tag({}), 53.1301f, {0.0f, 0.0f}, 0.0f, false});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ApiNode* camera = convert(c.camera, c.tag.get());
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->type(), NT_CAM_THINLENS);
        EXPECT_NEAR(camera->getPinFloat(P_FOV), c.fov, 1e-3f);
        const Vec2<float> shift = camera->getPinFloat2(P_LENS_SHIFT);
        EXPECT_FLOAT_EQ(shift.x, c.lensShift.x);
        EXPECT_FLOAT_EQ(shift.y, c.lensShift.y);
        EXPECT_NEAR(camera->getPinFloat(P_NEAR_CLIP_DEPTH), c.nearClip, 1e-6f);
        EXPECT_EQ(camera->getPinBool(P_ORTHOGRAPHIC), c.orthographic);
    }
}

TEST_F(CameraTest, AFocusObjectFocusesAtItsDistanceAlongTheView)
{
    BaseContainer tagData;
    // The empty tag is needed: a focus object is read only for a camera that has one.
    ApiNode* camera = convert(BaseContainer(), &tagData, [](SceneBuilder& scene) {
        // The straight distance is about 5.83, but only the 5 units along the camera's z axis
        // count, which gives 0.05 after scaling.
        scene.null("Focus").at(Vector64(3, 0, 5));
        scene.objectNamed("Camera")->GetDataInstance()->SetLink(1130, scene.objectNamed("Focus"));
    });
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->getPinFloat(P_FOCAL_DEPTH), 5.0f * 0.01f, 1e-6f);
}

// The view pins: where the camera stands, the point it looks at (its target distance along its
// z axis, or the tag's focus distance) and its up axis, export-scaled with z negated.
TEST_F(CameraTest, TheViewIsTheCameraMatrixScaledWithZNegated)
{
    struct Case
    {
        const char* what;
        bool tagFocus;
        Vec3<float> target;
        float focalDepth;
    };
    // The camera looks along +x from x = 100, so the targets lie at 600 and 350, scaled to 6 and
    // 3.5. In the second case the tag's 250 replaces the camera's 500.
    const Case cases[] = {
        {"the camera's target distance 500", false, Vec3<float>::make(6.0f, 2.0f, 3.0f), 5.0f},
        {"the tag's focus distance 250", true, Vec3<float>::make(3.5f, 2.0f, 3.0f), 2.5f},
    };
    auto expectNear = [](const Vec3<float>& got, const Vec3<float>& want) {
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseContainer cameraData;
        cameraData.SetFloat(CAMERAOBJECT_TARGETDISTANCE, 500.0);
        BaseContainer tagData;
        if (c.tagFocus)
            tagData.SetFloat(CAMERATAG_FOCUS_DISTANCE, 250.0);
        // Looking along +x with z up, from (100, 200, -300).
        ApiNode* camera = convert(cameraData, c.tagFocus ? &tagData : nullptr, [](SceneBuilder& scene) {
            // The arguments are the offset and then the three axes; the third, (1, 0, 0), is the
            // viewing direction and the second the up axis.
            scene.objectNamed("Camera")->SetMg(Matrix64(Vector64(100, 200, -300), Vector64(0, 1, 0), Vector64(0, 0, 1), Vector64(1, 0, 0)));
        });
        ASSERT_NE(camera, nullptr);
        expectNear(camera->getPinFloat3(P_POSITION), Vec3<float>::make(1.0f, 2.0f, 3.0f));
        expectNear(camera->getPinFloat3(P_TARGET), c.target);
        // Up is a direction: it is negated in z like the points but not scaled.
        expectNear(camera->getPinFloat3(P_UP), Vec3<float>::make(0.0f, 0.0f, -1.0f));
        EXPECT_NEAR(camera->getPinFloat(P_FOCAL_DEPTH), c.focalDepth, 1e-5f);
    }
}

TEST_F(CameraTest, ATagOfKindOneMakesAPanoramicCamera)
{
    BaseContainer tagData;
    tagData.SetInt32(1439, 1);
    ApiNode* camera = convert(BaseContainer(), &tagData);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->type(), NT_CAM_PANORAMIC);
    // The tag sets nothing but its kind, so both angles come from the presets of the panoramic
    // table.
    EXPECT_FLOAT_EQ(camera->getPinFloat(P_FOVX), 360.0f);
    EXPECT_FLOAT_EQ(camera->getPinFloat(P_FOVY), 180.0f);
}

} // namespace plugintest
