/*
 * Offers an enum's entries in a combo box, with EnumComponent translating between stored values
 * and menu ids in both directions.
 */
#include "ui/inspector/CompactEnumComponent.h"

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/EnumPinInfo.h"
#include "nodes/NodeItem.h"
#include "ui/MultiComboBox.h"
#include "ui/inspector/EnumComponent.h"
#include "ui/inspector/ItemEdit.h"

CompactEnumComponent::CompactEnumComponent(NodeItem* item, const juce::String& name, const EnumPinInfo& entries)
    : CompactValueComponent(item, name), menus(entries.buildMenu())
{
    // menus[0] is the menu handed to the box; the array stays owned here.
    combo = std::make_unique<MultiComboBox>("", menus[0]);
    combo->setEditableText(false);
    combo->addListener(this);
    addAndMakeVisible(*combo);
    itemChanged(ChangeEvent{});
}

CompactEnumComponent::~CompactEnumComponent()
{
    // The combo box refers to the menu: it goes first.
    combo.reset();
    // Left to the compiler, members would go in reverse order of declaration, the menus before the
    // box.
    menus.reset();
}

void CompactEnumComponent::itemChanged(const ChangeEvent&)
{
    combo->setSelectedId(EnumComponent::idOfValue(item().attributes().valueById(A_VALUE).getInt()),
                         juce::dontSendNotification);
}

void CompactEnumComponent::comboBoxChanged(juce::ComboBox* box)
{
    // Id 0 is the combo box's "nothing selected", which has no enum value to store.
    if (box != combo.get() || combo->getSelectedId() == 0)
        return;
    ItemEdit(item()).setInt(A_VALUE, EnumComponent::valueOfId(combo->getSelectedId())).finish();
}
