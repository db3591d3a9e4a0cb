#include "ui/CollapsiblePanel.h"

#include <algorithm>

#include "ui/AppLookAndFeel.h"

CollapsiblePanel::CollapsiblePanel(const juce::String& titleText, juce::Component* component, bool owns)
    : title(titleText)
{
    if (component != nullptr)
        setContent(component, owns);
}

CollapsiblePanel::~CollapsiblePanel()
{
    releaseContent();
}

void CollapsiblePanel::releaseContent()
{
    if (content == nullptr)
        return;
    removeChildComponent(content);
    if (ownsContent)
        delete content;
    content = nullptr;
}

void CollapsiblePanel::placeContent()
{
    if (content != nullptr)
        content->setTopLeftPosition(margins.getLeft(), margins.getTop() + headerHeight);
}

void CollapsiblePanel::setContent(juce::Component* component, bool owns)
{
    releaseContent();
    content = component;
    ownsContent = owns;
    if (content != nullptr)
    {
        if (expandedHeight == headerHeight)
            expandedHeight = margins.getTop() + content->getHeight() + margins.getBottom() + headerHeight;
        addChildComponent(content);
        placeContent();
        content->setVisible(expanded);
    }
    updateSize();
}

void CollapsiblePanel::setExpanded(bool flag)
{
    expanded = flag;
    if (content != nullptr)
        content->setVisible(expanded);
    updateSize();
}

void CollapsiblePanel::setExpandedHeight(int height)
{
    expandedHeight = std::max(height, margins.getTop() + margins.getBottom() + headerHeight);
    if (expanded)
        updateSize();
}

void CollapsiblePanel::addMargins(const juce::BorderSize<int>& border)
{
    expandedHeight += border.getTop() + border.getBottom();
    margins = juce::BorderSize<int>(margins.getTop() + border.getTop(), margins.getLeft() + border.getLeft(),
                                    margins.getBottom() + border.getBottom(), margins.getRight() + border.getRight());
    placeContent();
    updateSize();
}

void CollapsiblePanel::setTitle(const juce::String& text)
{
    title = text;
    repaint(0, 0, getWidth(), headerHeight);
}

void CollapsiblePanel::setHeaderHighlighted(bool highlighted)
{
    if (highlighted == headerHighlighted)
        return;
    headerHighlighted = highlighted;
    repaint(0, 0, getWidth(), headerHeight);
}

void CollapsiblePanel::updateSize()
{
    setSize(getWidth(), expanded && content != nullptr ? expandedHeight : headerHeight);
}

void CollapsiblePanel::mouseMove(const juce::MouseEvent& event)
{
    setHeaderHighlighted(event.y < headerHeight);
}

void CollapsiblePanel::mouseExit(const juce::MouseEvent&)
{
    setHeaderHighlighted(false);
}

void CollapsiblePanel::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown() || event.y > headerHeight - 1)
        return;
    setExpanded(!expanded);
}

void CollapsiblePanel::paint(juce::Graphics& g)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    if (headerHighlighted)
    {
        g.setColour(look.textColour.withAlpha(0.1f));
        g.fillRect(2, 2, getWidth() - 4, 20);
    }
    juce::Path arrow;
    if (expanded)
        arrow.addTriangle(8.0f, 8.0f, 16.0f, 8.0f, 12.0f, 16.0f);
    else
        arrow.addTriangle(8.0f, 8.0f, 16.0f, 12.0f, 8.0f, 16.0f);
    g.setColour(look.textColour);
    g.fillPath(arrow);
    g.setFont(look.getUiFont(1.08f));
    g.drawText(title, 20, 0, getWidth() - 20, headerHeight, juce::Justification::centredLeft, true);
}

void CollapsiblePanel::resized()
{
    if (expanded && content != nullptr)
    {
        expandedHeight = std::max(getHeight(), headerHeight);
        content->setSize(getWidth() - margins.getLeft() - margins.getRight(),
                         std::max(1, expandedHeight - margins.getTop() - margins.getBottom() - headerHeight));
    }
    else if (getHeight() != headerHeight)
    {
        setSize(getWidth(), headerHeight);
    }
}
