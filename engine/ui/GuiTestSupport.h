#pragma once
// Test support for windows on a real display: a virtual X server (Xvfb) with a window manager
// (openbox) started once per test process on a display that Xvfb picks itself, the application
// started on it, and xdotool to act as a user would (pointer, buttons, wheel, keys). JUCE aborts
// on some window calls without a window manager, hence openbox. A test waits for what it needs
// (the window active, the input handled, the value arrived), never for a fixed time: a loaded
// machine delivers late.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AppTestSupport.h"
#include "base/ToolkitDisplay.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "support/DisplayServer.h"
#include "ui/QueuedEventsWaker.h"

namespace guiTest
{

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

// Questions to the X server, asked on a connection of the tests' own (GuiTestSupport_test.cpp):
// a question on the toolkit's connection would read the events waiting there into Xlib's queue,
// where the toolkit, which waits for its connection to have something to read, leaves them until
// the next event comes; an input would seem lost.
//
// Whether the window manager has made the window (an X window id) the active one: it has mapped
// it, given it the keys and is done with it; until then it may still move the focus, and a pop-up
// of the toolkit closes when the application loses the focus.
bool windowManagerMadeActive(unsigned long window);
// The window that has the keys.
unsigned long focusedWindow();
// Where the X server has the window (an X window id) on the screen, and how large.
juce::Rectangle<int> windowBoundsOnScreen(unsigned long window);
// How many X events the toolkit has read from its connection and not handled yet (see
// QueuedEventsWaker).
int unhandledToolkitEvents();
// Reads what the X server has sent the toolkit into Xlib's queue without handling it, as the
// toolkit's own requests do (a round trip on its connection).
void readToolkitEventsIntoQueue();
// Where the pointer is.
juce::Point<int> pointerOnScreen();
// What the X server and the window manager make of the window (an X window id), for a failure's
// message: whether it is mapped and framed, what is under the pointer, which window the window
// manager made active and which one has the keys.
std::string windowStateOnScreen(unsigned long window);

// The process's display: the shared test display, named in the environment for the toolkit,
// which may connect to it once it is ready (the library connects only once a window is wanted;
// these tests make theirs directly).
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
    bool ready() const { return server.ready(); }
    const std::string& displayName() const { return server.name(); }

private:
    VirtualDisplay() : server(startServer())
    {
        if (server.ready())
            toolkitDisplay::connect();
    }

    static testDisplay::DisplayServer& startServer()
    {
        // Without a display of its own the process must not fall back on whatever display its
        // environment names (a developer's desktop, another test's server).
        setenv("DISPLAY", ":none", 1);
        return testDisplay::DisplayServer::instance([](const std::string& name) {
            setenv("DISPLAY", name.c_str(), 1);
            ignoreVanishedWindowErrors();
        });
    }

    testDisplay::DisplayServer& server;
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

// How long a test waits on the display for what it needs (a window shown, an input handled, a
// value arrived) before it reports that it did not come: generous, since a display under a loaded
// machine can take many seconds.
constexpr int displayWait = 30000;

// Runs the message loop for a while, so that posted messages and X events are handled. Only for a
// pause that waits for nothing in particular (the display settling before a screenshot).
inline void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Runs the message loop until the condition holds; false when it did not within the time.
template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMilliseconds = displayWait)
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

// Runs the message loop until every message posted so far has been handled (what a handled input
// posted for later, say), however long a loaded machine takes.
inline bool handlePostedMessages()
{
    auto handled = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([handled] { *handled = true; });
    return pumpUntil([handled] { return *handled; });
}

// One xdotool command line; the pointer and keys reach whatever the display shows.
inline void xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Whether the X server gives the keys to one of the application's windows (typed keys go nowhere
// else; the toolkit hands them on to the component with the keyboard focus, whichever window that
// is in), and the toolkit has seen it get them: until then it takes the application for one in the
// background, and its pop-ups close.
inline bool applicationHasKeys()
{
    if (!juce::Process::isForegroundProcess())
        return false;
    const unsigned long focused = focusedWindow();
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (reinterpret_cast<unsigned long>(juce::ComponentPeer::getPeer(i)->getNativeHandle()) == focused)
            return true;
    return false;
}

