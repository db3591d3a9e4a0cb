#pragma once
// The freehand line that cuts the wires it crosses. Kept in panel pixels: each graph point is
// converted once when it is added, so the crossing test has the same tolerance on screen at
// every zoom.

#include <vector>

#include "ui/grapheditor/NGEComponent.h"

class ConnectorComponent;

class ConnectionCutter : public NGEComponent
{
public:
    explicit ConnectionCutter(NodeGraphEditorPanel& panel) : NGEComponent(panel) {}

    juce::Point<float> toScreen(juce::Point<float> graphPoint) const;
    void begin(juce::Point<float> graphPoint);
    void addPoint(juce::Point<float> graphPoint);
    // Repaints the whole cut line it held.
    void end();
    bool isActive() const { return active; }
    bool cuts(ConnectorComponent& wire);
    const std::vector<juce::Point<float>>& getPoints() const { return points; }

    void paint(juce::Graphics& g) override;
    bool hitTest(float, float) override { return false; }
    bool intersects(float, float, float, float) override { return false; }
    juce::Rectangle<int> getBounds() override;

private:
    bool active = false;
    juce::Rectangle<float> bounds;
    std::vector<juce::Point<float>> points;
};
