#include "ui/grapheditor/ConnectorComponent.h"

#include <algorithm>
#include <cmath>

#include "ui/grapheditor/NodeGraphEditorPanel.h"

namespace connectorComponentDetail
{
// Presses this near an end reach the pin, not the wire.
constexpr float endClearance = 7.0f;
// Presses this near the curve reach the wire: half the width of the hit band.
constexpr float hitReach = 5.0f;

// Whether the point lies within `reach` of the curve, flattened to within a unit. Worked out on
// demand: a stroked outline kept per wire would cost kilobytes a wire for what only presses read.
bool nearCurve(const juce::Path& curve, juce::Point<float> point, float reach)
{
    if (!curve.getBounds().expanded(reach).contains(point))
        return false;
    for (juce::PathFlatteningIterator segment(curve, {}, 1.0f); segment.next();)
    {
        const juce::Line<float> line(segment.x1, segment.y1, segment.x2, segment.y2);
        juce::Point<float> closest;
        if (line.getDistanceFromPoint(point, closest) <= reach)
            return true;
    }
    return false;
}
} // namespace connectorComponentDetail

using namespace connectorComponentDetail;

ConnectorComponent::ConnectorComponent(NodeGraphEditorPanel& panel, juce::Colour wireColour)
    : NGEComponent(panel), colour(wireColour)
{
}

ConnectorComponent::~ConnectorComponent()
{
    repaint();
}

void ConnectorComponent::setStartPoint(juce::Point<float> point)
{
    start = point;
    rebuildPath();
}

void ConnectorComponent::setEndPoint(juce::Point<float> point)
{
    end = point;
    rebuildPath();
}

void ConnectorComponent::setBothEnds(juce::Point<float> point)
{
    start = point;
    end = point;
    rebuildPath();
}

void ConnectorComponent::setPendingStyle(bool dashedStyle, bool translucentStyle)
{
    dashed = dashedStyle;
    translucent = translucentStyle;
    repaint();
}

std::pair<float, float> ConnectorComponent::getDistancesToEnds(float x, float y) const
{
    const juce::Point<float> point(x, y);
    return {point.getDistanceFrom(start), point.getDistanceFrom(end)};
}

void ConnectorComponent::rebuildPath()
{
    repaint();
    const float c = juce::jlimit(-20.0f, 20.0f, end.y - start.y);
    curve.clear();
    curve.startNewSubPath(start);
    curve.cubicTo(start.x, start.y + c, end.x, end.y - c, end.x, end.y);
    repaint();
}

bool ConnectorComponent::hitTest(float x, float y)
{
    const auto [toStart, toEnd] = getDistancesToEnds(x, y);
    return toStart > endClearance && toEnd > endClearance && nearCurve(curve, {x, y}, hitReach);
}

float ConnectorComponent::lineWidth(float zoom) const
{
    return std::min(2.0f * zoom, 1.5f) + (highlighted ? 1.5f : 0.0f);
}

juce::Rectangle<int> ConnectorComponent::getBounds()
{
    const float e = std::min(2.0f * panel->getZoom(), 1.5f) + 1.5f;
    return grownPixelBounds(curve.getBoundsTransformed(panel->getViewTransform()), e);
}

void ConnectorComponent::paint(juce::Graphics& g)
{
    if (!g.clipRegionIntersects(getBounds()))
        return;
    const juce::AffineTransform toScreen = panel->getViewTransform();
    const juce::PathStrokeType stroke(lineWidth(panel->getZoom()), juce::PathStrokeType::mitered,
                                      juce::PathStrokeType::butt);
    g.setColour(colour);
    if (translucent)
        g.setOpacity(0.25f);
    if (dashed || translucent)
    {
        const float lengths[] = {5.0f, 2.0f};
        juce::Path dashes;
        stroke.createDashedStroke(dashes, curve, lengths, 2, toScreen, 1.0f);
        g.fillPath(dashes);
    }
    else
        g.strokePath(curve, stroke, toScreen);
}
