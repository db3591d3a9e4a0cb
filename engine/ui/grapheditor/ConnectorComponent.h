#pragma once
// A wire of the graph editor from an output (start) to an input (end): a vertical cubic curve
// with a wide invisible hit band (10 units), drawn in pixels whatever the zoom.

#include "ui/grapheditor/NGEComponent.h"

class ConnectorComponent : public NGEComponent
{
public:
    ConnectorComponent(NodeGraphEditorPanel& panel, juce::Colour colour);
    // Repaints where the wire was.
    ~ConnectorComponent() override;

    void paint(juce::Graphics& g) override;
    // Within 5 units of the curve, more than 7 units from either end (presses near an end reach
    // the pin).
    bool hitTest(float x, float y) override;
    bool intersects(float, float, float, float) override { return false; }
    juce::Rectangle<int> getBounds() override;

    void setStartPoint(juce::Point<float> point);
    void setEndPoint(juce::Point<float> point);
    void setBothEnds(juce::Point<float> point);
    juce::Point<float> getStartPoint() const { return start; }
    juce::Point<float> getEndPoint() const { return end; }
    void setPendingStyle(bool dashedStyle, bool translucentStyle);
    void setHighlighted(bool flag) { highlighted = flag; }
    bool isHighlighted() const { return highlighted; }
    juce::Colour getColour() const { return colour; }
    // The distances of a graph point to the start and to the end.
    std::pair<float, float> getDistancesToEnds(float x, float y) const;
    const juce::Path& getCurve() const { return curve; }
    // The line width in pixels at the zoom.
    float lineWidth(float zoom) const;

private:
    juce::Point<float> start;
    juce::Point<float> end;
    juce::Path curve;
    bool highlighted = false;
    bool dashed = false;
    bool translucent = false;
    juce::Colour colour;

    void rebuildPath();
};
