/*
 * Passes a colour between the item's A_VALUE attribute and a swatch: itemChanged copies the stored
 * value into the swatch, and swatchColourChanged writes the swatch's colour back.
 */
#include "ui/inspector/CompactRgbComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeItem.h"
#include "ui/inspector/ItemEdit.h"

CompactRgbComponent::CompactRgbComponent(NodeItem* item, const juce::String& name) : CompactValueComponent(item, name)
{
    swatch.setListener(this);
    itemChanged(ChangeEvent{});
    // The swatch's popup-menu clicks come here, and nothing acts on them.
    swatch.setModifierClickTarget(this);
    addAndMakeVisible(swatch);
}

CompactRgbComponent::~CompactRgbComponent()
{
    // The swatch is a member and outlives this body, so it must let go of its listener first.
    swatch.setListener(nullptr);
}

void CompactRgbComponent::itemChanged(const ChangeEvent&)
{
    const Zizuza::Vec3<float> colour = item().attributes().valueById(A_VALUE).getFloat3();
    swatch.setColour(colour.x, colour.y, colour.z, 1.0f);
}

void CompactRgbComponent::swatchColourChanged(ColorSwatch* changed)
{
    if (changed != &swatch)
        return;
    float red = 0, green = 0, blue = 0, alpha = 0;
    // Alpha is read because getColour returns four parts, then dropped: the attribute holds three.
    swatch.getColour(red, green, blue, alpha);
    ItemEdit(item(), this, 1000).setFloat3(A_VALUE, {red, green, blue}).finish();
}
