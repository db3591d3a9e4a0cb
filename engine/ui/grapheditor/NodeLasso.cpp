/*
 * Keeps the selection rectangle in graph units and turns it into pixels through the panel's view
 * only for bounds and painting.
 */
#include "ui/grapheditor/NodeLasso.h"

#include <cmath>

#include "ui/grapheditor/NodeGraphEditorPanel.h"

namespace nodeLassoDetail
{
const juce::Colour shapeColour(0xffa08000);
} // namespace nodeLassoDetail

void NodeLasso::begin(juce::Point<float> graphPoint)
{
    active = true;
    rectangle = {graphPoint.x, graphPoint.y, 0.0f, 0.0f};
    repaint();
}

void NodeLasso::setCorners(juce::Point<float> a, juce::Point<float> b)
{
    // Asked for before and after the change, so that both the old and the new area are drawn
    // again.
    repaint();
    rectangle = juce::Rectangle<float>(a, b);
    repaint();
}

void NodeLasso::end()
{
    active = false;
    repaint();
}

bool NodeLasso::touches(NGEComponent& element) const
{
    // An inactive lasso keeps its last rectangle, so the flag is tested first.
    return active && element.intersects(rectangle.getX(), rectangle.getY(), rectangle.getRight(), rectangle.getBottom());
}

juce::Rectangle<int> NodeLasso::getBounds()
{
    return grownPixelBounds(rectangle.transformedBy(panel->getViewTransform()), 2.0f);
}

void NodeLasso::paint(juce::Graphics& g)
{
    g.setColour(nodeLassoDetail::shapeColour);
    g.drawRect(rectangle.transformedBy(panel->getViewTransform()), 2.0f);
}
