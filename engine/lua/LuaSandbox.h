#pragma once
// The sandbox of GRAPH-mode states: the scripts of scripted graphs come with scene files, so
// they get no way to run programs, load native code or bytecode, reach files beyond the folders
// of the scene and of the scripting setup, run script code where no hook can stop it (finalizers)
// or hold the host past their budgets. Reads reach only paths that resolve (symbolic links
// followed) inside the current project's folder, the scripts folder or the "scripts" and
// "library" folders beside the library (never the library's folder itself, which holds the
// network settings); writes only below the project's folder (none while it is unsaved). Every
// check of a path goes through resolvedPath, so reads and writes judge the same place; named
// pipes, sockets and devices are not opened. Everything that loads Lua code takes text only.
// Nothing waits where no budget reaches: standard input and the process environment are refused,
// and of the engine's module functions a scene script gets only those the sandbox names as
// allowed (LuaSandbox.cpp, allowedFunctions): not the gui module (windows, dialogs and the nested
// message loops they and dispatchGuiEvents run), the blocking render, the calls that act on the
// user's renders or devices, nor the ones added later until they are named there. Writes of the
// settings that would widen the sandbox are refused (isProtectedSetting). No script code runs
// after its run: getmetatable answers "locked" for every value but a table, and every metatable
// of the engine's handles, of file handles, of strings and of the scripted graphs' objects is
// locked, so no finalizer or other metamethod of a script's making exists (tables get no
// finalizers in LuaJIT, and newproxy, ffi and debug are gone). STANDALONE states keep everything.

#include <cstddef>
#include <cstdint>
#include <string>

#include "nodes/AttributeIds.h"

struct lua_State;
class FileReference;
class NodeItem;

// The budgets of one sandboxed state. A run is a call from the engine into an idle state; timer
// and interface callbacks draw on what the last run left. Each budget has its own line naming
// the limit and the script ("<budget> limit of <limit> <unit> reached in <script>"): the
// instruction and wall time budgets end the run ("Script killed: ..."; every later instruction
// fails too), the others refuse what would pass them before it is made (an error the script may
// catch); Lua memory ends with Lua's own "not enough memory". The defaults lie far above what a
// scene script that shapes its graph needs (a few thousand items, a few textures of 4k x 4k,
// milliseconds of time) and far below what would exhaust the machine or hold the host for good:
// - instructions: 10^9 Lua instructions per run (and the steps of pattern matching);
// - memoryBytes: 512 MiB of Lua memory held by the state;
// - items: 100,000 nodes and graphs made per run (created with what their pins hold, copied,
//   imported, or made as input linkers);
// - imageBytes: 512 MiB of pixels of the images the state holds at once (a 16384 x 16384 RGBA
//   image needs 1 GiB and is refused before it is allocated; 8192 x 8192 RGBA takes 256 MiB);
// - engineBytes: 512 MiB per run of other data handed to the engine (array attribute values of
//   meshes, hair and textures, texts and names with their characters, animator samples, the
//   pixel copies of queued image saves);
// - fileBytes: 1 GiB per run written to files (io writes, saved images, copied files): the
//   project's folder is writable, and a disk fills as surely as memory. A write is charged by
//   the length the file reaches: a write past a file's end pays for the hole before it too, so a
//   seek far out and one byte cannot make a file of a terabyte;
// - readBytes: 64 MiB, the largest file the engine loads for a scene script (a mesh, a text, an
//   image, scatter transforms: what a script names, and what the items a scripted graph made
//   name). The engine reads such a file whole on the message thread, an OBJ file at about
//   150 MB/s in the Release build here, so a larger one would hold the host past the slice;
// - wallMilliseconds: 10 s spent inside the calls of one run, whatever the script does there;
// - sliceMilliseconds: 0.5 s that sandboxed calls hold the message thread at a stretch (one call
//   from the engine, with the calls nested in it; or every call of one scripted graph's
//   evaluation), whichever states they run in: the host answers within a second while a scene
//   script runs, as its scripts run on the message thread. Timer ticks are stretches of their own.
struct LuaSandboxLimits
{
    int64_t instructions = 1000000000;
    size_t memoryBytes = size_t(512) << 20;
    int64_t items = 100000;
    uint64_t imageBytes = uint64_t(512) << 20;
    uint64_t engineBytes = uint64_t(512) << 20;
    uint64_t fileBytes = uint64_t(1) << 30;
    uint64_t readBytes = uint64_t(64) << 20;
    int64_t wallMilliseconds = 10000;
    int64_t sliceMilliseconds = 500;
};

class LuaSandbox
{
public:
    // Removes and wraps the facilities of a fresh state whose libraries are open.
    static void apply(lua_State* state);

    static LuaSandboxLimits limits();
    // For tests that need small budgets; states created or runs started later take them.
    static void setLimits(const LuaSandboxLimits& limits);

    // Whether the state's script runs sandboxed (GRAPH mode).
    static bool isSandboxed(lua_State* state);

    // Where an access to the path lands: absolute, every existing link followed, ".." taken
    // after the folder before it is resolved; parts that do not exist yet are appended as
    // written. With followLast false a link at the end stays itself (removing or renaming it
    // touches only the link). Empty when the way leads through a dangling or looping link.
    static std::string resolvedPath(const std::string& path, bool followLast = true);

    // The checks themselves, for any state's script: reads inside a readable folder (the folder
    // itself included), writes strictly below the project's folder.
    static bool isReadablePath(const std::string& path);
    static bool isWritablePath(const std::string& path, bool followLast = true);

    // The checks for the state's script: always true outside GRAPH mode.
    static bool mayRead(lua_State* state, const std::string& path);
    static bool mayWrite(lua_State* state, const std::string& path);

    // Whether the file is longer than the engine reads for a scene script (readBytes); its
    // length goes to length. The engine reads such files whole, in one step on the message thread.
    static bool exceedsReadLength(const std::string& path, uint64_t& length);
    // "it holds <length> bytes, more than the <readBytes> a scene script's file may hold"
    static std::string readLengthRefusal(uint64_t length);

    // The read check of file data (texts, images) that items load: applied while a sandboxed
    // script runs, and for items that a scripted graph's script made (those inside a scripted
    // graph, not held by its input linkers), whenever they load.
    static bool mayLoadFileData(const FileReference& reference, const NodeItem* requester);

    // Whether a scene script may write the attribute: never one of the preferences that widen
    // what scripts may read, write or run (the scripts and local database folders), the network
    // settings, the device choices or the memory limits of rendering.
    static bool isProtectedSetting(AttributeId id);

    // Calls into sandboxed states begin (none ran) and end (the last one returned). The scripts
    // folder that sandboxed scripts may read is taken from the preferences only while no
    // sandboxed call runs and only when it changed since the last sandboxed call ended: a change
    // made inside a sandboxed call, by whatever way, is never followed.
    static void sandboxedCallsBegin();
    static void sandboxedCallsEnded();

    // Keeps the sandboxed calls made while it lives in one stretch of the message thread: the
    // stretch starts with the first of them and ends with the last scope or call.
    class Stretch
    {
    public:
        Stretch();
        ~Stretch();
        Stretch(const Stretch&) = delete;
        Stretch& operator=(const Stretch&) = delete;
    };
    // Whether the sandboxed calls of the current stretch have held the thread past sliceMilliseconds.
    static bool isSliceSpent();

    // The current project's folder (while a project file is read: that file's), symbolic links
    // resolved; empty while the project is unsaved.
    static std::string projectFolder();
};