// Whether the component's window is the active one, in the window manager's eyes, the X server's
// (it has the keys) and the toolkit's.
inline bool windowIsActive(juce::Component& component)
{
    juce::ComponentPeer* peer = component.getPeer();
    const auto window = peer != nullptr ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0ul;
    return peer != nullptr && juce::Process::isForegroundProcess() && focusedWindow() == window &&
           windowManagerMadeActive(window);
}

// Notes the mouse events that reach a component or its children. The toolkit hands them to
// mouse listeners after the component's own handler, so a test that waits here for the event
// it caused sees its effect, however long a loaded display takes to deliver it.
class MouseEventWatch : public juce::MouseListener
{
public:
    explicit MouseEventWatch(juce::Component& watched) : component(&watched) { watched.addMouseListener(this, true); }
    ~MouseEventWatch() override
    {
        if (component != nullptr)
            component->removeMouseListener(this);
    }
    MouseEventWatch(const MouseEventWatch&) = delete;
    MouseEventWatch& operator=(const MouseEventWatch&) = delete;

    void mouseEnter(const juce::MouseEvent& event) override { note(event); }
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
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails&) override
    {
        note(event);
        ++wheels;
    }

    // Where the last event put the pointer, on the screen.
    juce::Point<int> lastScreenPosition{-1, -1};
    int events = 0;
    int presses = 0;
    int releases = 0;
    int wheels = 0;

private:
    void note(const juce::MouseEvent& event)
    {
        lastScreenPosition = event.getScreenPosition();
        ++events;
    }

    juce::Component::SafePointer<juce::Component> component;
};

// How a user's input went: it landed; or what it aimed at went away before it did, as a user would
// see it (a pop-up closed by itself), and the user starts over; or it failed the test.
enum class InputOutcome
{
    landed,
    lost,
    failed
};

// What a user does with the pointer over one component: moves to points of it, clicks, presses
// and releases buttons, turns the wheel. Each action goes to xdotool only once the one before it
// has reached the component's window (the toolkit handled its event), so nothing is taken for
// granted on a display that delivers late. A timer drives the actions, so they go on inside
// modal loops too. A point is taken when its move is sent; should the window manager move the
// window before the pointer got there, the move is sent again to where the window is now, as a
// user would move again; so is a click's move when the window left the pointer before the click
// went. Two clicks of one button at one place stay apart by more than the double-click interval,
// as a user who means two clicks keeps them. A click has arrived once its
// press has (the release follows in the same command; a button that runs a modal loop on its
// release hands the release to the listeners only when that loop ends). Every action has
// displayWait to arrive; then the gesture fails, and says which action did not arrive.
class PointerGesture : private juce::Timer
{
public:
    explicit PointerGesture(juce::Component& target) : component(&target), watch(*target.getTopLevelComponent()) {}
    ~PointerGesture() override { stopTimer(); }
    PointerGesture(const PointerGesture&) = delete;
    PointerGesture& operator=(const PointerGesture&) = delete;

    PointerGesture& move(juce::Point<int> local) { return add({Kind::move, local, 0, {}}); }
    // A move to the point, then a click there; buttons 4 and 5 turn the wheel. The modifiers
    // (xdotool key names, "shift") are held during the click.
    PointerGesture& click(juce::Point<int> local, int button = 1, const std::string& modifiers = {})
    {
        move(local);
        return add({Kind::click, local, button, modifiers});
    }
    PointerGesture& press(int button = 1) { return add({Kind::press, {}, button, {}}); }
    PointerGesture& release(int button = 1) { return add({Kind::release, {}, button, {}}); }

    void start()
    {
        next = 0;
        begin();
        startTimer(20);
    }

    // Gives the gesture up where it is (its target went away, and the user starts over): it sends
    // nothing more and reports nothing.
    void abandon() { stopTimer(); }

    bool finished() const { return arrived() || !failure.empty(); }
    // The pointer has reached the point of a click that has not gone yet (it waits for the
    // double-click interval, say).
    bool clickDue() const { return !finished() && current().kind == Kind::click && !sent; }
    bool arrived() const { return next >= actions.size(); }
    const std::string& failureText() const { return failure; }

