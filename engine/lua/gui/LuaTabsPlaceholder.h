#pragma once
// The content of one tab of a tab container: holds the child's JUCE side (not owned; it only
// leaves when the placeholder goes) where the child's "x", "y", "width" and "height" put it.

#include <juce_gui_basics/juce_gui_basics.h>

class LuaComponent;

class LuaTabsPlaceholder : public juce::Component
{
public:
    explicit LuaTabsPlaceholder(LuaComponent& child);

    void resized() override;

private:
    LuaComponent& child;
    juce::Component::SafePointer<juce::Component> side;
};
