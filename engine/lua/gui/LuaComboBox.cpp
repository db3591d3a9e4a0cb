/*
 * Refills the JUCE box without notification on each application, then compares the selected id
 * before and after. Only a difference queues comboBoxChanged, the same listener method JUCE calls
 * when the user picks an item.
 */
#include "lua/gui/LuaComboBox.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/gui/LuaComboBoxProperties.h"
#include "lua/gui/LuaComponentKinds.h"

LuaComboBox::LuaComboBox(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaComboBoxProperties>()), juce::ComboBox("")
{
    addListener(this);
}

LuaComboBox::~LuaComboBox()
{
    removeListener(this);
}

bool LuaComboBox::applyProperties()
{
    // Read before clear, which drops the selection to id 0. Applying 2 over 2 thus compares 2 with
    // 2 and posts nothing.
    const int idBefore = getSelectedId();
    clear(juce::dontSendNotification);
    const LuaValueArray& items = LuaComponent::properties().get("items").arrayValue();
    if (items.type() != LuaValue::STRING)
        reportError("Expected LuaValue::STRING array.");
    else
        for (size_t i = 0; i < items.size(); ++i)
            addItem(utf8ToJuceString(items.at(i).getString()), int(i) + 1);
    // An id without an item leaves the box at id 0, while the property keeps the script's number.
    setSelectedId(LuaComponent::properties().get("selectedIx").value().getInt(), juce::dontSendNotification);
    if (getSelectedId() != idBefore)
        postChange();
    notifyBinding("selectedIx");
    return true;
}

void LuaComboBox::postChange()
{
    juce::Component::SafePointer<LuaComboBox> box(this);
    juce::MessageManager::callAsync([box] {
        if (box != nullptr)
            box->comboBoxChanged(box.getComponent());
    });
}

void LuaComboBox::comboBoxChanged(juce::ComboBox* changed)
{
    if (changed != this)
        reportError("Invalid comboBox ptr.");
    LuaComponent::properties().get("selectedIx").setValue(LuaValue(int32_t(getSelectedId())));
    notifyBinding("selectedIx");
    fireEvent(LuaComponentKinds::VALUE_CHANGE);
}