    // Runs the message loop until every action arrived and what their handlers posted was handled
    // too; false, with a test failure that says which action did not arrive, when one did not in
    // time.
    bool perform()
    {
        return performUnless([] { return false; }) == InputOutcome::landed;
    }

    // As perform, but once `lost` holds (what the gesture aims at went away, as a user would see
    // it: a pop-up closed by itself) the gesture is given up without a failure, and the caller
    // starts over as a user would. A gesture whose target went away just after its last action
    // arrived counts as lost too: the caller cannot tell what that action did.
    InputOutcome performUnless(const std::function<bool()>& lost)
    {
        performing = true;
        start();
        pumpUntil([&] { return finished() || lost(); }, int(actions.size() + 1) * displayWait);
        if (lost())
        {
            abandon();
            return InputOutcome::lost;
        }
        EXPECT_TRUE(arrived()) << failure;
        const bool released = pumpUntil([&] { return watch.releases >= releasesAwaited || lost(); }) &&
                              watch.releases >= releasesAwaited;
        if (lost())
            return InputOutcome::lost;
        EXPECT_TRUE(released) << "the release of the last click did not arrive";
        return arrived() && released && handlePostedMessages() ? InputOutcome::landed : InputOutcome::failed;
    }

private:
    enum class Kind
    {
        move,
        click,
        press,
        release
    };
    struct Action
    {
        Kind kind;
        juce::Point<int> local;
        int button;
        std::string modifiers;
    };
    // The last click any gesture delivered: the next one at the same place waits for the
    // double-click interval to pass.
    struct LastClick
    {
        int button = 0;
        juce::Point<int> at{-100, -100};
        juce::uint32 seenAt = 0;
    };
    static LastClick& lastClick()
    {
        static LastClick last;
        return last;
    }

    juce::Component::SafePointer<juce::Component> component;
    MouseEventWatch watch;
    std::vector<Action> actions;
    size_t next = 0;
    bool sent = false;
    juce::Point<int> aimedAt;
    int countBefore = 0;
    juce::uint32 since = 0;
    // When the current action was last sent to the display.
    juce::uint32 sentAt = 0;
    int releasesAtSend = 0;
    int releasesAwaited = 0;
    // A gesture that runs by itself reports its own failure; perform() reports it for the caller.
    bool performing = false;
    std::string failure;

    PointerGesture& add(Action action)
    {
        actions.push_back(std::move(action));
        return *this;
    }

    const Action& current() const { return actions[next]; }

    std::string describe() const
    {
        static const char* const names[] = {"move to", "click at", "press at", "release at"};
        const juce::String name = component != nullptr ? component->getName() : juce::String("a component gone");
        return std::string(names[int(current().kind)]) + " " + std::to_string(aimedAt.x) + "," +
               std::to_string(aimedAt.y) + " (button " + std::to_string(current().button) + ") on '" +
               name.toStdString() + "'";
    }

