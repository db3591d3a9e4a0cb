// Compiled outside the unity batches: the display support includes Xlib.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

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
    EXPECT_GT(dialog.area.cursorQueries, 0) << "the pointer's moves over the area asked it for the cursor information";

    // A click on the bitmap button outside the user area presses it.
    const HostRect button = dialog.HostGadgetRect(104);
    ASSERT_EQ(display.run("xdotool mousemove --window " + window + " " + std::to_string(button.x + button.w / 2) + " " +
                          std::to_string(button.y + button.h / 2) + " click 1 >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(session.runUntil([&] { return !dialog.commands.empty(); }, 120000)) << "the click did not reach the dialog";
    EXPECT_EQ(dialog.commands, std::vector<Int32> {104});
    EXPECT_TRUE(static_cast<BitmapButtonCustomGui*>(dialog.FindCustomGui(104, CUSTOMGUI_BITMAPBUTTON))->GetToggleState());

    // Keys over the area reach it by the host's key channels: capitals and the delete key.
    dialog.area.events.clear();
    ASSERT_EQ(display.run("xdotool" + at(60, 40) + " key ctrl+a Delete >/dev/null 2>&1"), 0);
    ASSERT_TRUE(session.runUntil([&] { return dialog.area.events.size() >= 2; }, 120000)) << "the keys did not arrive";
    EXPECT_EQ(dialog.area.events[0], (std::vector<Int32> {BFM_INPUT_KEYBOARD, 'A', 1, QCTRL}));
    EXPECT_EQ(dialog.area.events[1], (std::vector<Int32> {BFM_INPUT_KEYBOARD, KEY_DELETE, 1, 0}));
    EXPECT_TRUE(dialog.Close());
    EXPECT_EQ(dialog.HostWindowId(), 0u);
}

// A dialog whose button closes it, as the licence window's does: the click's own handling closes
// the window it came from, which goes once that handling is done.
TEST(HostWindowTest, AButtonClosesItsOwnWindow)
{
    class ClosingDialog : public GeDialog
    {
    public:
        Bool CreateLayout() override
        {
            SetTitle(String("Licence"));
            return AddButton(10220, BFH_FIT, 120, 40, String("Close")) != nullptr;
        }
        Bool Command(Int32 id, const BaseContainer&) override { return id != 10220 || Close(); }
    };
    testDisplay::VirtualDisplay& display = testDisplay::VirtualDisplay::instance();
    ASSERT_TRUE(display.ready()) << "Xvfb with openbox did not start";
    HostSessionOptions o;
    o.virtualClock = false;
    o.showDisplay = display.name();
    o.onViolation = [](const std::string& what) { ADD_FAILURE() << "host rule broken: " << what; };
    HostSession session(o);
    ClosingDialog dialog;
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 0));
    ASSERT_TRUE(session.runUntil([&] { return dialog.HostWindowMapped(); }, 120000)) << "the window was not mapped";
    const HostRect button = dialog.HostGadgetRect(10220);
    ASSERT_EQ(display.run("xdotool mousemove --window " + std::to_string(dialog.HostWindowId()) + " " + std::to_string(button.x + 20) + " " +
                          std::to_string(button.y + 10) + " click 1 >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(session.runUntil([&] { return !dialog.IsOpen(); }, 120000)) << "the button did not close the dialog";
    EXPECT_EQ(dialog.HostWindowId(), 0u);
    session.runPending();
}

// The X server drops a window's connection (xkill, as when the display goes away): the broken
// connection is a broken host rule of the running test, not the end of the process, and the next
// dialog opens its own window as before.
TEST(HostWindowTest, ABrokenConnectionFailsTheTestAndTheProcessGoesOn)
{
    testDisplay::VirtualDisplay& display = testDisplay::VirtualDisplay::instance();
    ASSERT_TRUE(display.ready()) << "Xvfb with openbox did not start";
    std::vector<std::string> broken;
    HostSessionOptions o;
    o.virtualClock = false;
    o.showDisplay = display.name();
    o.onViolation = [&broken](const std::string& what) { broken.push_back(what); };
    HostSession session(o);
    SketchDialog dropped;
    ASSERT_TRUE(dropped.Open(DLG_TYPE_ASYNC, 0, -1, -1, 200, 120));
    ASSERT_TRUE(session.runUntil([&] { return dropped.HostWindowMapped(); }, 120000)) << "the window was not mapped";
    ASSERT_EQ(display.run("xkill -id " + std::to_string(dropped.HostWindowId()) + " >/dev/null 2>&1"), 0);
    ASSERT_TRUE(session.runUntil([&] { return !broken.empty(); }, 120000)) << "the broken connection went unseen";
    EXPECT_NE(broken.front().find("the X connection of the window"), std::string::npos) << broken.front();
    EXPECT_FALSE(dropped.HostWindowMapped());
    EXPECT_TRUE(dropped.Close());

    SketchDialog next;
    ASSERT_TRUE(next.Open(DLG_TYPE_ASYNC, 0, -1, -1, 200, 120));
    EXPECT_TRUE(session.runUntil([&] { return next.HostWindowMapped(); }, 120000)) << "the next window was not mapped";
    EXPECT_TRUE(next.Close());
    EXPECT_EQ(broken.size(), 1u);
}

// The driver as a user runs it with --show: the sketch dialog in a real window on the display,
// its shot read back from the display, and a drag by xdotool reaching the plug-in side's loop.
TEST(HostWindowTest, DriverShowsADialogAndTakesADragOnTheDisplay)
{
    testDisplay::VirtualDisplay& display = testDisplay::VirtualDisplay::instance();
    ASSERT_TRUE(display.ready()) << "Xvfb with openbox did not start";
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("host_driver_show_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::string command = std::string(ZIZUZA_HOSTDRIVER) + " --plugin " + ZIZUZA_HOST_PLUGINS + "/hostsample/hostsample.so --scenario sketch-window --show " +
                                display.name() + " --root " + root.string() + " 2>&1";
    FILE* driver = popen(command.c_str(), "r");
    ASSERT_NE(driver, nullptr);
    std::string all;
    char line[512];
    bool dragged = false;
    unsigned long window = 0;
    int x = 0, y = 0, w = 0, h = 0;
    // Each line arrives as the driver prints it; the driver bounds its own waits.
    while (fgets(line, sizeof line, driver))
    {
        all += line;
        if (std::sscanf(line, "sketch: window %lu %d %d %d %d", &window, &x, &y, &w, &h) == 5 && !dragged)
        {
            dragged = true;
            const auto at = [&](int dx, int dy) { return " mousemove --window " + std::to_string(window) + " " + std::to_string(x + dx) + " " + std::to_string(y + dy); };
            EXPECT_EQ(display.run("xdotool" + at(10, 10) + " mousedown 1" + at(25, 20) + at(50, 35) + " mouseup 1 >/dev/null 2>&1"), 0);
        }
    }
    const int status = pclose(driver);
    EXPECT_EQ(status, 0) << all;
    EXPECT_TRUE(dragged) << all;
    EXPECT_NE(all.find("sketch: dragged to 50 35"), std::string::npos) << all;
    const std::string shot = (root / "sketch-window.png").string();
    ASSERT_TRUE(std::filesystem::exists(shot)) << all;
    EXPECT_NE(runAndRead("pngcheck " + shot).find("OK"), std::string::npos);
    EXPECT_EQ(windowPixel(shot, x + 30, y + 30), "255,0") << "the user area's clamped pen, as the display shows it";
    std::filesystem::copy_file(shot, std::filesystem::temp_directory_path() / "host_driver_window_shot.png", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(root);
}

} // namespace hosttest
