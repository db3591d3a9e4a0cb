#pragma once
// The material database window "Zizuza DB" a client of the exported interface opens: a modeless
// dialog with an empty tabbed frame for now, that tells the client's callback when its close
// button closes it. Escape only hides it. It remembers its last place and size for the next one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/windows/WindowStateRestore.h"

class ApiDbInternalView : public juce::Component
{
public:
    ApiDbInternalView();

    void resized() override;
    juce::TabbedComponent& tabs() { return tabbed; }

private:
    juce::TabbedComponent tabbed{juce::TabbedButtonBar::TabsAtTop};
};

class ApiDbView : public juce::DialogWindow
{
public:
    using Callback = void (*)(void* userData, bool closed);

    // The root graph and the flag are accepted for the pages to come; they change nothing yet.
    ApiDbView(int rootGraphId, Callback callback, void* userData, bool flag);
    ~ApiDbView() override;

    // Tells the callback, stores the window's state for the next window and hides it.
    void closeButtonPressed() override;
    void invokeCallback(bool closed);

    ApiDbInternalView& view() { return content; }

    static juce::String& windowState();

private:
    ApiDbInternalView content;
    Callback callback;
    void* userData;
    std::unique_ptr<WindowStateRestore> restore;
};
