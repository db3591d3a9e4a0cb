// The X error filter of the on-screen tests. Xlib's headers define macros (KeyPress, None, Bool,
// ...) that clash with the toolkit's names, so this file is compiled on its own, outside the
// unity batches, and is the only one that includes them.

#include "ui/GuiTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/VirtualDisplay.h"
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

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

namespace windowState
{

// The window the window manager made the active one (_NET_ACTIVE_WINDOW), or 0.
Window activeWindow(Display* display)
{
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window window = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr)
    {
        if (count == 1)
            window = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    return window;
}

} // namespace windowState

bool windowManagerMadeActive(unsigned long window)
{
    Display* display = ownConnection::display();
    return display != nullptr && window != 0 && windowState::activeWindow(display) == window;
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

juce::Rectangle<int> windowBoundsOnScreen(unsigned long window)
{
    Display* display = ownConnection::display();
    XWindowAttributes attributes{};
    if (display == nullptr || window == 0 || XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

namespace toolkitConnection
{
::Display* display()
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}
} // namespace toolkitConnection

int unhandledToolkitEvents()
{
    ::Display* toolkit = toolkitConnection::display();
    return toolkit != nullptr ? XQLength(toolkit) : 0;
}

void readToolkitEventsIntoQueue()
{
    if (::Display* toolkit = toolkitConnection::display())
        XSync(toolkit, False);
}


namespace windowState
{

// The window's ancestor that is a child of the root: the window manager's frame of a managed
// window, the window itself of one not managed.
Window topLevelOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    while (window != 0 && XQueryTree(display, window, &root, &parent, &children, &count) != 0)
    {
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

std::string nameOf(Display* display, Window window)
{
    XTextProperty name{};
    if (window == 0 || XGetWMName(display, window, &name) == 0 || name.value == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return text;
}

// The name of the application window in the subtree (a frame holds one), or the window's id.
std::string clientNameIn(Display* display, Window window)
{
    if (const std::string name = nameOf(display, window); !name.empty())
        return "'" + name + "'";
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::string found;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found.empty(); ++i)
            if (const std::string name = nameOf(display, children[i]); !name.empty())
                found = "'" + name + "'";
        if (children != nullptr)
            XFree(children);
    }
    return !found.empty() ? found : "window " + std::to_string(window);
}

} // namespace windowState

std::string windowStateOnScreen(unsigned long window)
{
    using namespace windowState;
    Display* display = ownConnection::display();
    if (display == nullptr || window == 0)
        return "; no window on the screen";
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return "; its window is gone from the screen";
    static const char* const mapStates[] = {"unmapped", "mapped under an unmapped parent", "viewable"};
    const Window frame = topLevelOf(display, window);
    Window root = 0, underPointer = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &underPointer, &x, &y, &windowX, &windowY, &buttons);
    const Window active = activeWindow(display);
    const Window focused = focusedWindow();
    const auto named = [&](Window shown) {
        return shown == 0 ? std::string("none") : topLevelOf(display, shown) == frame ? std::string("it")
                                                                                        : clientNameIn(display, shown);
    };
    const juce::Rectangle<int> bounds = windowBoundsOnScreen(window);
    const std::string geometry = " at " + std::to_string(bounds.getX()) + "," + std::to_string(bounds.getY()) + " " +
                                 std::to_string(bounds.getWidth()) + "x" + std::to_string(bounds.getHeight());
    const int unhandled = unhandledToolkitEvents();
    const std::string queued = unhandled > 0 ? ", " + std::to_string(unhandled) + " X events unhandled" : "";
    return queued + "; on the screen its window is " + std::string(mapStates[attributes.map_state % 3]) + geometry + ", " +
           (frame != window ? "framed" : "not framed") + " by the window manager, under the pointer " +
           (underPointer == 0 ? std::string("the desktop") : named(underPointer)) + ", active " + named(active) +
           ", the keys with " + named(focused);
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
