#pragma once
// Test support of the script editor: counts the titles a window is given while it is watched.

#include <juce_gui_basics/juce_gui_basics.h>

namespace luaScriptingTest
{
class TitleChangeCounter : public juce::ComponentListener
{
public:
    explicit TitleChangeCounter(juce::Component& watchedIn) : watched(watchedIn) { watched.addComponentListener(this); }
    ~TitleChangeCounter() override { watched.removeComponentListener(this); }
    TitleChangeCounter(const TitleChangeCounter&) = delete;
    TitleChangeCounter& operator=(const TitleChangeCounter&) = delete;

    void componentNameChanged(juce::Component&) override { ++changes; }

    int changes = 0;

private:
    juce::Component& watched;
};
} // namespace luaScriptingTest
