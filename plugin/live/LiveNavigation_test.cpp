#include "live/LiveNavigation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HostInput.h"
#include "core/MyPrefs.h"
#include "live/LiveNavigationTestSupport.h"
#include "live/LivePicking.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

namespace {

Zizuza::ApiNode* pickedMesh = nullptr;

// The engine sees the mesh 1 unit (100 host units) ahead of the camera.
uint32_t meshAhead(uint32_t, uint32_t, bool, Zizuza::ApiRenderEngine::PickIntersection* hits, uint32_t size)
{
    if (pickedMesh == nullptr || size < 1)
        return 0;
    hits[0] = Zizuza::ApiRenderEngine::PickIntersection {};
    hits[0].node = pickedMesh;
    hits[0].depth = 1.0f;
    hits[0].position = Zizuza::Vec3<float>::make(0.0f, 0.0f, -1.0f);
    return 1;
}

// An image area that hands its input to the navigation, as the Live Viewer's does last.
class NavigationArea : public GeUserArea
{
public:
    Bool InputEvent(const BaseContainer& msg) override
    {
        state.pressX = Int32(msg.GetFloat(BFM_INPUT_X));
        state.pressY = Int32(msg.GetFloat(BFM_INPUT_Y));
        Global2Local(&state.pressX, &state.pressY);
        state.viewX = state.pressX, state.viewY = state.pressY;
        lastAnswer = navigateLiveImage(*this, msg, state);
        return lastAnswer;
    }
    NavigationState state;
    Bool lastAnswer = false;
};

class NavigationWindow : public GeDialog
{
public:
    Bool CreateLayout() override
    {
        AddUserArea(1, BFH_SCALEFIT | BFV_SCALEFIT, 400, 300);
        AttachUserArea(area, 1);
        return true;
    }
    NavigationArea area;
};

} // namespace

// The engine renders the controller's camera; the host camera looks along +z from the origin
// with its target 100 units ahead.
class NavigationTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        const NavigationScene scene = startWithTheNavigationCamera(*session);
        ASSERT_NE(scene.camera, nullptr) << "the plug-in did not start";
        doc = scene.doc;
        camera = scene.camera;
        RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
        ASSERT_TRUE(window.Open(DLG_TYPE_ASYNC, 1000910, -1, -1, 400, 300));
        window.HostPaint();
    }
    void TearDown() override { window.Close(); }
    Vector64 position() const { return camera->GetMg().off; }
    bool wheel(Int32 notch) { return session->sendInput(window, 1, BFM_INPUT_MOUSE, BFM_INPUT_MOUSEWHEEL, notch, 200, 150, QALT); }
    bool drag(Int32 channel, Int32 dx, Int32 dy, Int32 qualifier)
    {
        return session->playGesture(window, 1, channel, {{200, 150}, {200 + dx / 2, 150 + dy / 2}, {200 + dx, 150 + dy}, {200 + dx, 150 + dy, false}},
                                    qualifier);
    }

    BaseDocument* doc = nullptr;
    BaseObject* camera = nullptr;
    NavigationWindow window;
};

// One Alt+wheel notch moves the camera a fifth of the way to the pivot, a negative one back by
// as much; before the render status reaches 5 nothing moves.
TEST_F(NavigationTest, WheelNotchesMoveAFifthOfTheWayToThePivot)
{
    EXPECT_FALSE(wheel(1));
    EXPECT_NEAR(position().z, 20.0, 1e-9);
    EXPECT_NEAR(position().x, 0.0, 1e-9);
    wheel(-1);
    EXPECT_NEAR(position().z, 0.0, 1e-9);
    wheel(-1);
    EXPECT_NEAR(position().z, -20.0, 1e-9) << "away by the same amount";

    for (Int32 status : {RENDERSTATUS_IDLE, RENDERSTATUS_EXPORTING})
    {
        RVLLIVE->setStatus(status, 0);
        EXPECT_FALSE(wheel(1));
        EXPECT_FALSE(drag(BFM_INPUT_MOUSEMIDDLE, 30, 0, QALT));
        EXPECT_NEAR(position().z, -20.0, 1e-9) << status;
        EXPECT_NEAR(position().x, 0.0, 1e-9) << status;
    }
    // The end of activity waits for an export: none runs.
    RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0);
}

