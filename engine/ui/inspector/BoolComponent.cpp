/*
 * Ties a toggle button to the node's bool value: changes of the node set the button, and clicks
 * store the button's state.
 */
#include "ui/inspector/BoolComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "ui/inspector/ItemEdit.h"

BoolComponent::BoolComponent(Node* node) : ItemSubComponent(node)
{
    setOpaque(false);
    addAndMakeVisible(toggle);
    toggle.setToggleState(item().attributes().valueById(A_VALUE).getBool(), juce::dontSendNotification);
    toggle.addListener(this);
}

BoolComponent::~BoolComponent()
{
    toggle.removeListener(this);
}

void BoolComponent::resized()
{
    toggle.setBounds(43, 0, getWidth() - 43, 16);
}

void BoolComponent::itemChanged(const ChangeEvent&)
{
    // Without dontSendNotification, showing a changed value would call buttonClicked() and store
    // it again as an edit.
    toggle.setToggleState(item().attributes().valueById(A_VALUE).getBool(), juce::dontSendNotification);
}

void BoolComponent::buttonClicked(juce::Button* button)
{
    if (button != &toggle)
        return;
    ItemEdit(item()).setBool(A_VALUE, toggle.getToggleState()).finish();
}
