#include "ui/MultiComboBox.h"

namespace multiComboBoxDetail
{
bool holdsOnlySeparators(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        if (!items.getItem().isSeparator)
            return false;
    return true;
}
} // namespace multiComboBoxDetail

MultiComboBox::MultiComboBox(const juce::String& name, juce::PopupMenu& choices) : juce::ComboBox(name), menu(choices)
{
    addChoicesOf(menu);
}

void MultiComboBox::addChoicesOf(const juce::PopupMenu& choices)
{
    for (juce::PopupMenu::MenuItemIterator items(choices); items.next();)
    {
        const juce::PopupMenu::Item& item = items.getItem();
        if (item.subMenu != nullptr)
            addChoicesOf(*item.subMenu);
        // Separators and section headers have no id or no text: the box takes neither.
        else if (item.itemID != 0 && item.text.isNotEmpty())
            addItem(item.text, item.itemID);
    }
}

juce::PopupMenu::Options MultiComboBox::popupOptions()
{
    return juce::PopupMenu::Options()
        .withTargetComponent(this)
        .withMinimumWidth(getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(juce::jlimit(12, 24, getHeight()));
}

void MultiComboBox::showPopup()
{
    menu.setLookAndFeel(&getLookAndFeel());
    if (multiComboBoxDetail::holdsOnlySeparators(menu))
        menu.addItem(1, getTextWhenNoChoicesAvailable(), false, false);
    // The menu may close after the box has gone: its result then does nothing.
    juce::Component::SafePointer<MultiComboBox> self(this);
    menu.showMenuAsync(popupOptions(), [self](int result) {
        if (self == nullptr)
            return;
        self->hidePopup();
        if (result != 0)
            self->setSelectedId(result, juce::sendNotificationAsync);
    });
}
