// Compiled outside the unity batches: the display support includes Xlib.
#include <filesystem>

#include "testing/HostTestFixture.h"
#include "testing/SketchDialog.h"

#include "support/VirtualDisplay.h"

namespace hosttest {

std::string windowPixel(const std::string& png, int x, int y)
{
    return runAndRead("convert " + png + " -format '%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                                "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.g)]' info: 2>/dev/null");
}

// The dialog in a real window: mapped under the window manager, showing its picture, and a
// press, moves and release by xdotool reaching the user area's drag loop as a scripted gesture
// does.
TEST(HostWindowTest, ShownDialogTakesARealGesture)
{
    testDisplay::VirtualDisplay& display = testDisplay::VirtualDisplay::instance();
    ASSERT_TRUE(display.ready()) << "Xvfb with openbox did not start";
    HostSessionOptions o;
    o.virtualClock = false;
    o.showDisplay = display.name();
    o.onViolation = [](const std::string& what) { ADD_FAILURE() << "host rule broken: " << what; };
    HostSession session(o);
    SketchDialog dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0, -1, -1, 360, 200));
    ASSERT_NE(dialog.HostWindowId(), 0u);
    ASSERT_TRUE(session.runUntil([&] { return dialog.HostWindowMapped(); }, 120000)) << "the window was not mapped";
    const std::string window = std::to_string(dialog.HostWindowId());
    const HostRect area = dialog.HostGadgetRect(105);

    // The window shows the picture: the user area's clamped pen at its place.
    const std::string shot = session.root().GetString().GetStdString() + "/window.png";
    session.runFor(0);
    ASSERT_EQ(display.run("import -window " + window + " " + shot + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(windowPixel(shot, area.x + 30, area.y + 30), "255,0");
    std::filesystem::copy_file(shot, std::filesystem::temp_directory_path() / "host_window_shot.png",
                               std::filesystem::copy_options::overwrite_existing);

    const auto at = [&](int x, int y) { return " mousemove --window " + window + " " + std::to_string(area.x + x) + " " + std::to_string(area.y + y); };
    ASSERT_EQ(display.run("xdotool" + at(10, 10) + " mousedown 1" + at(20, 15) + at(40, 30) + " mouseup 1 >/dev/null 2>&1"), 0);
    ASSERT_TRUE(session.runUntil([&] { return dialog.area.releases == 1; }, 120000)) << "the drag loop did not end";
    EXPECT_EQ(dialog.area.presses, 1);
    ASSERT_FALSE(dialog.area.dragged.empty());
    EXPECT_EQ(dialog.area.dragged.back(), std::make_pair(40, 30)) << "area pixels of the last move";
    EXPECT_EQ(dialog.area.fineBits, 0);
    EXPECT_TRUE(dialog.Close());
    EXPECT_EQ(dialog.HostWindowId(), 0u);
}

} // namespace hosttest
