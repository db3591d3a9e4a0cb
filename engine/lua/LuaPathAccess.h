#pragma once
// The path checks of the scripting modules' functions. Scene scripts (sandboxed, GRAPH mode)
// read only inside the readable folders and write only below the current project's folder; a
// project that was never saved has no folder, so they write nothing. The checks judge where the
// access lands (LuaSandbox::resolvedPath), not the text: symbolic links and ".." are resolved as
// far as the path exists, so neither a link inside the project nor a climb out of a folder that
// does not exist yet leads outside.

#include <string>

struct lua_State;

enum class LuaPathAccess
{
    // Reads the content or asks about the entry (existence, size, kind, link target).
    READ,
    // Reads the whole content into the engine in one step (an image, a scene): a scene script's
    // file may be no longer than the engine reads for it (LuaSandboxLimits::readBytes).
    READ_WHOLE,
    // Writes through the path: creates, replaces or copies onto it.
    WRITE,
    // Changes the entry at the path itself (remove, rename away or onto): a link at the end is
    // not followed, since only the link changes.
    ENTRY,
};

// Raises a Lua error when the running script is sandboxed and the access is not allowed;
// returns the resolved path (the path itself when it does not resolve). Callers keep acting on
// their own path: the result is for checks and messages.
std::string luaCheckPathAccess(lua_State* L, const std::string& path, LuaPathAccess access);