    // Where the pointer is and what the toolkit has under it, for a failure's message.
    static std::string pointerState()
    {
        const juce::Point<int> at = pointerOnScreen();
        juce::Component* under = nullptr;
        juce::Desktop& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0 && under == nullptr;)
            if (juce::Component* top = desktop.getComponent(i); top->isVisible() && top->getScreenBounds().contains(at))
                under = top->getComponentAt(top->getLocalPoint(nullptr, at));
        juce::Component* modal = juce::Component::getCurrentlyModalComponent();
        return "; the pointer is at " + std::to_string(at.x) + "," + std::to_string(at.y) + " over " +
               (under != nullptr ? "'" + under->getName().toStdString() + "' (a " + typeid(*under).name() + ")"
                                 : std::string("no window of the application")) +
               (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? ", a button held" : "") +
               (modal != nullptr ? ", in front '" + modal->getName().toStdString() + "' (a " + typeid(*modal).name() +
                                       (modal->isShowing() ? ")" : ", hidden)")
                                 : std::string());
    }

    void begin()
    {
        sent = false;
        since = juce::Time::getMillisecondCounter();
    }

    int count() const
    {
        switch (current().kind)
        {
        case Kind::move:
            return watch.events;
        case Kind::press:
            return watch.presses;
        case Kind::release:
            return watch.releases;
        case Kind::click:
            break;
        }
        return current().button >= 4 ? watch.wheels : watch.presses;
    }

    bool doubleClickWouldJoin(juce::Point<int> screen) const
    {
        const LastClick& last = lastClick();
        const juce::uint32 apart = juce::uint32(juce::MouseEvent::getDoubleClickTimeout() + 200);
        return current().button <= 3 && last.button == current().button && std::abs(last.at.x - screen.x) < 16 &&
               std::abs(last.at.y - screen.y) < 16 && juce::Time::getMillisecondCounter() - last.seenAt < apart;
    }

    std::string command() const
    {
        const std::string button = std::to_string(current().button);
        switch (current().kind)
        {
        case Kind::move:
            // By a neighbouring pixel first: the toolkit reports no move to the place it last saw
            // the pointer at, which it may have left since without the toolkit seeing it go.
            return "mousemove " + std::to_string(aimedAt.x + 1) + " " + std::to_string(aimedAt.y) + " mousemove " +
                   std::to_string(aimedAt.x) + " " + std::to_string(aimedAt.y);
        case Kind::press:
            return "mousedown " + button;
        case Kind::release:
            return "mouseup " + button;
        case Kind::click:
            break;
        }
        const std::string& held = current().modifiers;
        return held.empty() ? "click " + button : "keydown " + held + " click " + button + " keyup " + held;
    }

    // Sends the current action; false while it must wait (for the double-click interval).
    bool send()
    {
        if (current().kind == Kind::move || current().kind == Kind::click)
            aimedAt = component->localPointToGlobal(current().local);
        else
            aimedAt = pointerOnScreen();
        if (current().kind == Kind::click && doubleClickWouldJoin(aimedAt))
            return false;
        countBefore = count();
        releasesAtSend = watch.releases;
        // A pointer already at the point makes no event: it has arrived.
        if (current().kind == Kind::move && pointerOnScreen() == aimedAt)
            countBefore = -1;
        else
            xdotool(command());
        sent = true;
        sentAt = juce::Time::getMillisecondCounter();
        return true;
    }

    bool hasArrived() const
    {
        if (countBefore < 0)
            return true;
        if (count() <= countBefore)
            return false;
        return current().kind != Kind::move || watch.lastScreenPosition == aimedAt;
    }

    // The window moved under a pointer on its way (or a click on its way): aim again.
    bool targetMoved() const
    {
        return (current().kind == Kind::move || current().kind == Kind::click) && component != nullptr &&
               component->localPointToGlobal(current().local) != aimedAt;
    }

    void timerCallback() override
    {
        if (finished())
        {
            stopTimer();
            return;
        }
        if (juce::Time::getMillisecondCounter() - since > juce::uint32(displayWait))
        {
            failure = describe() + ": not handled within " + std::to_string(displayWait / 1000) + " s" + pointerState() +
                      (component != nullptr && !windowIsActive(*component) ? ", its window not the active one" : "") +
                      (component != nullptr && component->getPeer() != nullptr
                           ? "; the toolkit has its window at " + component->getPeer()->getBounds().toString().toStdString() +
                                 windowStateOnScreen(reinterpret_cast<unsigned long>(component->getPeer()->getNativeHandle()))
                           : std::string());
            stopTimer();
            if (!performing)
                ADD_FAILURE() << failure;
            return;
        }
        if (!sent)
        {
            if (component == nullptr)
            {
                failure = "the component went away before its " + describe();
                stopTimer();
                if (!performing)
                    ADD_FAILURE() << failure;
                return;
            }
            // A click goes where the pointer is: should its target have moved after the move
            // arrived (a window manager that places a dialog late), it would land on whatever is
            // there now, and nothing would come of it. So the pointer goes to the target again.
            if (current().kind == Kind::click && pointerOnScreen() != component->localPointToGlobal(current().local))
            {
                --next;
                begin();
                return;
            }
            send();
            return;
        }
        if (targetMoved())
        {
            // Back to the move before a click, so that the click lands where the window is now.
            if (current().kind == Kind::click)
                --next;
            sent = false;
            return;
        }
        // A move the toolkit has not seen a while after it was sent goes again: once a window on
        // a busy display saw none of a move's events, with the pointer on the screen already over
        // its target. Moves change nothing but where the pointer is, so a second one is harmless.
        constexpr juce::uint32 moveResendMs = 5000;
        if (current().kind == Kind::move && !hasArrived() && juce::Time::getMillisecondCounter() - sentAt > moveResendMs)
        {
            sent = false;
            return;
        }
        if (hasArrived())
        {
            if (current().kind == Kind::click && current().button <= 3)
            {
                lastClick() = {current().button, aimedAt, juce::Time::getMillisecondCounter()};
                releasesAwaited = releasesAtSend + 1;
            }
            ++next;
            if (!finished())
                begin();
        }
    }
};

