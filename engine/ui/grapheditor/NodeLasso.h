#pragma once
// The rubber-band rectangle that selects the boxes it touches. Kept in graph units, so it stays
// on the graph while the view scrolls.

#include "ui/grapheditor/NGEComponent.h"

class NodeLasso : public NGEComponent
{
public:
    explicit NodeLasso(NodeGraphEditorPanel& panel) : NGEComponent(panel) {}

    void begin(juce::Point<float> graphPoint);
    void setCorners(juce::Point<float> a, juce::Point<float> b);
    void end();
    bool isActive() const { return active; }
    // Whether an active lasso overlaps the element (boxes only: pins and wires never answer true).
    bool touches(NGEComponent& element) const;
    juce::Rectangle<float> getRectangle() const { return rectangle; }

    void paint(juce::Graphics& g) override;
    bool hitTest(float, float) override { return false; }
    bool intersects(float, float, float, float) override { return false; }
    juce::Rectangle<int> getBounds() override;

private:
    juce::Rectangle<float> rectangle;
    bool active = false;
};