// The orbit keeps the distance to the pivot and drops bank and scale; middle and right drags
// move only with Alt but end as handled either way.
TEST_F(NavigationTest, OrbitDropsBankAndScaleAndButtonsNeedAlt)
{
    const Matrix64 banked = bankedAndScaled();
    camera->SetMg(banked);
    const Vector64 pivot = banked.v3.GetNormalized() * 100.0;
    EXPECT_FALSE(drag(BFM_INPUT_MOUSELEFT, 40, 20, QALT));
    const Matrix64 orbited = camera->GetMg();
    EXPECT_NEAR(MatrixToHPB(orbited).z, 0.0, 1e-9) << "no bank";
    EXPECT_NEAR(orbited.v1.GetLength(), 1.0, 1e-9) << "no scale";
    EXPECT_NEAR((orbited.off - pivot).GetLength(), 100.0, 1e-6) << "around the pivot";
    EXPECT_NEAR(MatrixToHPB(orbited).x, -0.005 * 40, 1e-9);

    camera->SetMg(Matrix64());
    EXPECT_TRUE(drag(BFM_INPUT_MOUSEMIDDLE, 30, 10, 0));
    EXPECT_TRUE(drag(BFM_INPUT_MOUSERIGHT, 30, 10, 0));
    EXPECT_EQ(position(), Vector64(0, 0, 0)) << "without Alt nothing moves";
    EXPECT_TRUE(drag(BFM_INPUT_MOUSEMIDDLE, 30, 10, QALT));
    EXPECT_NEAR(position().x, -30.0, 1e-9);
    EXPECT_NEAR(position().y, 10.0, 1e-9);
    camera->SetMg(Matrix64());
    EXPECT_TRUE(drag(BFM_INPUT_MOUSERIGHT, 30, 10, QALT));
    EXPECT_NEAR(position().z, 2.0 * (-10.0) - 2.0 * (-30.0), 1e-9);
}

// With the resolution locked a plain drag pans the image, never further than half its size.
TEST_F(NavigationTest, PanIsClampedToHalfTheImage)
{
    ASSERT_NE(mySettings, nullptr);
    mySettings->setParameterL(String(), 1279478610, 1.0, 0);  // 'LCKR'
    ASSERT_TRUE(mySettings->lockResolution());
    window.area.state.bufferWidth = 200;
    window.area.state.bufferHeight = 100;
    EXPECT_FALSE(drag(BFM_INPUT_MOUSELEFT, 30, -20, 0));
    EXPECT_DOUBLE_EQ(window.area.state.panX, 30.0);
    EXPECT_DOUBLE_EQ(window.area.state.panY, -20.0);
    EXPECT_FALSE(drag(BFM_INPUT_MOUSELEFT, 500, -500, 0));
    EXPECT_DOUBLE_EQ(window.area.state.panX, 100.0);
    EXPECT_DOUBLE_EQ(window.area.state.panY, -50.0);
    EXPECT_EQ(position(), Vector64(0, 0, 0));
}

// Shift selects the object under the press; with "Experimental" the drag moves it in the
// camera's plane: dx along the camera's x axis plus dy along its y axis, scaled to the hit's
// depth; without it the object only gets selected.
TEST_F(NavigationTest, ShiftDragMovesThePickedObjectAlongTheCamerasAxes)
{
    SceneBuilder scene(doc);
    scene.box("Box", Vector64(10)).at(Vector64(0, 0, 100));
    BaseObject* box = scene.objectNamed("Box");
    doc->GetRenderBaseDraw()->HostAddPick(200, 150, box);
    pickedMesh = Zizuza::ApiNode::create(NT_GEO_MESH, *Zizuza::ApiProjectManager::rootNodeGraph(), true);
    livePick = meshAhead;
    window.area.state.areaWidth = 400;

    rvlPrefs->experimental = false;
    EXPECT_FALSE(drag(BFM_INPUT_MOUSELEFT, 40, -20, QSHIFT));
    EXPECT_EQ(doc->GetActiveObject(), box);
    EXPECT_EQ(box->GetMg().off, Vector64(0, 0, 100)) << "selected only";

    rvlPrefs->experimental = true;
    EXPECT_FALSE(drag(BFM_INPUT_MOUSELEFT, 40, -20, QSHIFT));
    const Float aperture = camera->GetDataInstance()->GetFloat(1006, 36.0), focal = camera->GetDataInstance()->GetFloat(500, 36.0);
    const Float fov = std::atan(0.5 * aperture / focal) / 3.1415927 * 360.0;
    const Float k = 2.0 * std::tan(0.5 * fov * 0.017453292) * 100.0 / 400.0;
    EXPECT_NEAR(box->GetMg().off.x, 40.0 * k, 1e-6);
    EXPECT_NEAR(box->GetMg().off.y, 20.0 * k, 1e-6);
    EXPECT_NEAR(box->GetMg().off.z, 100.0, 1e-6) << "the camera's plane: nothing along its view";
    rvlPrefs->experimental = false;
    livePick = Zizuza::ApiRenderEngine::pick;
    pickedMesh = nullptr;
}

} // namespace plugintest
