#pragma once
// The one script editor window and the entry points that open it: the main window's script
// menu, the question before the application quits, and the node inspector's script editing.

#include <juce_gui_basics/juce_gui_basics.h>

#include "api/zizuza.h"

namespace juce { class LuaScriptingComponent; }

class LuaScriptingWindow : public juce::DocumentWindow
{
public:
    LuaScriptingWindow();
    ~LuaScriptingWindow() override;

    // Ignored while a script started from the editor runs; otherwise the window goes once the
    // user has settled unsaved changes.
    void closeButtonPressed() override;

    juce::LuaScriptingComponent& editor() const { return *content; }

    // The open window, or null.
    static LuaScriptingWindow* instance();

private:
    juce::LuaScriptingComponent* content;
};

void openLuaScriptingWindow();
// True at once without a window; otherwise the answer to the unsaved-changes question. The
// window stays open.
bool closeLuaScriptingWindow(const juce::String& title);
// False when the user cancelled the unsaved-changes question.
bool editNodeItemScript(Zizuza::ApiItem* item);
// Deletes the window without asking: for the application's stop.
void deleteLuaScriptingWindow();