// Gestures and other actions that run from the message loop by themselves (a modal loop runs
// while they act) live until the test ends, so that nothing is left pending after it.
inline std::vector<std::shared_ptr<void>>& runningActions()
{
    static std::vector<std::shared_ptr<void>> actions;
    return actions;
}

template <typename Action>
Action& keepRunning(std::shared_ptr<Action> action)
{
    runningActions().push_back(action);
    return *action;
}

inline void endRunningActions()
{
    runningActions().clear();
}

// For a test on the display, once the toolkit runs: keeps its event loop awake until the test ends
// (fixtures without the application's interface have no waker of the application's own).
inline void keepToolkitAwake()
{
    keepRunning(std::make_shared<QueuedEventsWaker>());
}

// Runs the action from the message loop (inside a modal loop too) as soon as the condition holds,
// or once it has held for the settling time (to let the display paint before a screenshot). A
// condition that does not hold within the bound fails the test, naming what it waited for.
class ActionWhenReady : private juce::Timer
{
public:
    ActionWhenReady(std::function<bool()> readyIn, std::function<void()> actionIn, std::string whatIn, int settleIn)
        : ready(std::move(readyIn)), action(std::move(actionIn)), what(std::move(whatIn)), settle(settleIn),
          startedAt(juce::Time::getMillisecondCounter())
    {
        startTimer(20);
    }
    ~ActionWhenReady() override { stopTimer(); }
    ActionWhenReady(const ActionWhenReady&) = delete;
    ActionWhenReady& operator=(const ActionWhenReady&) = delete;

private:
    std::function<bool()> ready;
    std::function<void()> action;
    std::string what;
    int settle;
    juce::uint32 startedAt;
    std::optional<juce::uint32> readySince;

