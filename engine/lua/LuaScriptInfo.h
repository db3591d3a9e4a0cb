#pragma once
// The record of one script of the script manager, and what a script's header comment says about
// it: lines "-- @key value" among its first 1000 non-empty lines.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <istream>
#include <string>

#include "base/FileName.h"

struct LuaScriptInfo
{
    // A user script's file name without its extension; the fixed name of a built-in script.
    std::string name;
    // The absolute file of a user script; empty for scripts of the resource data.
    FileName file;
    std::string author;
    std::string description;
    std::string version;
    std::string scriptId;
    // Key code 0: no shortcut.
    juce::KeyPress shortcut;
    // The text inside the loaded resource data; null for user scripts, whose text is read from
    // their file at each run. The manager never copies or frees it.
    const std::uint8_t* source = nullptr;
    std::int64_t sourceSize = 0;

    const std::uint8_t* sourceData() const { return source; }
    // A copy of the resource text; empty for user scripts.
    std::string sourceText() const;
};

// Fills the fields the header names; the shortcut is reset first, the other fields keep what
// the header does not set. A shortcut needs a "+" in its key description.
void parseScriptHeader(const std::string& text, LuaScriptInfo& info);
// Reads no further than the header needs: at most 1000 non-empty lines.
void parseScriptHeader(std::istream& stream, LuaScriptInfo& info);
