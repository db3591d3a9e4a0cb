#include "lua/LuaWritablePath.h"

#include <lua.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <vector>
#include <system_error>

#include "lua/LuaApiContext.h"
#include "lua/LuaSandbox.h"

namespace
{
namespace fs = std::filesystem;

bool isSandboxed(lua_State* L)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    return context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH;
}

// Strictly below: the folder itself is an entry of its parent, so renaming or removing it is
// no write inside it.
bool isBelow(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty() || path.size() <= folder.size())
        return false;
    if (folder == "/")
        return true;
    return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string checked(lua_State* L, const std::string& path, bool followLast)
{
    const std::string resolved = luaResolvedWritePath(path, followLast);
    if (!isSandboxed(L))
        return resolved.empty() ? path : resolved;
    const std::string folder = LuaSandbox::projectFolder();
    if (folder.empty())
        luaL_error(L, "can't write \"%s\": a scene script writes only inside its project's folder, and the "
                      "project has not been saved yet",
                   path.c_str());
    if (!isBelow(resolved, folder))
        luaL_error(L, "can't write \"%s\": a scene script writes only inside its project's folder", path.c_str());
    return resolved;
}

} // namespace

std::string luaResolvedWritePath(const std::string& text, bool followLast)
{
    if (text.empty())
        return std::string();
    std::error_code error;
    const fs::path path = fs::absolute(fs::path(text), error);
    if (error)
        return std::string();
    std::vector<fs::path> parts;
    for (const fs::path& part : path.relative_path())
        if (!part.empty() && part != ".")
            parts.push_back(part);
    fs::path resolved = path.root_path();
    for (size_t i = 0; i < parts.size(); ++i)
    {
        // What came before is free of links here, so ".." can be taken by its text.
        if (parts[i] == "..")
        {
            resolved = resolved.parent_path();
            continue;
        }
        fs::path next = resolved / parts[i];
        struct stat entry;
        const bool isLink = ::lstat(next.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
        if (isLink && (followLast || i + 1 < parts.size()))
        {
            next = fs::canonical(next, error);
            if (error)
                return std::string();
        }
        resolved = std::move(next);
    }
    return resolved.string();
}

std::string luaCheckWritablePath(lua_State* L, const std::string& path)
{
    return checked(L, path, true);
}

std::string luaCheckWritableEntry(lua_State* L, const std::string& path)
{
    return checked(L, path, false);
}
