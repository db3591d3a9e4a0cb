#pragma once
// Test support for pop-up menus on the virtual display: the menus the toolkit shows (each menu
// and sub-menu is a window of its own), their items found by title as accessibility clients see
// them, and a click on an item as a user makes it.

#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/GuiTestSupport.h"

namespace guiTest
{
// The pop-up menu on the screen (the front one of several), or null; other than the window.
inline juce::Component* shownMenu(const juce::Component& window)
{
    juce::Component* front = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
    {
        juce::Component* top = juce::Desktop::getInstance().getComponent(i);
        if (top != &window && top->isShowing() && top->isCurrentlyModal(false))
            front = top;
    }
    return front;
}

// The item of the title in the component (menu items name themselves to accessibility
// clients), or null.
inline juce::Component* menuItem(juce::Component& component, const juce::String& title)
{
    if (auto* handler = component.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == title)
            return &component;
    for (juce::Component* child : component.getChildren())
        if (juce::Component* found = menuItem(*child, title))
            return found;
    return nullptr;
}

// The item of the title in any menu on the screen, sub-menus too, or null.
inline juce::Component* shownMenuItem(const juce::String& title)
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
    {
        juce::Component* top = juce::Desktop::getInstance().getComponent(i);
        if (top->isShowing())
            if (juce::Component* found = menuItem(*top, title))
                return found;
    }
    return nullptr;
}

inline void collectMenuTitles(juce::Component& component, juce::StringArray& titles)
{
    if (auto* handler = component.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem)
            titles.add(handler->getTitle());
    for (juce::Component* child : component.getChildren())
        collectMenuTitles(*child, titles);
}

// Moves the pointer onto the item and clicks it, from the message loop (a menu runs its own
// loop while it is open).
inline void clickMenuItem(juce::Component& item)
{
    const juce::Point<int> at = item.getScreenBounds().getCentre();
    xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}
} // namespace guiTest
