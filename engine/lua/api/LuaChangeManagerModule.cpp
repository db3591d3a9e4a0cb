// The module "changemanager": the flush that hands a script's node edits to the update
// observers (render targets, material previews), so that many edits cost one update.
#include <lua.hpp>

#include "api/zizuza.h"
#include "lua/LuaApiRegistry.h"
#include "lua/api/LuaModuleDeclaration.h"

namespace luaChangeManagerModule
{
int update(lua_State*)
{
    Zizuza::ApiChangeManager::update();
    return 0;
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("changemanager", "Provides functionality to progagate changes in Zizuza's node system.");
    luaDeclareFunctions("changemanager",
                        {{"update", update,
                          "Updates all previous changes. When making changes in nodes it's necessary to call this "
                          "function to propagate the changes in Zizuza. Doing this allows to modify multiple nodes and "
                          "propagate the changes only once.",
                          {}, {}}});
    return 0;
}

const int registered = registerModule();
} // namespace luaChangeManagerModule
