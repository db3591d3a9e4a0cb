#pragma once
// The two tabs of the API browser: "Lua API", the module view, and "Items", the node and graph
// types. Targets from callers and from the search land here.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/browser/LuaApiBrowserTarget.h"

class LuaApiBrowserComponent;
class NodeItemBrowser;

class LuaApiTabComponent : public juce::TabbedComponent
{
public:
    static constexpr int moduleTab = 0;
    static constexpr int itemTab = 1;

    LuaApiTabComponent();

    // An item target goes to the "Items" tab, any other to the module view; the tab is selected.
    void showTarget(const LuaApiBrowserTarget& target);

    LuaApiBrowserComponent& moduleView() const { return modules; }
    NodeItemBrowser& itemView() const { return items; }

private:
    LuaApiBrowserComponent& modules;
    NodeItemBrowser& items;
};
