/*
 * Edits an integer through a menu of named values or, when none are listed, through a numeric box.
 * buildControls makes this choice once, at construction, and later methods tell the two cases
 * apart by whether combo is set. A choice in the menu goes from item id to value, through
 * snapEnumValue and into the attribute; a reload goes from the attribute through the same snapping
 * to the control. Selections made by the code itself send no notification, so showing a value
 * never writes one.
 */
#include "ui/inspector/EnumComponent.h"

#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/EnumPinInfo.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "ui/MultiComboBox.h"
#include "ui/inspector/IntComponent.h"
#include "ui/inspector/ItemEdit.h"

// The entries are kept by reference, so the merged info must outlive the editor.
EnumComponent::EnumComponent(const EnumPinInfo& merged, Node* node)
    : ItemSubComponent(node), pin(nullptr), entries(merged)
{
    buildControls(item().attributes().valueById(A_VALUE).getInt());
}

// pin is declared before entries and so is set first; a null pin becomes the null object, which
// still has an info to refer to.
EnumComponent::EnumComponent(NodePin* valuePin, Node* node)
    : ItemSubComponent(node), pin(valuePin != nullptr ? valuePin : &nullNodePin()), entries(pin->info().enumeration)
{
    // The stored value as it is: the pin's reader would give a listed one, and an unlisted value
    // is shown unsnapped until the first reload.
    buildControls(item().attributes().valueById(A_VALUE).getInt());
}

EnumComponent::~EnumComponent()
{
    // The combo box refers to the menu: it goes first.
    combo.reset();
    menus.reset();
    box.reset();
    label.reset();
}

int32_t EnumComponent::snapEnumValue(const EnumPinInfo& listed, int32_t value)
{
    if (listed.valueIndex.empty())
        return 0;
    // lower_bound finds a listed value itself or the next larger one. With -2, 0, 1 and 5 listed,
    // 3 gives 5 and -7 gives -2; 9 has nothing above it and falls back to the largest, 5.
    const auto above = listed.valueIndex.lower_bound(value);
    return above != listed.valueIndex.end() ? above->first : listed.valueIndex.rbegin()->first;
}

void EnumComponent::buildControls(int32_t value)
{
    setOpaque(false);
    if (entries.count > 0)
    {
        menus = entries.buildMenu();
        combo = std::make_unique<MultiComboBox>("", menus[0]);
        combo->setEditableText(false);
        combo->addListener(this);
        addAndMakeVisible(*combo);
        selectValue(value);
        return;
    }
    label = createLabel("Value", juce::Justification::centredLeft);
    box = std::make_unique<NumericBox>(1.0);
    box->setRange(-NumericBox::noBound, NumericBox::noBound, -NumericBox::noBound, NumericBox::noBound);
    box->addListener(this);
    addAndMakeVisible(*label);
    addAndMakeVisible(*box);
}

void EnumComponent::selectValue(int32_t value)
{
    const int id = idOfValue(value);
    combo->setSelectedId(id, juce::dontSendNotification);
    // Reading the id back tells whether the list knew it. With no entry for 3, id 4 is not taken,
    // so an item is added and selected in a second attempt.
    if (combo->getSelectedId() == id)
        return;
    // A value the entries do not list gets an item of its own (its label is empty); the box's
    // own list takes no empty text, its root menu does.
    combo->getRootMenu()->addItem(id, juce::String::fromUTF8(entries.shortLabel(value).c_str()), true, false);
    combo->setSelectedId(id, juce::dontSendNotification);
}

void EnumComponent::resized()
{
    const int width = getWidth();
    if (combo != nullptr)
        combo->setBounds(43, 0, width - 43, 16);
    else
    {
        label->setBounds(0, 0, 40, 16);
        box->setBounds(43, 0, 77, 16);
    }
}

void EnumComponent::itemChanged(const ChangeEvent&)
{
    const int32_t value = snapEnumValue(entries, item().attributes().valueById(A_VALUE).getInt());
    if (combo != nullptr)
        selectValue(value);
    else
        box->setText(juce::String(value), juce::dontSendNotification);
}

void EnumComponent::comboBoxChanged(juce::ComboBox* changed)
{
    // Id 0 means no selection; it must stop here, since valueOfId would turn it into the real
    // value 0.
    if (changed != combo.get() || combo->getSelectedId() == 0)
        return;
    const int32_t value = snapEnumValue(entries, valueOfId(combo->getSelectedId()));
    ItemEdit(item()).setInt(A_VALUE, value).finish();
}

void EnumComponent::numericBoxValueChanged(NumericBox* changed)
{
    if (changed != box.get())
        return;
    // Rounds down before snapping, so -0.5 becomes -1. With no listed value the snap gives 0,
    // whatever was typed.
    const int32_t value = snapEnumValue(entries, IntComponent::truncated(std::floor(box->getValue())));
    ItemEdit(item(), this, ItemEdit::windowFor(box->isDragging())).setInt(A_VALUE, value).finish();
}
