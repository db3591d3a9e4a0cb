#include "lua/browser/LuaApiTabComponent.h"

#include <memory>

#include "lua/browser/LuaApiBrowserComponent.h"
#include "ui/AppLookAndFeel.h"

namespace {

// The tab component deletes its pages; the reference kept to the first stays valid while it
// lives.
template <typename Page>
Page& addPage(juce::TabbedComponent& tabs, const juce::String& name, std::unique_ptr<Page> page)
{
    Page& added = *page;
    tabs.addTab(name, AppLookAndFeel::get().panelColour, page.release(), true);
    return added;
}

} // namespace

LuaApiTabComponent::LuaApiTabComponent()
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop),
      modules(addPage(*this, "Lua API", std::make_unique<LuaApiBrowserComponent>()))
{
    addPage(*this, "Items", std::make_unique<juce::Component>());
    setCurrentTabIndex(moduleTab);
}

void LuaApiTabComponent::showTarget(const LuaApiBrowserTarget& target)
{
    if (target.isItem())
    {
        setCurrentTabIndex(itemTab);
        return;
    }
    modules.showMember(target.module, target.member);
    setCurrentTabIndex(moduleTab);
}
