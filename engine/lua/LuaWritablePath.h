#pragma once
// The write check of the scripting modules' file-writing functions. Scene scripts (sandboxed,
// GRAPH mode) may write only below the current project's folder; a project that was never saved
// has no folder, so they write nothing. The check is made on where the write lands, not on the
// text: symbolic links and ".." are resolved as far as the path exists, so neither a link inside
// the project nor a climb out of a folder that does not exist yet leads outside.

#include <string>

struct lua_State;

// Where a write to the path lands: absolute, every existing link followed, ".." taken after the
// folder before it is resolved; parts that do not exist yet are appended as written. With
// followLast false a link at the end stays itself (removing or renaming it touches only the
// link). Empty when the way leads through a dangling or looping link.
std::string luaResolvedWritePath(const std::string& path, bool followLast = true);

// For writes through the path (create, replace, copy onto it). Raises a Lua error when the
// running script is sandboxed and the write would land outside the project's folder; returns
// the resolved path (the path itself when it does not resolve). Callers keep acting on their
// own path: the result is for checks and messages.
std::string luaCheckWritablePath(lua_State* L, const std::string& path);

// For changes of the entry at the path itself (remove, rename away or onto): a link at the end
// is not followed, since only the link changes.
std::string luaCheckWritableEntry(lua_State* L, const std::string& path);