    void timerCallback() override
    {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        if (!ready())
            readySince.reset();
        else if (!readySince)
            readySince = now;
        if (readySince && now - *readySince >= juce::uint32(settle))
        {
            stopTimer();
            action();
        }
        else if (now - startedAt > juce::uint32(displayWait + settle))
        {
            stopTimer();
            ADD_FAILURE() << "not within " << displayWait / 1000 << " s: " << what;
            // A dialog that this action was to answer would otherwise hold the test in its modal
            // loop until the test's time runs out.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        }
    }
};

inline void actWhen(std::function<bool()> ready, std::function<void()> action, const std::string& what,
                    int settle = 0)
{
    keepRunning(std::make_shared<ActionWhenReady>(std::move(ready), std::move(action), what, settle));
}

// Starts the gesture from the message loop and keeps it until the test ends.
inline PointerGesture& startGesture(std::shared_ptr<PointerGesture> gesture)
{
    gesture->start();
    return keepRunning(std::move(gesture));
}

// Moves the pointer to the point and waits until the component's window has seen it there.
inline void moveTo(juce::Component& component, juce::Point<int> local)
{
    PointerGesture(component).move(local).perform();
}

// A drag and drop of the toolkit's inside one container (a component that is a
// DragAndDropContainer), made as a user makes it: the button pressed at `from`, the pointer moved
// through `path` (the first move starts the drag), `meanwhile` run while the drag lasts, and the
// button released at `to`; every point in the container's coordinates. The toolkit deletes a
// dropped drag's image only from a timer that finds no button held, and starts no drag from a
// source component whose image is still there: on a loaded machine that timer can be late for
// the next press, and that drag would not start. So a drag starts only once the container's last
// one has ended, and the drop has been handled once the drag has ended too. False, with a test
// failure that says which step did not come, when one did not.
template <typename Container>
bool dragAndDrop(Container& container, juce::Point<int> from, const std::vector<juce::Point<int>>& path,
                 juce::Point<int> to, const std::function<void()>& meanwhile = {})
{
    juce::DragAndDropContainer& drags = container;
    if (!pumpUntil([&] { return !drags.isDragAndDropActive(); }))
    {
        ADD_FAILURE() << "the last drag did not end";
        return false;
    }
    PointerGesture pick(container);
    pick.move(from).press();
    for (juce::Point<int> point : path)
        pick.move(point);
    if (!pick.perform())
        return false;
    if (!pumpUntil([&] { return drags.isDragAndDropActive(); }))
    {
        ADD_FAILURE() << "no drag started";
        return false;
    }
    if (meanwhile)
        meanwhile();
    if (!PointerGesture(container).move(to).release().perform())
        return false;
    if (!pumpUntil([&] { return !drags.isDragAndDropActive(); }))
    {
        ADD_FAILURE() << "the drag did not end";
        return false;
    }
    return true;
}

// Presses ("mousedown 1") or releases ("mouseup 1") a button where the pointer is and waits until
// the component's window has handled it.
inline void pressOrRelease(juce::Component& component, const std::string& action)
{
    const int button = std::stoi(action.substr(action.find(' ') + 1));
    PointerGesture gesture(component);
    if (action.rfind("mousedown", 0) == 0)
        gesture.press(button);
    else
        gesture.release(button);
    gesture.perform();
}

// Clicks the button (4 and 5 turn the wheel) at the point, with the modifier keys held, and waits
// until the component's window has handled the click.
inline void clickAt(juce::Component& component, juce::Point<int> local, int button = 1,
                    const std::string& modifiers = {})
{
    PointerGesture(component).click(local, button, modifiers).perform();
}

// Presses the keys (xdotool key names) and waits until the component's window has handled them:
// a key that no component takes follows them, and when the window sees that one the keys before
// it were handled. For the checks that a key changed nothing. The keys go once the window is the
// active one: the X server hands keys to the window that has the focus, and a window just made
// (or just left by a dialog) may not have it back yet.
inline void pressKeysAndWait(juce::Component& component, const std::string& keys)
{
    EXPECT_TRUE(pumpUntil([&] { return windowIsActive(*component.getTopLevelComponent()); }))
        << keys << ": the window never became the active one";
    struct Marker : juce::KeyListener
    {
        bool seen = false;
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override
        {
            seen = seen || key.getKeyCode() == juce::KeyPress::F12Key;
            return false;
        }
    } marker;
    juce::Component::SafePointer<juce::Component> window(component.getTopLevelComponent());
    window->addKeyListener(&marker);
    xdotool("key " + keys + " F12");
    EXPECT_TRUE(pumpUntil([&] { return marker.seen; }) && handlePostedMessages()) << keys << ": not handled";
    if (window != nullptr)
        window->removeKeyListener(&marker);
}

// Runs the message loop until the condition holds; lost once `lost` holds, whether or not the
// condition does (what it shows may be the work of the loss), failed when neither came in time.
template <typename Condition>
InputOutcome waitUnless(Condition condition, const std::function<bool()>& lost)
{
    pumpUntil([&] { return condition() || lost(); });
    return lost() ? InputOutcome::lost : condition() ? InputOutcome::landed : InputOutcome::failed;
}

// Clicks an in-place editable label (or numeric box), types the text and commits it with Return.
// Once `lost` holds (the pop-up that holds the label closed by itself) the edit is given up
// without a failure and the caller starts over, as a user would; an edit that ended while the
// pop-up was already gone counts as lost, since the label's loss of the focus commits its text
// as the Return does. Any other failure fails the test.
inline InputOutcome editLabelUnless(juce::Label& label, juce::Point<int> local, const std::string& text,
                                    const std::function<bool()>& lost)
{
    using Outcome = InputOutcome;
    // A label that took the click for part of a drag (its press and release far apart on a loaded
    // display) opens no editor, and a user clicks again.
    bool editing = false;
    for (int attempt = 0; attempt < 3 && !editing; ++attempt)
    {
        if (PointerGesture(label).click(local).performUnless(lost) == Outcome::lost)
            return Outcome::lost;
        editing = handlePostedMessages() && label.isBeingEdited();
    }
    if (lost())
        return Outcome::lost;
    if (!editing)
    {
        ADD_FAILURE() << "no editor for " << text;
        return Outcome::failed;
    }
    if (const Outcome keys = waitUnless(applicationHasKeys, lost); keys != Outcome::landed)
    {
        if (keys == Outcome::failed)
            ADD_FAILURE() << "no window of the application gets the keys";
        return keys;
    }
    xdotool("key ctrl+a type --delay 10 '" + text + "'");
    const Outcome typed = waitUnless(
        [&] {
            juce::TextEditor* editor = label.getCurrentTextEditor();
            return editor != nullptr && editor->getText() == juce::String(text);
        },
        lost);
    if (typed != Outcome::landed)
    {
        if (typed == Outcome::failed)
        {
            // What the keys met instead, for a failure seen only on a loaded display.
            const juce::TextEditor* editor = label.getCurrentTextEditor();
            const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
            ADD_FAILURE() << "not typed: " << text << "; the editor "
                          << (editor ? "shows '" + editor->getText().toStdString() + "'" : std::string("is closed"))
                          << ", the keyboard focus is on "
                          << (focused ? focused->getName().toStdString() + " (" + typeid(*focused).name() + ")"
                                      : std::string("nothing"))
                          << ", the application " << (applicationHasKeys() ? "has" : "lacks") << " the keys";
        }
        return typed;
    }
    xdotool("key Return");
    const Outcome committed = waitUnless([&] { return !label.isBeingEdited(); }, lost);
    if (committed == Outcome::failed)
        ADD_FAILURE() << "editor still open for " << text;
    else if (committed == Outcome::landed)
        handlePostedMessages();
    return committed;
}

// Clicks an in-place editable label (or numeric box), types the text and commits it with Return.
inline void editLabel(juce::Label& label, juce::Point<int> local, const std::string& text)
{
    editLabelUnless(label, local, text, [] { return false; });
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
        keepToolkitAwake();
    }

