#pragma once
// Test support for windows on a real display: a virtual X server (Xvfb) with a window manager
// (openbox) started once per test process on a display that Xvfb picks itself, the application
// started on it, and xdotool to act as a user would (pointer, buttons, wheel, keys). JUCE aborts
// on some window calls without a window manager, hence openbox.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AppTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

namespace guiTest
{

// Runs a program with its arguments; returns its process id (or -1).
inline pid_t spawn(const std::vector<std::string>& arguments, int keepDescriptor = -1)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepDescriptor)
            close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
}

// The library has no toolkit application object, so the toolkit leaves Xlib's default error
// handler in place, and that one ends the process on any X error. On a display shared with the
// window manager and the screenshot and input tools, a window can vanish between the moment a
// client names it and the moment the server handles the request: the toolkit walks the window
// tree (XQueryTree) up from the focus window and from configure events, while openbox destroys
// its frame of a window that closes. Such an error only says that the window is gone, and the
// toolkit already takes a failed query for "not found"; it must not end a test run. Every other
// error still goes to the handler that was there before. Installed once per process
// (GuiTestSupport_test.cpp, which every binary with on-screen tests compiles).
void ignoreVanishedWindowErrors();

class VirtualDisplay
{
public:
    static VirtualDisplay& instance()
    {
        static VirtualDisplay display;
        return display;
    }

    // A display without a window manager is not ready: the toolkit reads the manager's atoms
    // when it opens the display, and a window made before they exist aborts with an X error
    // (BadAtom in isMinimised).
    bool ready() const { return !name.empty() && managed; }
    const std::string& displayName() const { return name; }

    ~VirtualDisplay()
    {
        for (pid_t child : {windowManager, server})
            if (child > 0)
            {
                kill(child, SIGTERM);
                waitpid(child, nullptr, 0);
            }
    }

private:
    std::string name;
    bool managed = false;
    pid_t server = -1;
    pid_t windowManager = -1;

    VirtualDisplay()
    {
        int channel[2];
        if (pipe(channel) != 0)
            return;
        server = spawn({"Xvfb", "-displayfd", std::to_string(channel[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                        "tcp"},
                       channel[1]);
        close(channel[1]);
        std::string number;
        char c;
        while (read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(channel[0]);
        if (number.empty())
            return;
        name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
        ignoreVanishedWindowErrors();
        windowManager = spawn({"openbox", "--sm-disable"});
        // openbox announces itself on the root window once it manages windows (its atoms exist
        // by then); on a loaded machine that can take a minute and more.
        for (int attempt = 0; attempt < 3600 && !managed; ++attempt)
        {
            // A window manager that gave up (it can, while the machine is swamped) is started
            // again rather than waited for.
            if (waitpid(windowManager, nullptr, WNOHANG) == windowManager)
                windowManager = spawn({"openbox", "--sm-disable"});
            managed = std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
            if (!managed)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

// Writes a local application preference as the preferences dialog would.
template <typename Write>
void writeLocalPreference(AttributeId id, Write write)
{
    Node* local = zizuzaApp().localPreferences();
    ASSERT_NE(local, nullptr);
    AttributeValue& stored = local->attributes().valueById(id);
    write(stored);
    local->attributes().noteWrite(stored);
    local->evaluate(false);
}

inline void setLocalPreference(AttributeId id, int value)
{
    writeLocalPreference(id, [value](AttributeValue& stored) { stored.setInt(value); });
}

inline void setLocalPreference(AttributeId id, bool value)
{
    writeLocalPreference(id, [value](AttributeValue& stored) { stored.setBool(value); });
}

// The first top-level component of the given type on the screen, or null.
template <typename T>
T* findOnDesktop()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* found = dynamic_cast<T*>(juce::Desktop::getInstance().getComponent(i)))
            return found;
    return nullptr;
}

// The first descendant of the given type (depth first), or null.
template <typename T>
T* findChild(juce::Component& parent, const juce::String& name = {})
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child))
            if (name.isEmpty() || found->getName() == name)
                return found;
        if (T* deeper = findChild<T>(*child, name))
            return deeper;
    }
    return nullptr;
}

// Runs the message loop for a while, so that posted messages and X events are handled.
inline void pump(int milliseconds = 150)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Runs the message loop until the condition holds; false when it did not within the time.
template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMilliseconds = 5000)
{
    const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMilliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump(20);
    }
    return true;
}

// One xdotool command line; the pointer and keys reach whatever the display shows.
inline void xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

