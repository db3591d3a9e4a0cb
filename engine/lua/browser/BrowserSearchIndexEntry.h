#pragma once
// A search hit of the API browser: a module member found by its name, or a node or graph type
// found by its default name. Chosen, it shows its target in the browser's tabs.

#include <string>

#include "lua/browser/LuaApiBrowserTarget.h"
#include "ui/SearchIndexEntry.h"

class LuaApiTabComponent;

class BrowserSearchIndexEntry : public SearchIndexEntry
{
public:
    // The tabs belong to the window that owns the index holding the entry, so they outlive it in
    // every index; results that outlive the window must not be activated.
    BrowserSearchIndexEntry(std::string key, std::string displayText, LuaApiBrowserTarget target,
                            LuaApiTabComponent& tabs);

    const std::string& getDisplayText() const override { return display; }
    void activate() override;

    const LuaApiBrowserTarget& target() const { return shown; }

private:
    std::string display;
    LuaApiBrowserTarget shown;
    LuaApiTabComponent& tabComponent;
};
