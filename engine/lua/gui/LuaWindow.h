#pragma once
// The top-level script component: a dialog window whose content holds the children where their
// "x", "y", "width" and "height" put them. showWindow runs its modal loop inside the script's
// call; the loop ends when the window is closed (closeWindow, the title bar's close button),
// hidden (the escape key), when a mouse or binding callback left an error, or when the script
// must stop. Closing only hides: the window can be shown again.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/gui/LuaComponentContainer.h"

class LuaWindow : public LuaComponentContainer, public juce::DialogWindow
{
public:
    explicit LuaWindow(LuaApiContext* context);
    ~LuaWindow() override;

    bool applyProperties() override;
    void layoutChildren() override;

    // Shows the window modally and returns, once the wait ended, the results reference of the
    // close (LUA_NOREF when it was closed by the user or the wait ended otherwise). The window is
    // hidden and no longer modal afterwards.
    int show();
    // Ends the modal state with the results reference; a hidden window ignores it.
    void close(int resultsReference);
    void closeButtonPressed() override;

    juce::Component& content() { return *contentComponent; }

private:
    // Owned by the window once it is set as its content.
    juce::Component* contentComponent;
    int resultsRef;

    bool waitGoesOn() const;
};
