#include "lua/LuaSandbox.h"

#include <lua.hpp>
#include <luajit.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/LibraryPath.h"
#include "lua/LuaApiContext.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "project/ProjectManager.h"

namespace {

// The real path of an existing entry; empty when it does not resolve.
std::string realPathOf(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// Where a path leads once every symbolic link is followed. A name that does not exist yet
// resolves through its folder; a dangling link does not resolve at all, since opening it for
// writing would create its target wherever that is.
std::string resolvedPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    const std::string existing = realPathOf(path);
    if (!existing.empty())
        return existing;
    struct stat entry;
    if (::lstat(path.c_str(), &entry) == 0)
        return std::string();
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..")
        return std::string();
    const std::string resolvedFolder = realPathOf(folder);
    if (resolvedFolder.empty())
        return std::string();
    return (resolvedFolder == "/" ? "" : resolvedFolder) + "/" + leaf;
}

bool isInside(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    if (folder == "/")
        return true;
    return path == folder || (path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

std::string scriptsFolder()
{
    const Node* preferences = localPreferencesNode();
    const AttributeValue* value = preferences != nullptr ? preferences->attributes().find(A_SCRIPT_DIRECTORY) : nullptr;
    const char* text = value != nullptr ? value->getString() : nullptr;
    return text != nullptr && text[0] == '/' ? realPathOf(text) : std::string();
}

std::string libraryFolder()
{
    const FileName folder = applicationDirectory();
    return folder.isEmpty() ? std::string() : realPathOf(folder.toString());
}

bool isGraphState(lua_State* L)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    return context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH;
}

int refuse(lua_State* L, const char* path)
{
    lua_pushnil(L);
    lua_pushfstring(L, "%s: Permission denied (outside the scene's and the scripting folders)", path);
    lua_pushinteger(L, EACCES);
    return 3;
}

// Calls the original function (upvalue 1) with the arguments as they are on the stack.
int callOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

bool opensForWriting(const char* mode)
{
    return std::strpbrk(mode, "wa+") != nullptr;
}

int sandboxOpen(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    const bool allowed = opensForWriting(mode) ? LuaSandbox::isWritablePath(path) : LuaSandbox::isReadablePath(path);
    return allowed ? callOriginal(L) : refuse(L, path);
}

// io.input, io.output and io.lines: a name opens a file, a handle or no argument does not.
template <bool writes>
int sandboxStreamByName(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING)
    {
        const char* path = lua_tostring(L, 1);
        const bool allowed = writes ? LuaSandbox::isWritablePath(path) : LuaSandbox::isReadablePath(path);
        if (!allowed)
            return luaL_error(L, "%s: Permission denied (outside the scene's and the scripting folders)", path);
    }
    return callOriginal(L);
}

int sandboxLines(lua_State* L)
{
    return sandboxStreamByName<false>(L);
}

// load and loadstring (the same function in LuaJIT): (chunk, name, mode, env) with mode "t".
int sandboxLoad(lua_State* L)
{
    lua_settop(L, 4);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    return callOriginal(L);
}

// loadfile(name, mode, env) with mode "t"; standard input is not a file of the scene.
int sandboxLoadfile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    if (!LuaSandbox::isReadablePath(path))
    {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot open %s: Permission denied", path);
        return 2;
    }
    lua_settop(L, 3);
    lua_pushliteral(L, "t");
    lua_replace(L, 2);
    return callOriginal(L);
}

int sandboxDofile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    if (!LuaSandbox::isReadablePath(path))
        return luaL_error(L, "cannot open %s: Permission denied", path);
    if (luaL_loadfilex(L, path, "t") != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// The searcher of Lua modules along package.path (upvalue 1: the package table), text only
// and only inside the readable folders.
int sandboxSearcher(lua_State* L)
{
    std::string name = luaL_checkstring(L, 1);
    for (char& character : name)
        if (character == '.')
            character = '/';
    lua_getfield(L, lua_upvalueindex(1), "path");
    const std::string templates = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    std::string notFound;
    size_t start = 0;
    while (start <= templates.size())
    {
        const size_t end = std::min(templates.find(';', start), templates.size());
        std::string candidate = templates.substr(start, end - start);
        start = end + 1;
        if (candidate.empty())
            continue;
        for (size_t mark = candidate.find('?'); mark != std::string::npos; mark = candidate.find('?', mark + name.size()))
            candidate.replace(mark, 1, name);
        struct stat entry;
        if (::stat(candidate.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) || !LuaSandbox::isReadablePath(candidate))
        {
            notFound += "\n\tno file '" + candidate + "'";
            continue;
        }
        if (luaL_loadfilex(L, candidate.c_str(), "t") != 0)
            return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1),
                              candidate.c_str(), lua_tostring(L, -1));
        return 1;
    }
    lua_pushlstring(L, notFound.data(), notFound.size());
    return 1;
}

