#include "ui/IconComboBox.h"

#include <algorithm>
#include <iterator>

IconComboBox::IconComboBox(const juce::String& name) : juce::Component(name) {}

IconComboBox::~IconComboBox()
{
    cancelPendingUpdate();
}

void IconComboBox::addItem(const juce::Image& icon, const juce::String& text, int id, bool enabled)
{
    if (id == 0)
        return;
    items.push_back(std::make_unique<Item>(Item{icon, text, id, enabled}));
    if (icon.isValid())
    {
        widestIcon = std::max(widestIcon, icon.getWidth());
        tallestIcon = std::max(tallestIcon, icon.getHeight());
    }
}

int IconComboBox::indexOf(int id) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->id == id)
            return int(i);
    return -1;
}

void IconComboBox::setItemEnabled(int id, bool enabled)
{
    const int index = indexOf(id);
    if (index >= 0)
        items[size_t(index)]->enabled = enabled;
}

int IconComboBox::getSelectedId() const
{
    return selectedIndex >= 0 ? items[size_t(selectedIndex)]->id : 0;
}

void IconComboBox::select(int index)
{
    selectedIndex = index;
    repaint();
}

void IconComboBox::setSelectedId(int id, juce::NotificationType notification)
{
    const int index = indexOf(id);
    if (index < 0 || index == selectedIndex)
        return;
    select(index);
    if (notification == juce::dontSendNotification)
        return;
    triggerAsyncUpdate();
    if (notification == juce::sendNotificationSync)
        handleUpdateNowIfNeeded();
}

void IconComboBox::getIdealSize(int& width, int& height) const
{
    width = widestIcon + 8;
    height = tallestIcon + 8;
}

void IconComboBox::mouseDown(const juce::MouseEvent&)
{
    if (!isEnabled() || menuOpen || items.empty())
        return;
    juce::PopupMenu menu;
    const int selectedId = getSelectedId();
    for (const auto& item : items)
    {
        juce::PopupMenu::Item entry(item->text);
        entry.itemID = item->id;
        entry.isEnabled = item->enabled;
        entry.isTicked = item->id == selectedId;
        if (item->icon.isValid())
        {
            auto image = std::make_unique<juce::DrawableImage>();
            image->setImage(item->icon);
            entry.image = std::move(image);
        }
        menu.addItem(std::move(entry));
    }
    menuOpen = true;
    juce::Component::SafePointer<IconComboBox> self(this);
    const int chosen =
        menu.showMenu(juce::PopupMenu::Options().withTargetComponent(this).withItemThatMustBeVisible(selectedId));
    if (self == nullptr)
        return;
    menuOpen = false;
    const int index = indexOf(chosen);
    if (chosen != 0 && index >= 0 && index != selectedIndex)
    {
        select(index);
        triggerAsyncUpdate();
    }
}

void IconComboBox::paint(juce::Graphics& g)
{
    const bool enabled = isEnabled();
    if (!enabled)
        g.setOpacity(0.3f);
    if (selectedIndex >= 0)
    {
        const juce::Image& icon = items[size_t(selectedIndex)]->icon;
        if (icon.isValid())
            g.drawImageAt(icon, int(float(getWidth() - icon.getWidth()) * 0.5f),
                          int(float(getHeight() - icon.getHeight()) * 0.5f));
    }
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path arrow;
    arrow.addTriangle(w - 5.0f, h - 4.0f, w, h - 4.0f, w - 2.5f, h);
    g.setColour(juce::Colour(enabled ? 0xfff0f0f0 : 0x50f0f0f0));
    g.fillPath(arrow);
}

void IconComboBox::handleAsyncUpdate()
{
    // From the last listener to the first; a listener may remove others while it is called.
    size_t position = listeners.size();
    while (position > 0)
    {
        --position;
        (*std::next(listeners.begin(), long(position)))->iconComboBoxChanged(this);
        position = std::min(position, listeners.size());
    }
}
