#pragma once
// A script's progress bar: "progress" in [0, 1], a negative one for the indefinite animation,
// with "text" over it. Fires no event.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaComponent.h"

// The number the bar shows. A base ahead of the toolkit bar, which reads the number while it is
// being built.
struct LuaProgressBarValue
{
    double shownProgress = 0.0;
};

class LuaProgressBar : public LuaComponent, private LuaProgressBarValue, public juce::ProgressBar
{
public:
    explicit LuaProgressBar(LuaApiContext* context);
    ~LuaProgressBar() override;

    bool applyProperties() override;
    double displayedProgress() const { return shownProgress; }
};
