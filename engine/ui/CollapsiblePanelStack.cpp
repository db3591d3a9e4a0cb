#include "ui/CollapsiblePanelStack.h"

#include <algorithm>

CollapsiblePanelStack::CollapsiblePanelStack() : juce::Viewport(juce::String())
{
    setViewedComponent(new VerticalStackLayout(), true);
}

VerticalStackLayout* CollapsiblePanelStack::getLayout() const
{
    return dynamic_cast<VerticalStackLayout*>(getViewedComponent());
}

void CollapsiblePanelStack::addComponent(juce::Component* component, int margin)
{
    if (VerticalStackLayout* layout = getLayout())
        layout->addChild(component, margin);
}

void CollapsiblePanelStack::addPanel(const juce::String& title, juce::Component* content, bool open,
                                     bool ownsContent)
{
    auto* panel = new CollapsiblePanel(title, nullptr, false);
    panel->setExpanded(open);
    panel->setContent(content, ownsContent);
    addPanel(panel);
}

void CollapsiblePanelStack::addPanel(CollapsiblePanel* panel)
{
    addComponent(panel, 0);
    resized();
}

void CollapsiblePanelStack::clear()
{
    setViewedComponent(new VerticalStackLayout(), true);
}

juce::Component* CollapsiblePanelStack::getPanel(int index) const
{
    VerticalStackLayout* layout = getLayout();
    return layout != nullptr ? layout->getChildComponent(index) : nullptr;
}

juce::Component* CollapsiblePanelStack::getPanelContent(int index) const
{
    juce::Component* child = getPanel(index);
    return child != nullptr ? child->getChildComponent(0) : nullptr;
}

void CollapsiblePanelStack::setPanelOpen(int index, bool open)
{
    if (auto* panel = dynamic_cast<CollapsiblePanel*>(getPanel(index)))
        panel->setExpanded(open);
}

void CollapsiblePanelStack::resized()
{
    juce::Viewport::resized();
    VerticalStackLayout* layout = getLayout();
    if (layout == nullptr)
        return;
    // The layout answers a size change with its own height; an empty layout of the same width
    // sees no change, so it is asked to stack directly.
    const juce::Rectangle<int> before = layout->getBounds();
    layout->setSize(std::max(0, getWidth() - getScrollBarThickness()), 0);
    if (layout->getBounds() == before)
        layout->resized();
}
