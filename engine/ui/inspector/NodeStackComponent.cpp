/*
 * Builds the inspector pane as a viewport that scrolls one container vertically, and keeps the
 * pane in the work-pane registry from construction to destruction. Width flows down from the pane
 * through the viewport to the container, while height comes back up from the container.
 */
#include "ui/inspector/NodeStackComponent.h"

#include "ui/WorkPaneRegistry.h"
#include "ui/inspector/NodeStackContainerComponent.h"

NodeStackViewPortComponent::NodeStackViewPortComponent() : juce::Viewport(juce::String())
{
    container = new NodeStackContainerComponent();
    // With true the viewport owns the container and deletes it; the raw pointer is only a shortcut
    // to it.
    setViewedComponent(container, true);
    setViewPosition(0, 0);
    setScrollBarsShown(true, false, false, false);
}

void NodeStackViewPortComponent::resized()
{
    // Not the base's: the viewport follows the stack's size through its own component listener.
    container->setSize(getWidth() - getScrollBarThickness(), container->getHeight());
}

void NodeStackViewPortComponent::visibleAreaChanged(const juce::Rectangle<int>&)
{
    // The resizing can lead back here; an unchanged size makes setSize() do nothing, which ends
    // the recursion.
    NodeStackViewPortComponent::resized();
}

bool NodeStackViewPortComponent::isInterestedInDragSource(const SourceDetails& details)
{
    return details.description.toString() == "Node";
}

void NodeStackViewPortComponent::itemDropped(const SourceDetails&)
{
}

NodeStackComponent::NodeStackComponent() : view(std::make_unique<NodeStackViewPortComponent>())
{
    addAndMakeVisible(*view);
    if (WorkPaneRegistry* registry = WorkPaneRegistry::instance())
        registry->add(WORK_PANE_NODE_INSPECTOR, this);
}

NodeStackComponent::~NodeStackComponent()
{
    // The registration goes before the view, so nobody finds a pane whose stack is already gone.
    if (WorkPaneRegistry* registry = WorkPaneRegistry::instance())
        registry->remove(WORK_PANE_NODE_INSPECTOR, this);
    view.reset();
}

std::unique_ptr<juce::Component> NodeStackComponent::make(NodeGraph*)
{
    return std::make_unique<NodeStackComponent>();
}

void NodeStackComponent::resized()
{
    view->setBounds(4, 0, getWidth() - 4, getHeight());
}

void NodeStackComponent::collapseAll()
{
    stack().collapseAll();
}

void NodeStackComponent::expandAll()
{
    stack().expandAll();
}
