#pragma once
// The animation controls under the render view: the frame rate, the shutter interval (in
// seconds or as a share of one frame) with its alignment, and the time slider in seconds or
// frames. They edit the current project's settings node and two display preferences, set the
// time of the project's root graphs, and follow edits made elsewhere. Message thread only.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "nodes/AttributeIds.h"
#include "nodes/ChangeEvent.h"
#include "ui/NumericBox.h"
#include "ui/UeberSlider.h"

class Node;
class RenderViewComponent;

class TimeComponent : public juce::Component,
                      public UeberSliderListener,
                      public NumericBoxListener,
                      public juce::ComboBox::Listener,
                      public TimeObserver,
                      public NodeItemObserver
{
public:
    // Ids of the mode boxes' items.
    static constexpr int shutterSeconds = 1, shutterPercent = 2;
    static constexpr int timeInSeconds = 1, timeInFrames = 2;

    explicit TimeComponent(RenderViewComponent& owner);
    ~TimeComponent() override;

    NumericBox& frameRateBox() { return frameRate; }
    NumericBox& shutterBox() { return shutter; }
    UeberSlider& timeSlider() { return slider; }
    juce::ComboBox& alignmentBox() { return alignment; }
    juce::ComboBox& shutterModeBox() { return shutterMode; }
    juce::ComboBox& timeModeBox() { return timeMode; }
    float currentTime() const { return time; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    void ueberSliderValueChanged(UeberSlider* changed) override;
    void ueberSliderDragEnded(UeberSlider* changed) override;
    void numericBoxValueChanged(NumericBox* changed) override;
    void numericBoxDragEnded(NumericBox* changed) override;
    void comboBoxChanged(juce::ComboBox* changed) override;
    void timeChanged(const TimeChange& change) override;
    void notify(const ChangeEvent& event, void* userData) override;

private:
    // Frames per second for the slider: a rate of 0 counts as 1000.
    float framesPerSecond() const;
    void showTime();
    void updateShutterBox();
    void updateTimeSlider();
    void readTimeSpan();
    void frameRateChanged();
    void shutterChanged();
    void storeDisplayMode(AttributeId id, int mode);
    static Node& settings();

    NumericBox frameRate{0.001};
    NumericBox shutter{0.001};
    UeberSlider slider{false};
    juce::Label frameRateLabel{"fps", "FPS:"};
    juce::ComboBox alignment{"shutteralign"};
    juce::ComboBox shutterMode{"shutter"};
    juce::ComboBox timeMode{"time"};
    float spanStart = 0.0f, spanEnd = 0.0f;
    float time = 0.0f;
    RenderViewComponent& view;
    Node* observedSettings = nullptr;
};
