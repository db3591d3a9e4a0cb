/*
 * Lays out one row for a running script: a kill button, a progress bar that exists only while
 * progress is reported, and a label. updateStatus changes the label and the bar and then calls
 * resized, which places the children and fits the row's own width to them. The button passes its
 * click to the script manager.
 */
#include "lua/editor/ScriptStatusItem.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "lua/LuaScriptManager.h"
#include "nodes/FloatConversion.h"

namespace scriptStatusItem
{
constexpr int killButtonWidth = 60;
constexpr int barWidth = 100;
constexpr int itemHeight = 20;
} // namespace scriptStatusItem

ScriptStatusItem::ScriptStatusItem(const juce::String& scriptName, LuaScriptManager* manager)
    : killButton("Kill", "Kill"), nameLabel("Name Label", "Running: " + scriptName), scriptManager(manager)
{
    killButton.setButtonText("Kill");
    killButton.addListener(this);
    addAndMakeVisible(killButton);
    nameLabel.setJustificationType(juce::Justification::centredLeft);
    nameLabel.setEditable(false, false, false);
    addAndMakeVisible(nameLabel);
    resized();
}

ScriptStatusItem::~ScriptStatusItem()
{
    killButton.removeListener(this);
}

void ScriptStatusItem::updateStatus(const std::string& text, bool hasProgress, float progress)
{
    nameLabel.setText(utf8ToJuceString(text.c_str()), juce::dontSendNotification);
    if (hasProgress)
        showProgress(progress);
    else
        progressBar.reset();
    resized();
}

// A negative value means progress of unknown extent and shows the busy mode; otherwise the
// fraction becomes a percentage, 0.5 giving 50.
void ScriptStatusItem::showProgress(float progress)
{
    if (progressBar == nullptr)
    {
        progressBar = std::make_unique<ProgressBarComponent>();
        addAndMakeVisible(*progressBar);
    }
    if (progress < 0.0f)
    {
        if (progressBar->getMode() != ProgressBarComponent::busyMode)
            progressBar->setMode(ProgressBarComponent::busyMode);
        return;
    }
    // Leaves the busy mode once a real value arrives.
    if (progressBar->getMode() == ProgressBarComponent::busyMode)
        progressBar->setMode(ProgressBarComponent::percentageMode);
    progressBar->setPercent(truncateToInt(double(progress) * 100.0));
}

// Measured from the current text, so the text must be set before resized runs. Longer text is
// capped at maximumLabelWidth.
int ScriptStatusItem::labelWidth()
{
    const juce::Font font = nameLabel.getLookAndFeel().getLabelFont(nameLabel);
    const int width = font.getStringWidth(nameLabel.getText()) + nameLabel.getBorderSize().getLeftAndRight() + 1;
    return std::min(width, maximumLabelWidth);
}

void ScriptStatusItem::resized()
{
    killButton.setBounds(0, 2, scriptStatusItem::killButtonWidth, 16);
    int x = scriptStatusItem::killButtonWidth;
    if (progressBar != nullptr)
    {
        progressBar->setBounds(x, 4, scriptStatusItem::barWidth, 12);
        x += scriptStatusItem::barWidth;
    }
    const int width = labelWidth();
    nameLabel.setBounds(x, 2, width, 16);
    // A changed size makes JUCE call resized again. The second pass computes the same width, so it
    // ends there. With a bar and an 80-pixel label the row is 60 + 100 + 80 = 240 wide.
    setSize(x + width, scriptStatusItem::itemHeight);
}

void ScriptStatusItem::buttonClicked(juce::Button* button)
{
    // The manager may be null; the click then does nothing.
    if (button == &killButton && scriptManager != nullptr)
        scriptManager->abortRunningScript();
}
