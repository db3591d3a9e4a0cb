#include "lua/LuaScriptManager.h"

#include "app/ResourceData.h"

namespace {

struct ScriptSlot
{
    const char* name;
    int slot;
};

constexpr ScriptSlot builtInSlots[] = {
    {"Batch rendering", ResourceSlot::batchRenderingScript},
    {"Daylight animation", ResourceSlot::daylightAnimationScript},
    {"Turntable animation", ResourceSlot::turntableAnimationScript},
};

constexpr ScriptSlot extensionSlots[] = {
    {"Common extension script", ResourceSlot::commonExtensionScript},
    {"UI extension script", ResourceSlot::uiExtensionScript},
};

template <size_t N>
std::vector<LuaScriptManager::BuiltInScript> listScripts(const ScriptSlot (&slots)[N])
{
    std::vector<LuaScriptManager::BuiltInScript> scripts;
    for (const ScriptSlot& entry : slots)
    {
        const ResourceSlotData& data = resourceSlots[entry.slot];
        scripts.push_back({entry.name, entry.slot, data.data, data.byteCount < 0 ? 0 : data.byteCount});
    }
    return scripts;
}

} // namespace

LuaScriptManager::LuaScriptManager() : builtIns(listScripts(builtInSlots)), extensions(listScripts(extensionSlots)) {}
