#include "ui/grapheditor/ConnectionCutter.h"

#include <algorithm>
#include <cmath>

#include "ui/grapheditor/ConnectorComponent.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"

namespace connectionCutterDetail
{
const juce::Colour shapeColour(0xffa08000);
// Flattening tolerance of a wire, in pixels.
constexpr float flatness = 10.0f;

bool overlapStrictly(juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    return !a.isEmpty() && !b.isEmpty() && a.getX() < b.getRight() && b.getX() < a.getRight() &&
           a.getY() < b.getBottom() && b.getY() < a.getBottom();
}
} // namespace connectionCutterDetail

using namespace connectionCutterDetail;

juce::Point<float> ConnectionCutter::toScreen(juce::Point<float> graphPoint) const
{
    return graphPoint.transformedBy(panel->getViewTransform());
}

void ConnectionCutter::begin(juce::Point<float> graphPoint)
{
    const juce::Point<float> p = toScreen(graphPoint);
    active = true;
    bounds = {p.x, p.y, 2.0f, 2.0f};
    points.assign(1, p);
    repaint();
}

void ConnectionCutter::addPoint(juce::Point<float> graphPoint)
{
    const juce::Point<float> p = toScreen(graphPoint);
    points.push_back(p);
    // A point is an empty rectangle, which a toolkit union would leave out.
    bounds = juce::Rectangle<float>::leftTopRightBottom(std::min(bounds.getX(), p.x), std::min(bounds.getY(), p.y),
                                                        std::max(bounds.getRight(), p.x),
                                                        std::max(bounds.getBottom(), p.y));
    repaint();
}

void ConnectionCutter::end()
{
    points.clear();
    active = false;
    repaint();
}

bool ConnectionCutter::cuts(ConnectorComponent& wire)
{
    if (points.size() < 2 || !overlapStrictly(wire.getBounds(), getBounds()))
        return false;
    juce::PathFlatteningIterator segment(wire.getCurve(), panel->getViewTransform(), flatness);
    while (segment.next())
    {
        const juce::Line<float> piece(segment.x1, segment.y1, segment.x2, segment.y2);
        for (size_t i = 1; i < points.size(); ++i)
        {
            juce::Point<float> crossing;
            if (piece.intersects(juce::Line<float>(points[i - 1], points[i]), crossing))
                return true;
        }
    }
    return false;
}

juce::Rectangle<int> ConnectionCutter::getBounds()
{
    return grownPixelBounds(bounds, 2.0f);
}

void ConnectionCutter::paint(juce::Graphics& g)
{
    g.setColour(shapeColour);
    for (size_t i = 1; i < points.size(); ++i)
        g.drawLine(juce::Line<float>(points[i - 1], points[i]), 1.5f);
}
