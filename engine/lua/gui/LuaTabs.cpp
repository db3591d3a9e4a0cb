/*
 * Keeps a JUCE tab bar in step with a script's children. Applying the properties lays out the
 * children, which rebuilds all tabs and derives the container's size, and then restores the
 * requested tab. Each change of tab comes back through currentTabChanged, which overwrites the
 * property, so the order of these steps matters.
 */
#include "lua/gui/LuaTabs.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaTabsPlaceholder.h"
#include "lua/gui/LuaTabsProperties.h"
#include "ui/AppLookAndFeel.h"

namespace {

constexpr juce::uint32 tabStripColour = 0xff484848;

} // namespace

LuaTabs::LuaTabs(LuaApiContext* context)
    : LuaComponentContainer(context, std::make_unique<LuaTabsProperties>()),
      juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop)
{
    setTabBarDepth(tabBarDepth);
}

bool LuaTabs::applyProperties()
{
    if (!LuaComponentContainer::applyProperties())
        return false;
    // Read before the layout: rebuilding the tabs changes the current one, and currentTabChanged
    // would replace the script's number.
    const int wanted = LuaComponent::properties().get("currentTab").value().getInt();
    layoutChildren();
    // The script counts tabs from 1. A number outside the tabs leaves the choice made by the
    // rebuild.
    if (wanted >= 1 && wanted <= getNumTabs())
        setCurrentTabIndex(wanted - 1, false);
    return true;
}

juce::String LuaTabs::tabName(size_t index) const
{
    const LuaValueArray& header = LuaComponent::properties().get("header").arrayValue();
    const juce::String given =
        index < header.size() ? utf8ToJuceString(header.at(index).getString()) : juce::String();
    // With the header {"A"} and two children the names are "A" and "Tab2".
    return given.isNotEmpty() ? given : "Tab" + juce::String(int(index) + 1);
}

void LuaTabs::layoutChildren()
{
    clearTabs();
    int contentWidth = 0;
    int contentHeight = 0;
    const juce::Colour pageColour = AppLookAndFeel::get().panelColour;
    for (size_t i = 0; i < children().size(); ++i)
    {
        LuaComponent& child = *children()[i];
        // The last argument gives the page to the tabbed component, which deletes it in clearTabs;
        // the page merely refers to the child.
        addTab(tabName(i), pageColour, new LuaTabsPlaceholder(child), true);
        // The farthest right edge counts, so a child at x 10 with width 100 needs 110.
        contentWidth = std::max(contentWidth, child.x() + child.width());
        contentHeight = std::max(contentHeight, child.y() + child.height());
    }
    setWidth(contentWidth);
    setHeight(contentHeight + tabBarDepth);
}

void LuaTabs::currentTabChanged(int newCurrentTabIndex, const juce::String&)
{
    // Index 0 becomes 1, and the -1 that stands for no tab becomes 0.
    LuaComponent::properties().get("currentTab").setValue(LuaValue(int32_t(newCurrentTabIndex + 1)));
    fireEvent(LuaComponentKinds::TAB_CHANGE);
}

void LuaTabs::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(tabStripColour));
    g.fillRect(0, 0, getWidth(), tabBarDepth);
}
