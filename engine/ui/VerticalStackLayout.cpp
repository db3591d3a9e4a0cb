#include "ui/VerticalStackLayout.h"

VerticalStackLayout::~VerticalStackLayout()
{
    deleteAllChildren();
    margins.clear();
}

void VerticalStackLayout::addChild(juce::Component* child, int margin)
{
    addAndMakeVisible(child);
    margins[child] = margin;
}

int VerticalStackLayout::getMargin(juce::Component* child) const
{
    const auto found = margins.find(child);
    return found != margins.end() ? found->second : 0;
}

void VerticalStackLayout::resized()
{
    int total = 0;
    for (juce::Component* child : getChildren())
        if (child->isVisible())
            total += child->getHeight() + 2 * getMargin(child);
    if (total != getHeight())
    {
        // The size change runs this pass again, which then places the children.
        setSize(getWidth(), total);
        return;
    }
    int y = 0;
    for (juce::Component* child : getChildren())
    {
        if (!child->isVisible())
            continue;
        const int margin = getMargin(child);
        const int height = child->getHeight();
        child->setBounds(margin, y + margin, getWidth() - 2 * margin, height);
        y += height + 2 * margin;
    }
}

void VerticalStackLayout::childBoundsChanged(juce::Component*)
{
    resized();
}
