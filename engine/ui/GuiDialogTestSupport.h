#pragma once
// Test support for modal dialogs on the virtual display: a modal dialog runs its own message
// loop on the test's thread, so what a user does to it is set up beforehand and runs from timers
// that fire inside that loop: each action waits for what it needs (the dialog shown, the value
// arrived), and the clicks are gestures that wait for their own arrival.

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/GuiTestSupport.h"

namespace guiTest
{

// Runs the shell command in the background: the message thread must go on to see its effects.
inline void runInBackground(const std::string& command)
{
    std::system(("(" + command + ") >/dev/null 2>&1 &").c_str());
}

// The modal dialog of the type on the screen, the one the user works now; null while there is
// none (a dialog that was just closed may still be on the desktop for a moment).
template <typename Dialog>
Dialog* shownDialog()
{
    auto* dialog = findOnDesktop<Dialog>();
    return dialog != nullptr && dialog->isShowing() && dialog->isCurrentlyModal(true) ? dialog : nullptr;
}

// Runs the action on the modal dialog of the type once it is on the screen (and has been for the
// settling time).
template <typename Dialog>
void actOnDialog(std::function<void(Dialog&)> action, int settle = 0)
{
    actWhen([] { return shownDialog<Dialog>() != nullptr; },
            [action] {
                if (Dialog* dialog = shownDialog<Dialog>())
                    action(*dialog);
            },
            "a dialog on the screen", settle);
}

inline juce::TextButton* buttonOf(juce::Component& dialog, const juce::String& text)
{
    for (juce::Component* child : dialog.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button;
        if (juce::TextButton* deeper = buttonOf(*child, text))
            return deeper;
    }
    return nullptr;
}

// Does the user's act until it is over, and again after a pause while it is not, as a user
// presses or clicks again when the first went nowhere: the window manager sometimes hands a
// dialog that has just opened no key events though it reports the dialog active, and a loaded
// display can lose a click or a key. Each time waits for its condition (the keyboard, the last
// click done).
class AgainUntil : private juce::Timer
{
public:
    AgainUntil(std::function<bool()> overIn, juce::uint32 pauseIn, std::function<bool()> mayActIn,
               std::function<void()> actIn)
        : over(std::move(overIn)), pause(pauseIn), mayAct(std::move(mayActIn)), act(std::move(actIn))
    {
        startTimer(20);
    }
    ~AgainUntil() override { stopTimer(); }
    AgainUntil(const AgainUntil&) = delete;
    AgainUntil& operator=(const AgainUntil&) = delete;

private:
    std::function<bool()> over;
    juce::uint32 pause;
    std::function<bool()> mayAct;
    std::function<void()> act;
    std::optional<juce::uint32> actedAt;