inline std::string screenPoint(const juce::Component& component, juce::Point<int> local)
{
    const juce::Point<int> screen = component.localPointToGlobal(local);
    return std::to_string(screen.x) + " " + std::to_string(screen.y);
}

// Notes the mouse events that reach a component or its children. The toolkit hands them to
// mouse listeners after the component's own handler, so a test that waits here for the event
// it caused sees its effect, however long a loaded display takes to deliver it.
class MouseEventWatch : public juce::MouseListener
{
public:
    explicit MouseEventWatch(juce::Component& watched) : component(watched) { component.addMouseListener(this, true); }
    ~MouseEventWatch() override { component.removeMouseListener(this); }
    MouseEventWatch(const MouseEventWatch&) = delete;
    MouseEventWatch& operator=(const MouseEventWatch&) = delete;

    void mouseMove(const juce::MouseEvent& event) override { note(event); }
    void mouseDrag(const juce::MouseEvent& event) override { note(event); }
    void mouseDown(const juce::MouseEvent& event) override
    {
        note(event);
        ++presses;
    }
    void mouseUp(const juce::MouseEvent& event) override
    {
        note(event);
        ++releases;
    }

    juce::Point<int> lastPosition{-1, -1};
    int presses = 0;
    int releases = 0;

private:
    void note(const juce::MouseEvent& event) { lastPosition = event.getEventRelativeTo(&component).getPosition(); }

    juce::Component& component;
};

// Moves the pointer and waits until the component has seen it arrive (a pointer already there
// makes no event).
inline void moveTo(juce::Component& component, juce::Point<int> local)
{
    const bool alreadyThere = juce::Desktop::getMousePosition() == component.localPointToGlobal(local);
    MouseEventWatch watch(component);
    xdotool("mousemove " + screenPoint(component, local));
    if (!alreadyThere)
    {
        EXPECT_TRUE(pumpUntil([&] { return watch.lastPosition == local; })) << "the pointer did not arrive";
    }
    pump(20);
}

// Presses ("mousedown 1") or releases ("mouseup 1") a button over the component and waits until
// the component has handled it.
inline void pressOrRelease(juce::Component& component, const std::string& action)
{
    MouseEventWatch watch(component);
    xdotool(action);
    const bool press = action.rfind("mousedown", 0) == 0;
    EXPECT_TRUE(pumpUntil([&] { return (press ? watch.presses : watch.releases) > 0; })) << action << " not seen";
    pump(20);
}

inline void clickAt(const juce::Component& component, juce::Point<int> local, int button = 1)
{
    xdotool("mousemove " + screenPoint(component, local) + " click " + std::to_string(button));
    pump();
}

// Clicks an in-place editable label (or numeric box), types the text and commits it with Return.
inline void editLabel(juce::Label& label, juce::Point<int> local, const std::string& text)
{
    // Under a heavily loaded display a click is now and then taken for part of the last one;
    // a user would click again.
    bool editing = false;
    for (int attempt = 0; attempt < 5 && !editing; ++attempt)
    {
        clickAt(label, local);
        editing = pumpUntil([&] { return label.isBeingEdited(); }, 4000);
        if (!editing)
            pump(1000); // well past the double-click interval, so the next click stands alone
    }
    ASSERT_TRUE(editing) << "no editor for " << text;
    xdotool("key ctrl+a type --delay 10 '" + text + "'");
    xdotool("key Return");
    ASSERT_TRUE(pumpUntil([&] { return !label.isBeingEdited(); })) << "editor still open for " << text;
    pump(60);
}

// The application started on the virtual display.
class GuiAppTest : public appTest::StartedAppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VirtualDisplay::instance().ready())
            << "no virtual display with a window manager (Xvfb, openbox and x11-utils are test packages)";
        StartedAppTest::SetUp();
    }
};

// A top-level window that shows one component at a known place on the screen.
class TestWindow : public juce::DocumentWindow
{
public:
    TestWindow(juce::Component& content, int width, int height)
        : juce::DocumentWindow("test", juce::Colour(0xff454545), 0, true)
    {
        setUsingNativeTitleBar(true);
        content.setSize(width, height);
        setContentNonOwned(&content, true);
        setTopLeftPosition(100, 100);
        setVisible(true);
        toFront(true);
        pump(300);
        // The window manager may answer the first map with another size; the content is set again
        // until the window keeps it.
        pumpUntil(
            [&] {
                if (content.getWidth() == width && content.getHeight() == height)
                    return true;
                setContentComponentSize(width, height);
                return false;
            },
            3000);
        pump(100);
    }
};

} // namespace guiTest
