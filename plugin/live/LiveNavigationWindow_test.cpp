// Compiled outside the unity batches: the display support includes Xlib.
#include <gtest/gtest.h>

#include "live/LiveNavigationTestSupport.h"
#include "live/RenderArea.h"
#include "live/RenderDialog.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

#include "support/VirtualDisplay.h"

namespace plugintest {

// The Live Viewer in a real window under the window manager, the render running as far as the
// navigation asks (status 5); the host camera looks along +z from the origin with its target
// 100 units ahead. xdotool works the pointer and keys as a user does.
class NavigationWindowTest : public PluginEngineTest
{
protected:
    NavigationWindowTest() : display(testDisplay::VirtualDisplay::instance())
    {
        session.reset();
        session = std::make_unique<HostSession>(realWindowOptions(display.name()));
        copyPluginTexts();
    }
    void SetUp() override
    {
        ASSERT_TRUE(display.ready()) << "Xvfb with openbox did not start";
        const NavigationScene scene = startWithTheNavigationCamera(*session);
        ASSERT_NE(scene.camera, nullptr) << "the plug-in did not start";
        doc = scene.doc;
        camera = scene.camera;
        ASSERT_TRUE(openRenderDialog());
        ASSERT_TRUE(session->runUntil([] { return renderDlg->HostWindowMapped(); }, 120000)) << "the window was not mapped";
        RVLLIVE->interactive.store(1);
        RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
        area = renderDlg->HostGadgetRect(RenderDialog::ID_AREA);
        window = std::to_string(renderDlg->HostWindowId());
    }
    void TearDown() override
    {
        // The end of activity waits for an export: none runs.
        if (RVLLIVE != nullptr)
            RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0);
        closeRenderDialog();
    }
    // The pointer to (x, y) of the image area.
    std::string at(Int32 x, Int32 y) const
    {
        return " mousemove --window " + window + " " + std::to_string(area.x + x) + " " + std::to_string(area.y + y);
    }
    int xdotool(const std::string& actions) const { return display.run("xdotool" + actions + " >/dev/null 2>&1"); }
    Vector64 position() const { return camera->GetMg().off; }
    bool cameraAt(double z)
    {
        return session->runUntil([&] { return std::abs(position().z - z) < 1e-9; }, 120000);
    }

    testDisplay::VirtualDisplay& display;
    BaseDocument* doc = nullptr;
    BaseObject* camera = nullptr;
    HostRect area;
    std::string window;
};

// One Alt+wheel notch moves the camera a fifth of the way to the pivot, one notch back as far
// away again; before the render status reaches 5 the wheel moves nothing (the click after it
// shows that it was handled).
TEST_F(NavigationWindowTest, AltWheelNotchesMoveTheCamera)
{
    RVLLIVE->setStatus(RENDERSTATUS_IDLE, 0);
    const size_t presses = session->recorded("window press").size();
    ASSERT_EQ(xdotool(at(200, 150) + " keydown alt click 4 keyup alt click 1"), 0);
    ASSERT_TRUE(session->runUntil([&] { return session->recorded("window press").size() > presses; }, 120000));
    EXPECT_EQ(position(), Vector64(0, 0, 0));

    RVLLIVE->setStatus(RENDERSTATUS_RENDERING, 0);
    ASSERT_EQ(xdotool(at(200, 150) + " keydown alt click 4 keyup alt"), 0);
    ASSERT_TRUE(cameraAt(20.0)) << "the notch did not move the camera: z = " << position().z;
    ASSERT_EQ(xdotool(at(200, 150) + " keydown alt click 5 click 5 keyup alt"), 0);
    ASSERT_TRUE(cameraAt(-20.0)) << "z = " << position().z;
    EXPECT_NEAR(position().x, 0.0, 1e-9);
}

// A real Alt+left drag orbits the camera around the pivot at its target distance and drops the
// bank and scale it had.
TEST_F(NavigationWindowTest, AnAltDragOrbitsAndDropsBankAndScale)
{
    const Matrix64 banked = bankedAndScaled();
    camera->SetMg(banked);
    ASSERT_EQ(xdotool(at(100, 100) + " keydown alt mousedown 1 sleep 0.1" + at(120, 110) + " sleep 0.1" + at(140, 120) +
                      " sleep 0.1 mouseup 1 keyup alt"),
              0);
    ASSERT_TRUE(session->runUntil([&] { return std::abs(MatrixToHPB(camera->GetMg()).x + 0.005 * 40) < 1e-9; }, 120000))
        << "heading " << MatrixToHPB(camera->GetMg()).x;
    const Matrix64 orbited = camera->GetMg();
    EXPECT_NEAR(MatrixToHPB(orbited).y, -0.005 * 20, 1e-9);
    EXPECT_NEAR(MatrixToHPB(orbited).z, 0.0, 1e-9) << "no bank";
    EXPECT_NEAR(orbited.v1.GetLength(), 1.0, 1e-9) << "no scale";
    EXPECT_NEAR((orbited.off - Vector64(0, 0, 100)).GetLength(), 100.0, 1e-6) << "around the pivot 100 ahead";
}

// With the resolution locked a real drag pans the image by the pointer's way, never further
// than half the image from the centre; the camera stays.
TEST_F(NavigationWindowTest, ARealDragPansTheLockedImageWithinHalfItsSize)
{
    mySettings->setParameterL(String(), kLockResolutionKey, 1.0, 0);
    cRenderArea& image = renderDlg->renderArea;
    ASSERT_EQ(image.viewBitmap->Init(200, 100, 32), IMAGERESULT_OK);
    ASSERT_EQ(xdotool(at(50, 50) + " mousedown 1 sleep 0.1" + at(80, 65) + " sleep 0.1" + at(110, 80) + " sleep 0.1 mouseup 1"), 0);
    ASSERT_TRUE(session->runUntil([&] { return image.panX == 60.0; }, 120000)) << "panX = " << image.panX;
    EXPECT_EQ(image.panY, 30.0);
    ASSERT_EQ(xdotool(at(20, 20) + " mousedown 1 sleep 0.1" + at(200, 120) + " sleep 0.1" + at(380, 260) + " sleep 0.1 mouseup 1"), 0);
    ASSERT_TRUE(session->runUntil([&] { return image.panX == 100.0; }, 120000)) << "panX = " << image.panX;
    EXPECT_EQ(image.panY, 50.0);
    EXPECT_EQ(position(), Vector64(0, 0, 0));
    const Filename shot = session->root() + Filename("live-viewer-panned.png");
    session->runFor(0);
    ASSERT_TRUE(renderDlg->HostSaveWindowPng(shot));
    keepToLookAt(shot, "plugin-live-viewer-panned.png");
    mySettings->setParameterL(String(), kLockResolutionKey, 0.0, 0);
}

} // namespace plugintest
