/*
 * Resolves a path, lets a script that is not sandboxed pass, and otherwise raises a Lua error
 * unless the path lands in a folder the script may use. Reads and writes take separate branches,
 * with ENTRY handled as a write. A refusal leaves through luaL_error, which does not return, so
 * the code after each check runs only for an allowed access.
 */
#include "lua/LuaPathAccess.h"

#include <lua.hpp>

#include <cstdint>

#include "lua/LuaSandbox.h"

std::string luaCheckPathAccess(lua_State* L, const std::string& path, LuaPathAccess access)
{
    // The same choice goes to resolvedPath and isWritablePath, so the path returned and the path
    // judged treat a final link alike.
    const bool followLast = access != LuaPathAccess::ENTRY;
    const std::string resolved = LuaSandbox::resolvedPath(path, followLast);
    if (!LuaSandbox::isSandboxed(L))
        return resolved.empty() ? path : resolved;
    if (access == LuaPathAccess::READ || access == LuaPathAccess::READ_WHOLE)
    {
        if (!LuaSandbox::isReadablePath(path))
            luaL_error(L, "can't read \"%s\": a scene script reads only inside its project's and the scripting folders",
                       path.c_str());
        uint64_t length = 0;
        if (access == LuaPathAccess::READ_WHOLE && LuaSandbox::exceedsReadLength(path, length))
            luaL_error(L, "can't read \"%s\": %s", path.c_str(), LuaSandbox::readLengthRefusal(length).c_str());
        return resolved;
    }
    // Comes before the folder test, so a project never saved gets a message that names the real
    // reason.
    if (LuaSandbox::projectFolder().empty())
        luaL_error(L, "can't write \"%s\": a scene script writes only inside its project's folder, and the "
                      "project has not been saved yet",
                   path.c_str());
    if (!LuaSandbox::isWritablePath(path, followLast))
        luaL_error(L, "can't write \"%s\": a scene script writes only inside its project's folder", path.c_str());
    return resolved;
}
