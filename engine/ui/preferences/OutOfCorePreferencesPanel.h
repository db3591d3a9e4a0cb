#pragma once
// The "Out-of-core" page of the preferences: whether textures that do not fit on the GPU may
// stay in page-locked RAM, how much RAM they may take and how much GPU memory stays free, over
// a live chart of the machine's RAM (this application, out-of-core textures, the rest of the
// system, and what the limit leaves free).

#include <cstdint>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NumericBox.h"

class Node;

class OutOfCorePreferencesPanel : public juce::Component,
                                  private juce::Timer,
                                  public juce::Button::Listener,
                                  public NumericBoxListener
{
public:
    // The figures the chart shows, in bytes.
    struct MemoryFigures
    {
        std::uint64_t total = 0;    // physical memory
        std::uint64_t used = 0;     // in use by the whole system
        std::uint64_t resident = 0; // of this process
        std::uint64_t outOfCore = 0;
    };
    // The widths of the chart's segments in pixels, each cut to the room the earlier ones left.
    struct Segments
    {
        float own = 0, outOfCore = 0, others = 0, freeLimit = 0;
        std::uint64_t ownBytes = 0, othersBytes = 0, freeLimitBytes = 0;
    };
    static Segments segmentsFor(const MemoryFigures& figures, std::uint64_t limit, float barWidth);
    static MemoryFigures machineFigures();

    // A null node stands for the null node.
    explicit OutOfCorePreferencesPanel(Node* localPreferences);
    ~OutOfCorePreferencesPanel() override;

    void loadSettings();
    void storeSettings();
    // Where the chart's figures come from (the machine's, unless a test says otherwise).
    void setFigureSource(std::function<MemoryFigures()> source);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void numericBoxValueChanged(NumericBox* box) override;

    juce::ToggleButton& enableToggle() { return enable; }
    NumericBox& ramLimitBox() { return ramBox; }
    NumericBox& headroomLimitBox() { return headroomBox; }
    // The RAM limit the chart counts with: the box's, while the toggle is on.
    std::uint64_t chartLimit() const;

private:
    Node* node;
    juce::GroupComponent settingsGroup{{}, "Settings"};
    juce::GroupComponent usageGroup{{}, "RAM memory usage"};
    juce::Label description;
    juce::ToggleButton enable{"Enable out of core textures"};
    juce::Label ramLabel{{}, "RAM usage limit [GB]:"};
    juce::Label headroomLabel{{}, "GPU head room [MB]:"};
    NumericBox headroomBox{0.001};
    NumericBox ramBox{0.001};
    std::function<MemoryFigures()> figureSource;
    juce::Image hatch;

    void timerCallback() override;
    void updateEnabledBoxes();
};