void removeFields(lua_State* L, const char* table, std::initializer_list<const char*> names)
{
    lua_getglobal(L, table);
    for (const char* name : names)
    {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

// Replaces table[name] by a closure of the function over the original value.
void wrapField(lua_State* L, int table, const char* name, lua_CFunction wrapper)
{
    lua_getfield(L, table, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, name);
}

void restrictLoading(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int globals = lua_gettop(L);
    wrapField(L, globals, "load", sandboxLoad);
    // loadstring is load's second name: the same wrapper over the original load.
    lua_getfield(L, globals, "loadstring");
    lua_pushcclosure(L, sandboxLoad, 1);
    lua_setfield(L, globals, "loadstring");
    wrapField(L, globals, "loadfile", sandboxLoadfile);
    lua_pushcfunction(L, sandboxDofile);
    lua_setfield(L, globals, "dofile");
    lua_pop(L, 1);

    lua_getglobal(L, "package");
    const int package = lua_gettop(L);
    lua_pushnil(L);
    lua_setfield(L, package, "loadlib");
    lua_pushnil(L);
    lua_setfield(L, package, "cpath");
    lua_newtable(L);
    lua_getfield(L, package, "loaders");
    lua_rawgeti(L, -1, 1);
    lua_rawseti(L, -3, 1);
    lua_pop(L, 1);
    lua_pushvalue(L, package);
    lua_pushcclosure(L, sandboxSearcher, 1);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, package, "loaders");
    lua_newtable(L);
    lua_setfield(L, package, "preload");
    lua_getfield(L, package, "loaded");
    for (const char* name : {"ffi", "jit", "jit.util", "jit.profile", "debug"})
    {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 2);
}

void restrictLibraries(lua_State* L)
{
    removeFields(L, "os", {"execute", "exit", "remove", "rename", "tmpname", "setlocale"});
    removeFields(L, "io", {"popen", "tmpfile"});
    lua_getglobal(L, "io");
    const int io = lua_gettop(L);
    wrapField(L, io, "open", sandboxOpen);
    wrapField(L, io, "input", sandboxStreamByName<false>);
    wrapField(L, io, "output", sandboxStreamByName<true>);
    wrapField(L, io, "lines", sandboxLines);
    lua_pop(L, 1);

    lua_newtable(L);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_setfield(L, -3, "traceback");
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "debug");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "debug");
    lua_pop(L, 3);

    lua_pushnil(L);
    lua_setglobal(L, "jit");
    lua_pushnil(L);
    lua_setglobal(L, "ffi");
}

} // namespace

void LuaSandbox::apply(lua_State* L)
{
    // The instruction limit is a count hook, which compiled code does not run.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    restrictLoading(L);
    restrictLibraries(L);
}

std::string LuaSandbox::projectFolder()
{
    ProjectManager* manager = ProjectManager::instance();
    if (manager == nullptr)
        return std::string();
    // While a project file is read its scene's scripts already run; their folder is the file's.
    const FileName& file = manager->project != nullptr ? manager->project->fileName : manager->fileBeingOpened();
    return file.isEmpty() ? std::string() : realPathOf(file.parentDirectoryString());
}

bool LuaSandbox::isReadablePath(const std::string& path)
{
    const std::string resolved = resolvedPath(path);
    return isInside(resolved, projectFolder()) || isInside(resolved, scriptsFolder()) ||
           isInside(resolved, libraryFolder());
}

bool LuaSandbox::isWritablePath(const std::string& path)
{
    return isInside(resolvedPath(path), projectFolder());
}

bool LuaSandbox::mayRead(lua_State* L, const std::string& path)
{
    return !isGraphState(L) || isReadablePath(path);
}

bool LuaSandbox::mayWrite(lua_State* L, const std::string& path)
{
    return !isGraphState(L) || isWritablePath(path);
}
