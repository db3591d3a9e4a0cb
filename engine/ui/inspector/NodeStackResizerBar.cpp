/*
 * Turns a vertical drag into a new height for the parent component. The press records the parent's
 * height, and each drag event adds the distance to it, clamps the result and, if the height
 * changed, has the nearest enclosing inspector entry lay its stack out again.
 */
#include "ui/inspector/NodeStackResizerBar.h"

#include <algorithm>

#include "ui/inspector/NodeStackItemComponent.h"

NodeStackResizerBar::NodeStackResizerBar()
{
    setRepaintsOnMouseActivity(true);
    setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);
    setSize(18, 18);
}

void NodeStackResizerBar::setHeightLimits(int minimum, int maximum)
{
    minHeight = minimum;
    maxHeight = maximum;
}

void NodeStackResizerBar::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown())
        if (juce::Component* sized = getParentComponent())
            startHeight = sized->getHeight();
}

void NodeStackResizerBar::mouseDrag(const juce::MouseEvent& event)
{
    juce::Component* sized = getParentComponent();
    if (!event.mods.isLeftButtonDown() || sized == nullptr)
        return;
    // The distance counts from the press, so it is added to the height at the press, not the
    // current one. With limits 50 and 120, a start of 100 dragged 30 down gives 130, cut to 120.
    int height = startHeight + event.getDistanceFromDragStartY();
    height = height < minHeight ? minHeight : std::min(height, maxHeight);
    if (height == sized->getHeight())
        return;
    sized->setSize(sized->getWidth(), height);
    for (juce::Component* c = sized; c != nullptr; c = c->getParentComponent())
        if (auto* entry = dynamic_cast<NodeStackItemComponent*>(c))
        {
            NodeStackItemComponent::relayoutStack(entry);
            return;
        }
}

void NodeStackResizerBar::paint(juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOverOrDragging(), isMouseButtonDown());
}
