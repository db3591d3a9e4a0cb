/*
 * Hands the key to the base class and keeps the target beside a reference to the tabs, so that
 * activating the entry needs no lookup.
 */
#include "lua/browser/BrowserSearchIndexEntry.h"

#include <utility>

#include "lua/browser/LuaApiTabComponent.h"

BrowserSearchIndexEntry::BrowserSearchIndexEntry(std::string key, std::string displayText, LuaApiBrowserTarget target,
                                                 LuaApiTabComponent& tabs)
    : SearchIndexEntry(std::move(key)), display(std::move(displayText)), shown(std::move(target)),
      tabComponent(tabs)
{
}

void BrowserSearchIndexEntry::activate()
{
    tabComponent.showTarget(shown);
}
