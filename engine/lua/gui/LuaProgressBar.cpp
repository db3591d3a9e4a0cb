/*
 * Maps a script's progress and text onto the JUCE bar, which keeps a reference to shownProgress
 * and so follows later assignments to it.
 */
#include "lua/gui/LuaProgressBar.h"

#include "base/Utf8Text.h"
#include "lua/gui/LuaProgressBarProperties.h"

namespace {
// A progress of 1 or more shows as a full bar, kept just below 1.
constexpr double fullProgress = 0.999999999;
}

LuaProgressBar::LuaProgressBar(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaProgressBarProperties>()), juce::ProgressBar(shownProgress)
{
    setPercentageDisplay(false);
}

LuaProgressBar::~LuaProgressBar() = default;

bool LuaProgressBar::applyProperties()
{
    const float progress = LuaComponent::properties().get("progress").value().getFloat();
    // For example -0.1 becomes -1.0, 0.25 stays as it is and 1.5 becomes 0.999999999.
    shownProgress = progress < 0.0f ? -1.0 : (progress >= 1.0f ? fullProgress : double(progress));
    setTextToDisplay(utf8ToJuceString(LuaComponent::properties().get("text").value().getString()));
    return true;
}
