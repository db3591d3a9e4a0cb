/*
 * Shows an item's bool value as a toggle in a compact row and stores it on a click.
 */
#include "ui/inspector/CompactBoolComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeItem.h"
#include "ui/inspector/ItemEdit.h"

CompactBoolComponent::CompactBoolComponent(NodeItem* item, const juce::String& name) : CompactValueComponent(item, name)
{
    // Loads the first state by the same path as later changes; the empty event will do because
    // itemChanged() doesn't read it.
    itemChanged(ChangeEvent{});
    toggle.addListener(this);
    addAndMakeVisible(toggle);
}

CompactBoolComponent::~CompactBoolComponent()
{
    toggle.removeListener(this);
}

void CompactBoolComponent::itemChanged(const ChangeEvent&)
{
    toggle.setToggleState(item().attributes().valueById(A_VALUE).getBool(), juce::dontSendNotification);
}

void CompactBoolComponent::buttonClicked(juce::Button* button)
{
    if (button == &toggle)
        ItemEdit(item()).setBool(A_VALUE, toggle.getToggleState()).finish();
}
