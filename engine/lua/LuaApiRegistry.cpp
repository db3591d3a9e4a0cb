#include "lua/LuaApiRegistry.h"

#include "app/ResourceData.h"

LuaApiRegistry& LuaApiRegistry::instance()
{
    static LuaApiRegistry registry;
    return registry;
}

void LuaApiRegistry::addModule(const std::string& name, const std::string& documentation)
{
    modules.emplace(name, documentation);
}

const std::string* LuaApiRegistry::documentation(const std::string& module) const
{
    const auto found = modules.find(module);
    return found != modules.end() ? &found->second : nullptr;
}

void LuaApiRegistry::addScriptGraphHelp()
{
    if (scriptGraphHelpAdded)
        return;
    const ResourceSlotData& slot = resourceSlots[ResourceSlot::scriptGraphHelp];
    if (slot.data == nullptr || slot.byteCount <= 0)
        return;
    modules["scriptgraph"].append(reinterpret_cast<const char*>(slot.data), size_t(slot.byteCount));
    scriptGraphHelpAdded = true;
}
