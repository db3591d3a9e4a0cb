#pragma once
// A tab container: one tab per child, each child in a placeholder page. The tabs are rebuilt on
// every application of the properties; every change of the current tab, by the user or by the
// code, sets "currentTab" and fires TAB_CHANGE. A tab whose name is missing or empty is called
// "Tab" and its number, so that tabs and pages stay in step (the tab bar takes no empty name).

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/gui/LuaComponentContainer.h"

class LuaTabs : public LuaComponentContainer, public juce::TabbedComponent
{
public:
    static constexpr int tabBarDepth = 24;

    explicit LuaTabs(LuaApiContext* context);

    bool applyProperties() override;
    void layoutChildren() override;
    void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    void paint(juce::Graphics& g) override;

private:
    juce::String tabName(size_t index) const;
};
