#pragma once
// What a script's header comment says about it: lines "-- @key value" among its first 1000
// non-empty lines.

#include <string>

struct LuaScriptInfo
{
    std::string author;
    std::string description;
    std::string version;
    std::string scriptId;
    // The key description text of the shortcut; empty for none.
    std::string shortcut;
};

// Fills the fields the header names; the shortcut is reset first, the other fields keep what
// the header does not set.
void parseScriptHeader(const std::string& text, LuaScriptInfo& info);
