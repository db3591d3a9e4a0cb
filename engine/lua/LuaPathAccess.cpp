#include "lua/LuaPathAccess.h"

#include <lua.hpp>

#include "lua/LuaSandbox.h"

std::string luaCheckPathAccess(lua_State* L, const std::string& path, LuaPathAccess access)
{
    const bool followLast = access != LuaPathAccess::ENTRY;
    const std::string resolved = LuaSandbox::resolvedPath(path, followLast);
    if (!LuaSandbox::isSandboxed(L))
        return resolved.empty() ? path : resolved;
    if (access == LuaPathAccess::READ)
    {
        if (!LuaSandbox::isReadablePath(path))
            luaL_error(L, "can't read \"%s\": a scene script reads only inside its project's and the scripting folders",
                       path.c_str());
        return resolved;
    }
    if (LuaSandbox::projectFolder().empty())
        luaL_error(L, "can't write \"%s\": a scene script writes only inside its project's folder, and the "
                      "project has not been saved yet",
                   path.c_str());
    if (!LuaSandbox::isWritablePath(path, followLast))
        luaL_error(L, "can't write \"%s\": a scene script writes only inside its project's folder", path.c_str());
    return resolved;
}