    void TearDown() override
    {
        endRunningActions();
        StartedAppTest::TearDown();
    }

    // The application's stop ends the toolkit and every timer with it: what runs by itself ends
    // first, and the event loop's waker comes back with the next start.
    static void stopApplication()
    {
        endRunningActions();
        zizuzaApp().stop();
    }

    bool startApplication()
    {
        const bool started = zizuzaApp().start("test client", errorText);
        if (started)
            keepToolkitAwake();
        return started;
    }
};

// A top-level window that shows one component at a known place on the screen, once the window
// manager has framed it and made it the active window, and it keeps the content's size.
class TestWindow : public juce::DocumentWindow
{
public:
    TestWindow(juce::Component& content, int width, int height)
        : juce::DocumentWindow("test", juce::Colour(0xff454545), 0, false)
    {
        // The X window is made only once the window has its size and place: one made at once
        // would start at the smallest size a document window allows (128 x 128), and on a loaded
        // machine such a window was seen back at that size after it had shown at its own.
        setUsingNativeTitleBar(true);
        content.setSize(width, height);
        setContentNonOwned(&content, true);
        setTopLeftPosition(100, 100);
        addToDesktop();
        setVisible(true);
        toFront(true);
        // The window manager may answer the first map with another size; the content is set again
        // until the X server, the toolkit and the content agree on the size, with no X event left
        // unhandled that could still change it.
        const bool shown = pumpUntil([&] {
            juce::ComponentPeer* peer = getPeer();
            if (!isShowing() || peer == nullptr || peer->getFrameSize().getTop() == 0 || !windowIsActive(*this))
                return false;
            const juce::Rectangle<int> onScreen =
                windowBoundsOnScreen(reinterpret_cast<unsigned long>(peer->getNativeHandle()));
            if (content.getWidth() == width && content.getHeight() == height && onScreen == peer->getBounds() &&
                onScreen.getWidth() == width && onScreen.getHeight() == height && unhandledToolkitEvents() == 0)
                return true;
            if (content.getWidth() != width || content.getHeight() != height)
                setContentComponentSize(width, height);
            return false;
        });
        EXPECT_TRUE(shown) << "the window manager did not make the test window, at its size, the active one";
    }
};

} // namespace guiTest
