#pragma once
// The scripts the application offers: the built-in scripts and the extension scripts of the
// resource data, in their list order. The application creates it at start and deletes it at
// stop. The manager points into the resource data and never copies it.

#include <string>
#include <vector>

class LuaScriptManager
{
public:
    struct BuiltInScript
    {
        std::string name;
        int slot;
        const unsigned char* data;
        int byteCount;
    };

    LuaScriptManager();
    LuaScriptManager(const LuaScriptManager&) = delete;
    LuaScriptManager& operator=(const LuaScriptManager&) = delete;

    const std::vector<BuiltInScript>& builtInScripts() const { return builtIns; }
    const std::vector<BuiltInScript>& extensionScripts() const { return extensions; }

private:
    std::vector<BuiltInScript> builtIns;
    std::vector<BuiltInScript> extensions;
};
