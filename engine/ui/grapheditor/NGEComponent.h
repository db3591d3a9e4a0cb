#pragma once
// The drawn elements of the graph editor (boxes, pins, wires, lasso, cutter). They are no
// toolkit components: the panel owns them, paints them inside its own paint call and hit-tests
// them. Geometry is in graph units; line widths and bounds are in panel pixels.

#include <juce_gui_basics/juce_gui_basics.h>

class NodeGraphEditorPanel;

class NGEComponent
{
public:
    explicit NGEComponent(NodeGraphEditorPanel& owner) : panel(&owner) {}
    NGEComponent(const NGEComponent&) = delete;
    NGEComponent& operator=(const NGEComponent&) = delete;
    virtual ~NGEComponent() = default;

    virtual void paint(juce::Graphics& g) = 0;
    // A graph point on the element.
    virtual bool hitTest(float x, float y) = 0;
    // Whether the element overlaps the graph rectangle with the corners (x1, y1) and (x2, y2).
    virtual bool intersects(float x1, float y1, float x2, float y2) = 0;
    // The element's rectangle in panel pixels.
    virtual juce::Rectangle<int> getBounds() = 0;

    // Asks the panel to repaint the element's rectangle; from any thread (see the panel).
    void repaint();

    NodeGraphEditorPanel& getPanel() const { return *panel; }

    // A pixel rectangle grown by e on every side, out to whole pixels.
    static juce::Rectangle<int> grownPixelBounds(juce::Rectangle<float> area, float e);

protected:
    NodeGraphEditorPanel* panel;
};
