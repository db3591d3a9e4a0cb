// The toolkit's window system class comes with its X headers, whose macros clash with the
// toolkit's names elsewhere: this file compiles outside the unity batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "base/ToolkitDisplay.h"

#include "base/Log.h"
#include "base/ToolkitEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace toolkitDisplayDetail
{
// XOpenDisplay refuses this name without opening a socket.
constexpr char noDisplayName[] = ":none";

std::atomic<bool> permitted{false};
// Whether the window system, when it last read DISPLAY, was given no display to open.
std::atomic<bool> madeWithoutName{false};
// The display the window system opened last, and the one whose connection broke.
std::atomic<::Display*> opened{nullptr};
std::atomic<::Display*> broken{nullptr};

std::once_flag handlerInstalled;
// Read by whichever thread meets a broken connection.
std::atomic<XIOErrorHandler> previousHandler{nullptr};

// Xlib's fatal-error path calls this first (its default prints and exits); for the toolkit's
// display it only marks the connection lost. Other displays of the process (a host's own
// windows) keep the handler they had.
int onBrokenConnection(::Display* display)
{
    if (display != opened.load())
    {
        const XIOErrorHandler previous = previousHandler.load();
        return previous != nullptr ? previous(display) : 0;
    }
    if (broken.exchange(display) == display)
        return 0;
    // The dead socket stays readable: the toolkit's event loop would wake for it without end.
    juce::LinuxEventLoop::unregisterFdCallback(ConnectionNumber(display));
    Log::error("The connection to the X display \"%s\" was lost: the library's windows are gone, rendering goes on",
               DisplayString(display));
    return 0;
}

// Then Xlib calls the display's exit handler, whose default calls exit(): returning instead lets
// the Xlib call that met the broken connection fail and return, as every later call does. Xlib
// took the display's lock for the exit it expected and never gives it back (where threads are
// enabled): left held, the next thread to lock the display, the stop's among them, waits for good.
void keepRunning(::Display* display, void*)
{
    XUnlockDisplay(display);
}

// The window system opens its display through this entry of its symbol table.
::Display* openToolkitDisplay(const char* name)
{
    std::call_once(handlerInstalled, [] { previousHandler = XSetIOErrorHandler(onBrokenConnection); });
    ::Display* display = XOpenDisplay(name);
    if (display != nullptr)
    {
        // Before the first request that could meet a broken connection.
        XSetIOErrorExitHandler(display, keepRunning, nullptr);
        opened = display;
        broken = nullptr;
    }
    return display;
}

// What the window system gets when it reads DISPLAY, right before it opens the display.
const char* displayNameForToolkit()
{
    const char* named = std::getenv("DISPLAY");
    const bool given = permitted.load() && named != nullptr && *named != '\0';
    madeWithoutName = !given;
    if (!given)
        return noDisplayName;
    // The window system has just bound its symbols from Xlib: the open goes through ours.
    juce::X11Symbols::getInstance()->xOpenDisplay = openToolkitDisplay;
    return named;
}
} // namespace toolkitDisplayDetail

using namespace toolkitDisplayDetail;

// The toolkit's window system reads its environment through this function: DISPLAY is the
// library's to give.
char* juce::getenv(const char* name)
{
    if (name != nullptr && std::strcmp(name, "DISPLAY") == 0)
        return const_cast<char*>(displayNameForToolkit());
    return std::getenv(name);
}

bool toolkitDisplay::connect()
{
    permitted = true;
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || !messages->isThisTheMessageThread())
        return connected();
    juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windows != nullptr && windows->getDisplay() == nullptr && madeWithoutName.load())
    {
        // Made before a display was wanted (or while none was named): made again, with its name.
        juce::XWindowSystem::deleteInstance();
        windows = nullptr;
    }
    if (windows == nullptr)
    {
        juce::XWindowSystem::getInstance();
        // The desktop read its screens from the window system that had no display.
        const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh();
    }
    return connected();
}

bool toolkitDisplay::connected()
{
    const juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    return display != nullptr && display != broken.load();
}

void toolkitDisplay::handleQueuedEvents()
{
    const juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr || display == broken.load())
        return;
    // Other threads (an OpenGL view's) use the connection too.
    XLockDisplay(display);
    const int queued = XQLength(display);
    XUnlockDisplay(display);
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
}
