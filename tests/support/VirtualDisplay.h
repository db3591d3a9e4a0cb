// The shared test display (DisplayServer.h) for a process that talks to it through Xlib itself:
// a process-wide X error handler ignores errors about windows that vanished between a request and
// its handling (a window manager and the screenshot and input tools make those), while every
// other error goes on to the handler that was there before. The process's environment is left
// alone. Xlib's macros clash with a toolkit's names: include this only where Xlib is wanted.
#pragma once

#include <string>

#include <X11/Xlib.h>

#include "support/DisplayServer.h"

namespace testDisplay {

inline XErrorHandler& previousErrorHandler()
{
    static XErrorHandler handler = nullptr;
    return handler;
}

inline int ignoreVanishedWindow(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable)
        return 0;
    return previousErrorHandler() != nullptr ? previousErrorHandler()(display, event) : 0;
}

// Once per process.
inline void ignoreVanishedWindowErrors()
{
    static const bool installed = [] {
        previousErrorHandler() = XSetErrorHandler(ignoreVanishedWindow);
        return true;
    }();
    (void)installed;
}

class VirtualDisplay
{
public:
    static VirtualDisplay& instance()
    {
        static VirtualDisplay display;
        return display;
    }

    bool ready() const { return server.ready(); }
    const std::string& name() const { return server.name(); }
    int run(const std::string& command) const { return server.run(command); }
    void end() { server.end(); }

private:
    VirtualDisplay() : server(DisplayServer::instance([](const std::string&) { ignoreVanishedWindowErrors(); })) {}

    DisplayServer& server;
};

} // namespace testDisplay

// Xlib's macros that clash with the names of the code under test.
#undef Bool
#undef Status
