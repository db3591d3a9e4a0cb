// The X error filter of the on-screen tests. Xlib's headers define macros (KeyPress, None, Bool,
// ...) that clash with the toolkit's names, so this file is compiled on its own, outside the
// unity batches, and is the only one that includes them.

#include "ui/GuiTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace guiTest
{
void ignoreVanishedWindowErrors() { testDisplay::ignoreVanishedWindowErrors(); }

namespace noSharedDisplay
{

// The toolkit opens the display its environment names, and ":0.0" when none is named: on a
// machine where other test runs start X servers that is somebody else's, which can end while this
// process still talks to it (and ends it with an X I/O error). Without a display named, the tests
// that need none run without one; the on-screen tests start their own (VirtualDisplay), and a
// test that runs a part in a child process names the display it started for it.
const bool displayNamed = [] {
    const char* named = std::getenv("DISPLAY");
    if (named == nullptr || *named == '\0')
        setenv("DISPLAY", ":none", 1);
    return true;
}();

} // namespace noSharedDisplay

namespace ownConnection
{

// Opened on first use, to the display the process owns, for as long as the process runs.
Display* display()
{
    static Display* const connection = XOpenDisplay(nullptr);
    return connection;
}

} // namespace ownConnection

bool windowManagerMadeActive(unsigned long window)
{
    Display* display = ownConnection::display();
    if (display == nullptr)
        return false;
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr)
        return false;
    const bool made = count == 1 && *reinterpret_cast<Window*>(data) == window;
    XFree(data);
    return made;
}

unsigned long focusedWindow()
{
    Display* display = ownConnection::display();
    Window focused = 0;
    int revert = 0;
    if (display != nullptr)
        XGetInputFocus(display, &focused, &revert);
    return focused;
}

juce::Point<int> pointerOnScreen()
{
    Display* display = ownConnection::display();
    Window root = 0, child = 0;
    int x = -1, y = -1, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (display != nullptr)
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &buttons);
    return {x, y};
}

void wakeToolkit(unsigned long window)
{
    Display* display = ownConnection::display();
    if (display == nullptr || window == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "ZIZUZA_TEST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

#ifdef ZIZUZA_GUI_SUPPORT_TESTS
namespace vanishedWindowErrorsTest
{

std::vector<int>& forwardedErrors()
{
    static std::vector<int> errors;
    return errors;
}

int recordError(Display*, XErrorEvent* event)
{
    forwardedErrors().push_back(event->error_code);
    return 0;
}

struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A window that is gone by the time the server reads a request naming it, as when another
// client destroys it between a lookup and a query; and an error of another kind, which must
// still reach the handler that was there before.
TEST(VanishedWindowErrors, AQueryOfAGoneWindowFailsQuietlyWhileOtherErrorsGoOn)
{
    ASSERT_TRUE(VirtualDisplay::instance().ready());
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(VirtualDisplay::instance().displayName().c_str()));
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display.get());
    const Window gone = XCreateSimpleWindow(display.get(), root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display.get(), gone);

    const XErrorHandler installedBefore = testDisplay::previousErrorHandler();
    testDisplay::previousErrorHandler() = recordError;
    forwardedErrors().clear();

    Window rootOut = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ(XQueryTree(display.get(), gone, &rootOut, &parent, &children, &count), 0);
    XWindowAttributes attributes;
    EXPECT_EQ(XGetWindowAttributes(display.get(), gone, &attributes), 0);
    XSync(display.get(), False);
    EXPECT_TRUE(forwardedErrors().empty());

    // An atom that was never made: BadAtom is no race and goes on.
    XFree(XGetAtomName(display.get(), Atom(0x7ffffff0)));
    XSync(display.get(), False);
    EXPECT_EQ(forwardedErrors(), std::vector<int>{BadAtom});

    testDisplay::previousErrorHandler() = installedBefore;
}

} // namespace vanishedWindowErrorsTest
#endif
} // namespace guiTest
