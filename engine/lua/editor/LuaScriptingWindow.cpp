/*
 * Keeps at most one script editor window reachable through a module pointer, which the constructor
 * sets and the destructor clears. The free functions work on that pointer: opening creates the
 * window on demand, and the closing and loading functions put the unsaved-changes question to the
 * editor first.
 */
#include "lua/editor/LuaScriptingWindow.h"

#include "lua/editor/LuaScriptingComponent.h"
#include "ui/AppLookAndFeel.h"

namespace
{
LuaScriptingWindow* openWindow = nullptr;
constexpr juce::uint32 windowBackground = 0xff484848;
} // namespace

LuaScriptingWindow::LuaScriptingWindow()
    : juce::DocumentWindow("Unnamed Script - Lua Scripting", juce::Colour(windowBackground),
                           juce::DocumentWindow::allButtons, true),
      content(new juce::LuaScriptingComponent())
{
    openWindow = this;
    AppLookAndFeel::setUpDocumentWindow(*this, true);
    setResizeLimits(700, 600, 20000, 20000);
    // The window owns the content from here on; the member stays a plain pointer for access.
    setContentOwned(content, true);
    content->updateTitle();
    centreWithSize(juce::LuaScriptingComponent::initialWidth, juce::LuaScriptingComponent::initialHeight);
}

LuaScriptingWindow::~LuaScriptingWindow()
{
    if (openWindow == this)
        openWindow = nullptr;
}

LuaScriptingWindow* LuaScriptingWindow::instance()
{
    return openWindow;
}

void LuaScriptingWindow::closeButtonPressed()
{
    // The running check comes first, so no question appears while a script runs.
    if (content->isRunning() || !content->askToSaveChanges("Exit Editor"))
        return;
    // No member may be touched after this.
    delete this;
}

void openLuaScriptingWindow()
{
    if (openWindow == nullptr)
        new LuaScriptingWindow(); // owned through the module pointer until closed
    openWindow->setVisible(true);
    openWindow->toFront(true);
}

bool closeLuaScriptingWindow(const juce::String& title)
{
    if (openWindow == nullptr)
        return true;
    openWindow->toFront(false);
    return openWindow->editor().askToSaveChanges(title);
}

bool editNodeItemScript(Zizuza::ApiItem* item)
{
    openLuaScriptingWindow();
    if (!openWindow->editor().askToSaveChanges("Load node item script"))
        return false;
    openWindow->editor().loadNodeItemScript(item);
    return true;
}

void deleteLuaScriptingWindow()
{
    // Without a window this deletes null, which does nothing; otherwise the destructor resets the
    // pointer.
    delete openWindow;
}
