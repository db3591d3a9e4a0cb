#pragma once
// The items of the script editor's toolbar: ten image buttons with fixed ids that report their
// clicks to the editor.

#include <juce_gui_basics/juce_gui_basics.h>

namespace LuaScriptingToolbarItem {
constexpr int newScript = 1000;
constexpr int open = 1001;
constexpr int save = 1002;
constexpr int saveAs = 1003;
constexpr int reload = 1004;
constexpr int run = 1005;
constexpr int stop = 1006;
constexpr int copyOutput = 1007;
constexpr int browse = 1008;
constexpr int inspect = 1009;
} // namespace LuaScriptingToolbarItem

class LuaScriptingToolbarItemFactory : public juce::ToolbarItemFactory
{
public:
    // The editor hears every item's clicks; it must outlive the items.
    explicit LuaScriptingToolbarItemFactory(juce::Button::Listener* editor);

    void getAllToolbarItemIds(juce::Array<int>& ids) override;
    void getDefaultItemSet(juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem(int itemId) override;

private:
    juce::Button::Listener* editor;
};
