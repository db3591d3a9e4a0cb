/*
 * Builds a component tree from split and work-pane nodes and divides each split's area between its
 * two children. create and the constructor call each other down the tree until they meet a work
 * pane or an unconnected pin. A drag only writes the share into the node; the change manager then
 * calls notify, which has resized read the share back on the message thread. The orientation is
 * read once, at construction.
 */
#include "ui/panes/SplitPaneComponent.h"

#include <cmath>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "ui/AppLookAndFeel.h"
#include "ui/panes/PaneMessageThread.h"
#include "ui/panes/WorkPaneComponent.h"

namespace splitPaneComponentDetail
{
// Null for a missing pin as well as an unconnected one; create turns it into a null child, which
// the layout skips.
Node* childNode(Node& split, PinId pin)
{
    NodePin* found = split.findPin(pin);
    return found != nullptr ? found->connectedItem() : nullptr;
}
} // namespace splitPaneComponentDetail

std::unique_ptr<juce::Component> SplitPaneComponent::create(Node* node, NodeGraph* graph)
{
    if (node == nullptr)
        return nullptr;
    if (node->type() == NT_WORK_PANE)
        return std::make_unique<WorkPaneComponent>(node, graph);
    return std::make_unique<SplitPaneComponent>(node, graph);
}

// splitNode is declared before vertical, so shownNode() can already use it here; a null node takes
// its orientation from the null node.
SplitPaneComponent::SplitPaneComponent(Node* node, NodeGraph* graph)
    : splitNode(node), vertical(shownNode().attributes().valueById(A_VERTICAL_SPLIT).getBool())
{
    if (node != nullptr)
    {
        first = create(splitPaneComponentDetail::childNode(*node, P_LEFT_WORK_PANE), graph);
        second = create(splitPaneComponentDetail::childNode(*node, P_RIGHT_WORK_PANE), graph);
    }
    for (juce::Component* child : {first.get(), second.get()})
        if (child != nullptr)
            addAndMakeVisible(child);
    setMouseCursor(vertical ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
    if (ChangeManager* changes = ChangeManager::instance(); changes != nullptr && node != nullptr)
        changes->observe(node, this, ITEM_VALUE_CHANGED, nullptr);
}

SplitPaneComponent::~SplitPaneComponent()
{
    // Observation ends before the children are deleted, so no later change asks this split to lay
    // them out.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    first.reset();
    second.reset();
}

Node& SplitPaneComponent::shownNode() const
{
    return splitNode != nullptr ? *splitNode : NullNode::instance();
}

int SplitPaneComponent::dividerPosition() const
{
    // A pane with no extent has no divider to place (the clamps would divide by zero).
    const float length = float(extent());
    if (length <= 0.0f)
        return 0;
    float share = shownNode().attributes().valueById(A_SPLIT_VALUE).getFloat();
    // NaN would pass both comparisons below unchanged and reach the integer conversion.
    if (!std::isfinite(share))
        share = 0.5f;
    // At length 400 a share of 0.01 is raised to 29/400 and one of 0.99 lowered to 371/400. Below
    // 58 pixels both distances cannot hold and the second check wins: at length 40 the divider
    // lands near 11.
    if (share * length < float(edgeDistance))
        share = float(edgeDistance) / length;
    if (length * share > length - float(edgeDistance))
        share = (length - float(edgeDistance)) / length;
    return int(length * share);
}

void SplitPaneComponent::resized()
{
    const int position = dividerPosition();
    const int length = extent();
    // The position is the middle of the gap: at 100 of 400 the first child ends at 98 and the
    // second starts at 102 with 298 pixels.
    const int gapEnd = position + dividerHalfWidth;
    const juce::Rectangle<int> before = vertical ? juce::Rectangle<int>(0, 0, position - dividerHalfWidth, getHeight())
                                                 : juce::Rectangle<int>(0, 0, getWidth(), position - dividerHalfWidth);
    const juce::Rectangle<int> after = vertical ? juce::Rectangle<int>(gapEnd, 0, length - gapEnd, getHeight())
                                                : juce::Rectangle<int>(0, gapEnd, getWidth(), length - gapEnd);
    if (first != nullptr)
        first->setBounds(before);
    if (second != nullptr)
        second->setBounds(after);
}

bool SplitPaneComponent::restoreChild(juce::Component* child)
{
    // Null is refused first, since it would otherwise match the empty slot of an absent child.
    if (child == nullptr || (child != first.get() && child != second.get()))
    {
        reportError("invalid restore");
        return false;
    }
    // Adding the child here also takes it away from the parent that showed it meanwhile.
    addAndMakeVisible(child);
    if (auto* pane = dynamic_cast<WorkPaneComponent*>(child); pane != nullptr && pane->node() != nullptr)
    {
        AttributeValue& value = pane->node()->attributes().valueById(A_MAXIMIZED);
        value.setBool(false);
        pane->node()->attributes().noteWrite(value);
        pane->node()->evaluate(false);
    }
    // The flag was written to the pane's node, which this split does not observe, so the layout is
    // run directly.
    resized();
    return true;
}

void SplitPaneComponent::paint(juce::Graphics& g)
{
    g.fillAll(AppLookAndFeel::get().shadowColour);
}

void SplitPaneComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (splitNode == nullptr || extent() <= 0)
        return;
    AttributeValue& value = splitNode->attributes().valueById(A_SPLIT_VALUE);
    // A negative start value means no drag is under way. Each move is reckoned from the value at
    // the first one, so rounding does not add up: from 0.5, 40 pixels along 400 give 0.6.
    if (dragStartValue < 0.0f)
        dragStartValue = value.getFloat();
    const float moved = float(vertical ? event.getDistanceFromDragStartX() : event.getDistanceFromDragStartY());
    value.setFloat(juce::jlimit(0.0f, 1.0f, dragStartValue + moved / float(extent())));
    splitNode->attributes().noteWrite(value);
    splitNode->evaluate(true);
}

void SplitPaneComponent::mouseUp(const juce::MouseEvent&)
{
    dragStartValue = -1.0f;
}

void SplitPaneComponent::notify(const ChangeEvent&, void*)
{
    // The lambda works on its argument instead of this, because a posted answer may run after the
    // split is gone.
    paneMessageThread::answer(*this, [](SplitPaneComponent& split) { split.resized(); });
}
