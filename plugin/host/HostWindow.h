// A dialog shown in a real X11 window, when the session shows dialogs (the driver's --show):
// the dialog's picture painted through a Cairo Xlib surface, and the window's pointer buttons,
// motion, wheel and keys fed to the user area under the pointer as the host's input. A press
// starts a live gesture: while the area handles it, each input state it reads waits for the
// window's next pointer event, and the button's release ends it. The window's X connection is
// the host's own; it installs no X error handler (the engine's is process-wide) and checks the
// answers of its requests instead. A connection that breaks is a broken host rule (the running
// test fails) and leaves the window without X, where Xlib would end the process: the first window
// puts in a process-wide I/O error handler that only reports, so that each connection's exit
// handler decides (Xlib's own still ends the process for connections that are not a window's).
// Internal to the host; main thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "HostInput.h"

class GeDialog;

class HostWindow
{
public:
    // Null, with a console line, when the display cannot be opened.
    static std::unique_ptr<HostWindow> open(GeDialog& dialog, const std::string& display);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    unsigned long id() const { return window_; }
    // Whether the window manager has mapped the window (as far as the events handled so far say).
    bool mapped() const { return mapped_; }
    void repaint();
    // The window's pixels as the X server holds them, read back into a PNG; false when the
    // window is not mapped or the file cannot be written.
    bool saveShot(const std::string& path);
    // Handles the window's events that arrived.
    void pump();
    // Whether one of the window's events is being handled (a dialog closed from there lets go
    // of the window only once the handling returned).
    bool dispatching() const { return dispatching_; }
    // The dialog let go of the window: no event reaches it any more.
    void orphan() { dialog_ = nullptr; }

private:
    struct X;
    HostWindow() = default;
    static void connectionLost(void* window);
    void dispatch(void* event);
    void deliverPress(int button, int x, int y, unsigned state, unsigned long time);
    bool nextLiveSample(int& x, int& y, bool& held);

    std::unique_ptr<X> x_;
    GeDialog* dialog_ = nullptr;
    unsigned long window_ = 0;
    bool mapped_ = false;
    bool dispatching_ = false;
    bool everMapped_ = false;
    std::chrono::steady_clock::time_point mapAsked_;
    int liveButton_ = 0;
    HostInput::Press lastPress_;
    // A watcher thread sees the connection readable and asks the main loop to pump.
    std::thread watcher_;
    std::atomic<bool> stop_ {false};
    std::atomic<bool> pumpAsked_ {false};
    int wakeFd_[2] = {-1, -1};
};
