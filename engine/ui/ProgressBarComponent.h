#pragma once
// A small progress display: an outlined bar filled to a percentage, or, in busy mode, stripes
// that move right while the length of the work is unknown.

#include <juce_gui_basics/juce_gui_basics.h>

class ProgressBarComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int percentageMode = 0;
    static constexpr int busyMode = 1;
    static constexpr int busyTickMilliseconds = 100;
    // The stripes repeat every this many pixels, and the animation every this many ticks.
    static constexpr int stripePeriod = 20;
    static constexpr juce::uint32 drawingColour = 0xff909090;

    ProgressBarComponent() = default;

    // Other modes than the two draw nothing.
    void setMode(int newMode);
    int getMode() const { return mode; }
    // Takes effect in percentage mode only, clamped to 0..100; repaints in any mode.
    void setPercent(int newPercent);
    int getPercent() const { return percent; }
    int getPhase() const { return phase; }

    void paint(juce::Graphics& g) override;
    void resized() override { repaint(); }

private:
    int mode = percentageMode;
    int percent = 0;
    int phase = 0;

    void timerCallback() override;
    void paintBusyStripes(juce::Graphics& g) const;
};
