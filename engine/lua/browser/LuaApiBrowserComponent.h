#pragma once
// The "Lua API" tab of the API browser: the modules of the registry, the members of the chosen
// module and a documentation pane that renders the chosen member. It only reads the registry.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

class LuaApiBrowserComponent : public juce::Component
{
public:
    LuaApiBrowserComponent();
    ~LuaApiBrowserComponent() override;

    // Lists the module's members and selects the first row, its description.
    void selectModule(const std::string& module);
    // Selects the member's row after choosing its module (the description when the member has
    // no row); the module list keeps its own selection.
    void showMember(const std::string& module, const std::string& member);
};
