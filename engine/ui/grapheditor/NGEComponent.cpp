/*
 * Sends an element's repaint to its panel by the calling thread, and rounds graph element
 * rectangles outwards to whole pixels.
 */
#include "ui/grapheditor/NGEComponent.h"

#include <algorithm>
#include <cmath>

#include "ui/grapheditor/NodeGraphEditorPanel.h"

void NGEComponent::repaint()
{
    // Off the message thread the panel's geometry may be changing: the whole panel, later.
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager the call counts as coming from another thread.
    if (manager != nullptr && manager->isThisTheMessageThread())
        panel->repaintArea(getBounds());
    else
        panel->repaintFromAnyThread();
}

// With x = 10.2, width = 5.5 and e = 1 the edges 9.2 and 16.7 become 9 and 17. A negative e larger
// than half the size is held at zero extent, so the right edge never falls left of the left one.
juce::Rectangle<int> NGEComponent::grownPixelBounds(juce::Rectangle<float> area, float e)
{
    const float left = area.getX() - e;
    const float top = area.getY() - e;
    return juce::Rectangle<int>::leftTopRightBottom(int(std::floor(left)), int(std::floor(top)),
                                                    int(std::ceil(left + std::max(area.getWidth() + 2 * e, 0.0f))),
                                                    int(std::ceil(top + std::max(area.getHeight() + 2 * e, 0.0f))));
}
