/*
 * Fills the two tabs with their pages and sends a target to the page that can show it. showTarget
 * first has the page show the entry and then selects its tab, so one call settles both.
 */
#include "lua/browser/LuaApiTabComponent.h"

#include <memory>

#include "lua/browser/LuaApiBrowserComponent.h"
#include "lua/browser/NodeItemBrowser.h"
#include "ui/AppLookAndFeel.h"

namespace {

// The tab component deletes its pages; the references kept to them stay valid while it lives.
template <typename Page>
Page& addBrowserTabPage(juce::TabbedComponent& tabs, const juce::String& name, std::unique_ptr<Page> page)
{
    // Taken before release() empties the pointer; the true passed to addTab makes the tab
    // component the owner.
    Page& added = *page;
    tabs.addTab(name, AppLookAndFeel::get().panelColour, page.release(), true);
    return added;
}

} // namespace

// Pages are added in the declaration order of the members, which gives them the indices moduleTab
// and itemTab.
LuaApiTabComponent::LuaApiTabComponent()
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop),
      modules(addBrowserTabPage(*this, "Lua API", std::make_unique<LuaApiBrowserComponent>())),
      items(addBrowserTabPage(*this, "Items", std::make_unique<NodeItemBrowser>()))
{
    setCurrentTabIndex(moduleTab);
}

void LuaApiTabComponent::showTarget(const LuaApiBrowserTarget& target)
{
    if (target.isItem())
    {
        items.showTarget(target.nodeType, target.graphType);
        setCurrentTabIndex(itemTab);
        return;
    }
    modules.showMember(target.module, target.member);
    setCurrentTabIndex(moduleTab);
}
