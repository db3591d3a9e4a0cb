#include "lua/browser/LuaApiBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

#include "lua/browser/LuaApiBrowserWindow.h"
#include "lua/browser/LuaApiTabComponent.h"

namespace {

// Not a smart pointer: a static one would delete the window at process exit, after the toolkit
// has gone. destroyLuaApiBrowser deletes it, and the application's stop calls that.
LuaApiBrowserWindow* browserWindowInstance = nullptr;

} // namespace

bool showLuaApiBrowser(juce::Component* parent, const LuaApiBrowserTarget* target)
{
    bool opened = true;
    if (browserWindowInstance != nullptr)
        opened = !browserWindowInstance->isVisible();
    else
    {
        browserWindowInstance = new LuaApiBrowserWindow();
        if (parent != nullptr)
            browserWindowInstance->centreAroundComponent(parent, browserWindowInstance->getWidth(), browserWindowInstance->getHeight());
        browserWindowInstance->fillSearchIndex();
    }
    if (target != nullptr)
        browserWindowInstance->tabs().showTarget(*target);
    browserWindowInstance->setVisible(true);
    browserWindowInstance->toFront(true);
    return opened;
}

bool showLuaApiBrowser(juce::Component* parent, const LuaApiBrowserTarget& target)
{
    return showLuaApiBrowser(parent, &target);
}

void hideLuaApiBrowser()
{
    if (browserWindowInstance != nullptr)
        browserWindowInstance->setVisible(false);
}

void destroyLuaApiBrowser()
{
    // Whatever the window's destruction sets off finds no window any more.
    std::unique_ptr<LuaApiBrowserWindow> doomed(std::exchange(browserWindowInstance, nullptr));
}

LuaApiBrowserWindow* luaApiBrowserWindow()
{
    return browserWindowInstance;
}
