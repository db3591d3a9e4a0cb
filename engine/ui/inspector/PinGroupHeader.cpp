/*
 * Draws the bar of a pin group and lets a left press in its top 24 pixels open or close it. The
 * press flips the state, has the owner's stack laid out again and stores the result in the entry's
 * node, as 2 for open and 1 for closed. Hovering affects only the painting.
 */
#include "ui/inspector/PinGroupHeader.h"

#include "nodes/Node.h"
#include "nodes/NullObjects.h"
#include "ui/AppLookAndFeel.h"
#include "ui/inspector/NodeStackData.h"
#include "ui/inspector/NodeStackItemComponent.h"
#include "ui/inspector/NodeStackLayout.h"

namespace pinGroupHeaderDetail
{
const juce::Colour groupTextColour(0xffe5e5e5);

Node& groupNodeOf(NodeStackItemComponent& entry)
{
    return asNode(entry.rowData().item());
}
} // namespace pinGroupHeaderDetail

using namespace pinGroupHeaderDetail;

PinGroupHeader::PinGroupHeader(NodeStackItemComponent& entry, const juce::String& groupName)
    : owner(entry), name(groupName), expanded(groupNodeOf(entry).pinGroupState(groupName.toStdString()) != 1)
{
}

void PinGroupHeader::mouseMove(const juce::MouseEvent& event)
{
    const bool over = event.y < 24;
    // Moves arrive in quick succession, so the bar is repainted only when the pointer enters or
    // leaves it.
    if (over != hovered)
    {
        hovered = over;
        repaint(0, 0, getWidth(), 24);
    }
}

void PinGroupHeader::mouseExit(const juce::MouseEvent&)
{
    if (!hovered)
        return;
    hovered = false;
    repaint(0, 0, getWidth(), 24);
}

void PinGroupHeader::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown() || event.y > 23)
        return;
    // Flipped before the relayout, so that code asking isGroupExpanded() meanwhile gets the new
    // state.
    expanded = !expanded;
    NodeStackItemComponent::relayoutStack(&owner);
    groupNodeOf(owner).setPinGroupState(name.toStdString(), expanded ? 2 : 1);
    repaint();
}

void PinGroupHeader::paint(juce::Graphics& g)
{
    if (hovered)
    {
        g.setColour(groupTextColour.withAlpha(0.1f));
        g.fillRect(2, 2, getWidth() - 4, 20);
    }
    g.setColour(groupTextColour);
    g.fillPath(nodeStackLayout::disclosureTriangle({8.0f, 8.0f, 8.0f, 8.0f}, expanded));
    g.setFont(AppLookAndFeel::get().getUiFont(1.04f).boldened());
    g.drawText(name, 20, 0, getWidth() - 20, 24, juce::Justification::centredLeft, true);
}