    void timerCallback() override
    {
        if (over())
        {
            stopTimer();
            return;
        }
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        if ((!actedAt || now - *actedAt >= pause) && mayAct())
        {
            act();
            actedAt = now;
        }
    }
};

// Does the act while the dialog is open, again after the pause while it stays open.
inline void againUntilClosed(juce::Component& dialog, juce::uint32 pause, std::function<bool()> mayAct,
                             std::function<void()> act)
{
    juce::Component::SafePointer<juce::Component> shown(&dialog);
    keepRunning(std::make_shared<AgainUntil>([shown] { return shown == nullptr || !shown->isShowing(); }, pause,
                                             std::move(mayAct), std::move(act)));
}

// Clicks the middle of the part as a user would, from the message loop: the gesture waits for its
// own arrival, and aims again should the window manager move the dialog under the pointer.
inline std::shared_ptr<PointerGesture> clickPart(juce::Component& part)
{
    auto gesture = std::make_shared<PointerGesture>(part);
    gesture->click(part.getLocalBounds().getCentre());
    startGesture(gesture);
    return gesture;
}

// Clicks the dialog's button of the text; a dialog without it fails the test.
inline void clickDialogButton(juce::Component& dialog, const juce::String& text)
{
    if (juce::TextButton* button = buttonOf(dialog, text))
        clickPart(*button);
    else
        ADD_FAILURE() << "no button '" << text << "' in the dialog '" << dialog.getName() << "'";
}

// Clicks the dialog's button of the text while the dialog is open, again five seconds after a
// click that has ended and left it open.
inline void clickDialogButtonUntilClosed(juce::Component& dialog, const juce::String& text)
{
    juce::TextButton* found = buttonOf(dialog, text);
    if (found == nullptr)
    {
        ADD_FAILURE() << "no button '" << text << "' in the dialog '" << dialog.getName() << "'";
        return;
    }
    juce::Component::SafePointer<juce::TextButton> button(found);
    auto last = std::make_shared<std::shared_ptr<PointerGesture>>();
    againUntilClosed(dialog, 5000, [last] { return *last == nullptr || (*last)->finished(); },
                     [button, last] {
                         if (button != nullptr)
                             *last = clickPart(*button);
                     });
}

// Presses the keys once the application has the keyboard (a key pressed while another window has
// it goes there), from the message loop.
inline void pressKeysWhenTheApplicationHasThem(const std::string& keys)
{
    actWhen(applicationHasKeys, [keys] { xdotool("key " + keys); }, "the keyboard for: " + keys);
}

// Presses the keys while the dialog is open, again every two seconds, each time once the
// application has the keyboard.
inline void pressKeysUntilClosed(juce::Component& dialog, const std::string& keys)
{
    againUntilClosed(dialog, 2000, applicationHasKeys, [keys] { xdotool("key " + keys); });
}

// Presses the keys, from the message loop, until what they open is there: each time once the
// window is the active one (a key pressed before the window manager has given it back the keys
// goes elsewhere, or nowhere), again every two seconds while nothing came of it.
inline void pressKeysUntil(juce::Component& window, const std::string& keys, std::function<bool()> opened)
{
    juce::Component::SafePointer<juce::Component> target(&window);
    keepRunning(std::make_shared<AgainUntil>(
        std::move(opened), 2000, [target] { return target != nullptr && windowIsActive(*target); },
        [keys] { xdotool("key " + keys); }));
}

// Types the file's path into the chooser's file name box and presses Return, which moves the
// chooser to the file's folder and leaves the name in the box; once it shows them, confirm takes
// the file (a second Return, a click on Save).
inline void typePathIntoChooser(juce::FileChooserDialogBox& dialog, const juce::File& file,
                                std::function<void(juce::FileChooserDialogBox&)> confirm)
{
    juce::Component::SafePointer<juce::FileChooserDialogBox> shown(&dialog);
    juce::Component::SafePointer<juce::TextEditor> box(findChild<juce::TextEditor>(dialog));
    juce::Component::SafePointer<juce::FileBrowserComponent> browser(findChild<juce::FileBrowserComponent>(dialog));
    if (box == nullptr || browser == nullptr)
    {
        ADD_FAILURE() << "the chooser has no file name box";
        return;
    }
    // The click that gives the box the keyboard, again two seconds after one that ended without
    // it: a click on a dialog that the window manager is still placing can miss the box.
    auto boxHasKeys = [box] { return box != nullptr && box->hasKeyboardFocus(false) && applicationHasKeys(); };
    auto last = std::make_shared<std::shared_ptr<PointerGesture>>();
    keepRunning(std::make_shared<AgainUntil>([box, boxHasKeys] { return box == nullptr || boxHasKeys(); }, 2000,
                                             [last] { return *last == nullptr || (*last)->finished(); },
                                             [box, last] {
                                                 if (box != nullptr)
                                                     *last = clickPart(*box);
                                             }));
    const std::string path = file.getFullPathName().toStdString();
    actWhen(boxHasKeys,
            [shown, box, browser, file, path, confirm] {
                xdotool("key ctrl+a type --delay 10 '" + path + "'");
                xdotool("key Return");
                actWhen(
                    [shown, box, browser, file] {
                        return shown != nullptr && browser != nullptr && box != nullptr &&
                               browser->getRoot() == file.getParentDirectory() &&
                               box->getText() == file.getFileName();
                    },
                    [shown, confirm] {
                        if (shown != nullptr)
                            confirm(*shown);
                    },
                    "the chooser in the folder of " + path);
            },
            "the chooser's file name box with the keyboard");
}

// Ends every modal loop still running when the time is up, so that a dialog nobody answered
// fails the test instead of hanging it. A timer of its own: nothing is left pending after it.
class ModalWatchdog : private juce::Timer
{
public:
    explicit ModalWatchdog(int milliseconds) { startTimer(milliseconds); }
    ~ModalWatchdog() override { stopTimer(); }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

    // The time ran out: what ended the dialogs was the watchdog, not the test's input.
    bool fired() const { return hasFired; }

private:
    bool hasFired = false;

    void timerCallback() override
    {
        stopTimer();
        hasFired = true;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }
};

} // namespace guiTest
