#include "ui/ProgressBarComponent.h"

void ProgressBarComponent::setMode(int newMode)
{
    mode = newMode;
    if (mode == busyMode)
        startTimer(busyTickMilliseconds);
    else
        stopTimer();
    repaint();
}

void ProgressBarComponent::setPercent(int newPercent)
{
    if (mode == percentageMode)
    {
        percent = juce::jlimit(0, 100, newPercent);
        phase = 0;
    }
    repaint();
}

void ProgressBarComponent::timerCallback()
{
    phase = (phase + 1) % stripePeriod;
    repaint();
}

void ProgressBarComponent::paint(juce::Graphics& g)
{
    if (mode != percentageMode && mode != busyMode)
        return;
    g.setColour(juce::Colour(drawingColour));
    g.drawRect(getLocalBounds(), 1);
    if (mode == busyMode)
        paintBusyStripes(g);
    else if (percent > 0)
        g.fillRect(2, 2, int(float(getWidth() - 4) * (float(percent) / 100.0f)), getHeight() - 4);
}

void ProgressBarComponent::paintBusyStripes(juce::Graphics& g) const
{
    const int width = getWidth();
    const float height = float(getHeight());
    const juce::Graphics::ScopedSaveState clipped(g);
    g.reduceClipRegion(2, 2, width - 4, getHeight() - 4);
    for (int offset = -stripePeriod; offset < width; offset += stripePeriod)
    {
        const float x0 = float(phase + offset);
        juce::Path stripe;
        stripe.startNewSubPath(x0, height);
        stripe.lineTo(x0 + 10.0f, height);
        stripe.lineTo(x0 + 20.0f, 0.0f);
        stripe.lineTo(x0 + 10.0f, 0.0f);
        stripe.closeSubPath();
        g.fillPath(stripe);
    }
}
