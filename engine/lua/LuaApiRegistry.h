#pragma once
// The process-wide registry of the scripting modules and their documentation, filled while the
// library loads and by the application start (the script-graph help of the resource data).

#include <map>
#include <string>

class LuaApiRegistry
{
public:
    static LuaApiRegistry& instance();

    // Creates the module entry when it is missing.
    void addModule(const std::string& name, const std::string& documentation);
    // The documentation of the module; null when there is no such module.
    const std::string* documentation(const std::string& module) const;
    // Appends the script-graph help of the resource data to the "scriptgraph" entry. The help is
    // appended once per process, so that a restarted library does not show it twice.
    void addScriptGraphHelp();

private:
    std::map<std::string, std::string> modules;
    bool scriptGraphHelpAdded = false;
};
