// The Live Viewer with its toolbar, menus, context menu and the scene hook's link, opened by
// the controller as a user opens it.
#include <gtest/gtest.h>

#include "live/LiveViewerCommands.h"
#include "live/LiveViewerDrops.h"
#include "live/MySceneHook.h"
#include "live/RenderDialog.h"
#include "live/LivePicking.h"
#include "core/MyPrefs.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

namespace {

// Reports no intersections, so the right-button menu is the background's and needs no geometry in
// the empty scene.
uint32_t emptyImage(uint32_t, uint32_t, bool, Zizuza::ApiRenderEngine::PickIntersection*, uint32_t)
{
    return 0;
}

} // namespace

// The steps build on each other: the plug-in starts, a scene is loaded and handed to the live
// object, and only then is the dialog opened.
TEST_F(PluginEngineTest, TheViewerCarriesTheToolbarMenusAndContextMenu)
{
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(PluginStart());
    ASSERT_NE(session->openScene("empty"), nullptr);
    RVLLIVE->setDocument(GetActiveDocument(), nullptr);
    ASSERT_TRUE(openRenderDialog());
    ASSERT_NE(renderDlg, nullptr);
    EXPECT_EQ(liveViewerWindow, renderDlg);
    EXPECT_NE(liveViewerLink, nullptr) << "the scene hook follows the viewer";
    EXPECT_NE(renderDlg->FindCustomGui(LV_SEND, CUSTOMGUI_BITMAPBUTTON), nullptr);
    EXPECT_NE(renderDlg->HostMenuCheck(LV_CHECK_CAMERA), -1);

    RVLLIVE->dialogsLocked = 0;
    // Cleared first, so the 1 read below can only come from the button press; it is cleared again
    // afterwards because clay is a global.
    clay = 0;
    ASSERT_TRUE(session->pressGadget(*renderDlg, LV_CLAY));
    EXPECT_EQ(clay, 1) << "the toolbar reaches the command handler";
    clay = 0;

    // Painting lays out the dialog before the gestures aim at its image area, and interactive must
    // be set for that area to take input.
    renderDlg->HostPaint();
    RVLLIVE->interactive.store(1);
    livePick = emptyImage;
    // Starting from a visible level makes the toggle's effect readable as a change from 2 to 0.
    rvlPrefs->infoMode = 2;
    session->answerNextPopup(LVMENU_TOGGLE_INFO);
    EXPECT_TRUE(session->playGesture(*renderDlg, RenderDialog::ID_AREA, BFM_INPUT_MOUSERIGHT, {{150, 100}}));
    EXPECT_EQ(rvlPrefs->infoMode, 0) << "the right button's menu hid the overlay";
    session->answerNextPopup(LVMENU_PICTURE_VIEWER);
    EXPECT_TRUE(session->playGesture(*renderDlg, RenderDialog::ID_AREA, BFM_INPUT_MOUSERIGHT, {{150, 100}}));
    EXPECT_EQ(HostShownBitmap(), nullptr) << "the engine has no image to show";
    livePick = Zizuza::ApiRenderEngine::pick;

    closeRenderDialog();
    // Closing must clear both globals, or the scene hook would go on following a viewer that is
    // gone.
    EXPECT_EQ(liveViewerWindow, nullptr);
    EXPECT_EQ(liveViewerLink, nullptr);
}

} // namespace plugintest
