#pragma once
// The script manager's search hit: found by the script's name, shown as "Run script: " and the
// name, and chosen it asks the main window to run the script.

#include <cstdint>
#include <string>

#include "ui/SearchIndexEntry.h"

class LuaScriptSearchIndexEntry : public SearchIndexEntry
{
public:
    LuaScriptSearchIndexEntry(const std::string& scriptName, bool isUserScript, std::uint64_t scriptIndex);

    const std::string& getDisplayText() const override { return displayText; }
    void activate() override;

    bool userScript() const { return user; }
    std::uint64_t index() const { return position; }

private:
    bool user;
    std::uint64_t position;
    std::string displayText;
};
