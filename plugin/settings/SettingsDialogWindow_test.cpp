// Compiled outside the unity batches: the display support includes Xlib.
#include <filesystem>

#include "settings/SettingsDialogTestSupport.h"

#include "support/VirtualDisplay.h"

namespace plugintest {

// Command 1031195 as a user calls it: the settings dialog in a real window under the window
// manager, its shot read back from the display, and a click on a check box reaching the model.
TEST(SettingsDialogWindow, CommandOpensTheRealWindowThatTakesAClick)
{
    testDisplay::VirtualDisplay& display = testDisplay::VirtualDisplay::instance();
    // TEST is used without the fixture, so nothing is prepared here: the display, the session, the
    // plug-in's registrations and the global objects are all set up by this body and taken down at
    // its end.
    ASSERT_TRUE(display.ready()) << "Xvfb with openbox did not start";
    auto session = std::make_unique<HostSession>(realWindowOptions(display.name()));
    copyPluginTexts();
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
    ASSERT_TRUE(RegisterFloatSlider());
    ASSERT_TRUE(RegisterCommandPlugin(ID_OPEN_SETTINGS, String("Zizuza Settings"), 0, nullptr, String(), new OpenSettingsCmd()));
    RVLLIVE = new zizuzaLive();
    rvlPrefs = new MyPrefs();
    mySettings = new Settings();
    session->newDocument();
    SLIDERMODE = SLIDERSTYLE_OWN;

    session->callCommand(ID_OPEN_SETTINGS);
    ASSERT_NE(setDlg, nullptr);
    ASSERT_NE(setDlg->HostWindowId(), 0u);
    // Mapping is up to the window manager and comes after the open call returns, so the event loop
    // runs until it has happened; the shot below needs a mapped window.
    ASSERT_TRUE(session->runUntil([] { return setDlg->HostWindowMapped(); }, 120000)) << "the window was not mapped";
    session->runFor(0);
    const Filename shot = session->root() + Filename("settings-window.png");
    ASSERT_TRUE(setDlg->HostSaveWindowPng(shot));
    keepToLookAt(shot, "plugin-settings-window.png");

    // The page with the check box has to be chosen, laid out and painted before the gadget's
    // rectangle is asked for.
    setDlg->SetInt32(SETDLG_KERNEL_TABS, SETDLG_INFOCHANNELS);
    setDlg->LayoutChanged(SETDLG_SCROLL);
    session->runFor(0);
    setDlg->HostPaint();
    const HostRect box = setDlg->HostGadgetRect(12241);
    ASSERT_GT(box.w, 0);
    const double before = mySettings->value(3031);
    // Gadget coordinates are relative to the window, as xdotool's --window option expects. A box
    // at x 10, y 40 with height 20 is clicked at 16, 50.
    ASSERT_EQ(display.run("xdotool mousemove --window " + std::to_string(setDlg->HostWindowId()) + " " + std::to_string(box.x + 6) + " " +
                          std::to_string(box.y + box.h / 2) + " click 1 >/dev/null 2>&1"),
              0);
    // xdotool returns once the click is sent, so the loop runs until the setting differs from the
    // value read before.
    ASSERT_TRUE(session->runUntil([&] { return mySettings->value(3031) != before; }, 120000)) << "the click did not reach the model";
    const Filename clicked = session->root() + Filename("settings-window-clicked.png");
    session->runFor(0);
    ASSERT_TRUE(setDlg->HostSaveWindowPng(clicked));
    keepToLookAt(clicked, "plugin-settings-window-clicked.png");

    // The dialog goes before the model and the preferences it works on, and the session goes last.
    closeSettingsDialog();
    delete mySettings;
    mySettings = nullptr;
    delete rvlPrefs;
    rvlPrefs = nullptr;
    delete RVLLIVE;
    SLIDERMODE = 0;
    session.reset();
}

} // namespace plugintest
