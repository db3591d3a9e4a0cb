#pragma once
// The sandbox of GRAPH-mode states: the scripts of scripted graphs come with scene files, so
// they get no way to run programs, load native code or bytecode, or reach files beyond the
// folders of the scene and of the scripting setup. Reads reach only paths that resolve
// (symbolic links followed) inside the current project's folder, the scripts folder or the
// library's folder; writes only inside the project's folder (none while it is unsaved).
// Everything that loads Lua code takes text only. STANDALONE states keep every library.

#include <string>

struct lua_State;

class LuaSandbox
{
public:
    // Removes and wraps the facilities of a fresh state whose libraries are open.
    static void apply(lua_State* state);

    // The checks of the sandbox for a path of the state's script: always true outside GRAPH
    // mode. Every file-writing function of the scripting modules asks mayWrite first.
    static bool mayRead(lua_State* state, const std::string& path);
    static bool mayWrite(lua_State* state, const std::string& path);

    // The checks themselves, for any state's script.
    static bool isReadablePath(const std::string& path);
    static bool isWritablePath(const std::string& path);

    // The current project's folder (while a project file is read: that file's), symbolic links
    // resolved; empty while the project is unsaved.
    static std::string projectFolder();
};
