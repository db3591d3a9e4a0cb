#include "lua/LuaSandbox.h"

#include <juce_events/juce_events.h>
#include <lua.hpp>
#include <luajit.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/LibraryPath.h"
#include "base/Log.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaBoundedPatterns.h"
#include "lua/LuaCallbackNesting.h"
#include "lua/LuaScript.h"
#include "lua/ScriptedGraph.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "project/FileData.h"
#include "project/ProjectManager.h"

namespace luaSandboxDetail {

namespace fs = std::filesystem;

LuaSandboxLimits& currentLimits()
{
    static LuaSandboxLimits limits;
    return limits;
}

// The real path of an existing entry; empty when it does not resolve.
std::string realPathOf(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

bool isInside(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    if (folder == "/")
        return true;
    return path == folder || (path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// Strictly below: the folder itself is an entry of its parent, so renaming or removing it is no
// write inside it.
bool isBelow(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && isInside(path, folder);
}

// The scripts folder sandboxed scripts may read: the preference as it was when no sandboxed
// call ran. A value that a sandboxed call left behind, whichever way it was written, is not
// taken (until the preference changes again outside sandboxed calls).
struct TrustedScriptsFolder
{
    std::string folder;
    std::string preferenceText;
    std::string refusedText;
    bool refused = false;
};

TrustedScriptsFolder& trustedScriptsFolder()
{
    static TrustedScriptsFolder trusted;
    return trusted;
}

std::string scriptDirectoryPreference()
{
    const Node* preferences = localPreferencesNode();
    const AttributeValue* value = preferences != nullptr ? preferences->attributes().find(A_SCRIPT_DIRECTORY) : nullptr;
    const char* text = value != nullptr ? value->getString() : nullptr;
    return text != nullptr ? text : "";
}

void takeScriptsFolderIfChangedOutside()
{
    TrustedScriptsFolder& trusted = trustedScriptsFolder();
    const std::string text = scriptDirectoryPreference();
    if (text == trusted.preferenceText || (trusted.refused && text == trusted.refusedText))
        return;
    trusted.preferenceText = text;
    trusted.refused = false;
    trusted.folder = !text.empty() && text[0] == '/' ? realPathOf(text) : std::string();
}

void refuseScriptsFolderChangedInside()
{
    TrustedScriptsFolder& trusted = trustedScriptsFolder();
    const std::string text = scriptDirectoryPreference();
    if (text == trusted.preferenceText || (trusted.refused && text == trusted.refusedText))
        return;
    Log::error("a scene script changed the scripts folder to \"%s\": scene scripts go on reading only \"%s\"",
               text.c_str(), trusted.preferenceText.c_str());
    trusted.refusedText = text;
    trusted.refused = true;
}

// Scripts and the items they make live on the message thread; so does the record.
std::string scriptsFolder()
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return std::string();
    if (!LuaScript::isSandboxedCallRunning())
        takeScriptsFolderIfChangedOutside();
    return trustedScriptsFolder().folder;
}

// Preferences a scene script may not write: they widen what scripts may read, write or run,
// reach the network, choose the devices or set how much memory rendering may take.
constexpr AttributeId protectedSettings[] = {
    // Folders the scripts and the local material database are read from and written to.
    A_SCRIPT_DIRECTORY, A_LOCALDB_DIR,
    // The network.
    A_NET_DAEMON_PORT, A_NET_DAEMON_SELECTION, A_NET_MASTER_PORT, A_NET_RENDER_ENABLED, A_NET_SUBNET,
    A_NET_SUBNET_RANGES, A_MAX_CONCURRENT_NIM_UPLOADS, A_ALLOW_STATISTICS_COLLECTION,
    // The devices and their priority.
    A_ACTIVE_RENDER_DEVICES_LIST, A_RENDER_PRIORITY_LIST, A_RENDER_PRIORITY,
    // How much host memory rendering may take.
    A_OUT_OF_CORE_ENABLED, A_OUT_OF_CORE_RAM_LIMIT, A_OUT_OF_CORE_GPU_HEADROOM,
};

// Only these folders beside the library: the library's own folder holds its settings, the
// network settings among them with the render cloud's client secret.
std::vector<std::string> libraryFolders()
{
    const FileName folder = applicationDirectory();
    if (folder.isEmpty())
        return {};
    std::vector<std::string> folders;
    for (const char* name : {"scripts", "library"})
    {
        const std::string resolved = realPathOf(folder.toString() + "/" + name);
        if (!resolved.empty())
            folders.push_back(resolved);
    }
    return folders;
}

int refuse(lua_State* L, const char* path)
{
    lua_pushnil(L);
    lua_pushfstring(L, "%s: Permission denied (outside the scene's and the scripting folders, or not a regular file)",
                    path);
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

// Named pipes, sockets and devices block in open or read, where no budget reaches.
bool isRegularOrMissing(const char* path)
{
    struct stat entry;
    return ::stat(path, &entry) != 0 || S_ISREG(entry.st_mode) || S_ISDIR(entry.st_mode);
}

// Lua parses a chunk in one step in C, where no hook reaches: source longer than the engine
// reads for a scene script would hold the host past the slice.
void refuseLongSource(lua_State* L, const char* path)
{
    uint64_t length = 0;
    if (LuaSandbox::exceedsReadLength(path, length))
        luaL_error(L, "can't load \"%s\": %s", path, LuaSandbox::readLengthRefusal(length).c_str());
}

bool mayOpen(const char* path, bool writes)
{
    return (writes ? LuaSandbox::isWritablePath(path) : LuaSandbox::isReadablePath(path)) && isRegularOrMissing(path);
}

[[noreturn]] void raiseRefused(lua_State* L, const char* path)
{
    luaL_error(L, "%s: Permission denied (outside the scene's and the scripting folders, or not a regular file)",
               path);
    std::abort();
}

int sandboxOpen(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    return mayOpen(path, opensForWriting(mode)) ? callOriginal(L) : refuse(L, path);
}

// io.output: a name opens a file, a handle or no argument does not.
int sandboxOutput(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING && !mayOpen(lua_tostring(L, 1), true))
        raiseRefused(L, lua_tostring(L, 1));
    return callOriginal(L);
}

// The C file of a file handle, null for a closed one or another value: the standard library's
// handle userdata begins with it (LuaJIT's and Lua 5.1's alike).
std::FILE* fileOfHandle(lua_State* L, int index)
{
    void* handle = lua_touserdata(L, index);
    if (handle == nullptr || lua_getmetatable(L, index) == 0)
        return nullptr;
    luaL_getmetatable(L, LUA_FILEHANDLE);
    const bool isFile = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return isFile ? *static_cast<std::FILE**>(handle) : nullptr;
}

// What a write of the bytes at the file's position adds to the disk: the bytes and, when the
// position lies past the file's end, the hole before them, which the file gets as well (as
// a sparse hole, yet as much length as any reader of the file must go through).
uint64_t lengthReached(std::FILE* file, uint64_t bytes)
{
    if (file == nullptr)
        return bytes;
    const int descriptor = ::fileno(file);
    const int flags = descriptor >= 0 ? ::fcntl(descriptor, F_GETFL) : -1;
    const off_t position = ::ftello(file);
    struct stat status;
    if (flags < 0 || (flags & O_APPEND) != 0 || position < 0 || ::fstat(descriptor, &status) != 0 ||
        !S_ISREG(status.st_mode))
        return bytes;
    // Bytes still in the stream's buffer lie before the position but not yet in the file.
    if (position > status.st_size && (std::fflush(file) != 0 || ::fstat(descriptor, &status) != 0))
        return bytes;
    const uint64_t hole = position > status.st_size ? uint64_t(position - status.st_size) : 0;
    return hole > UINT64_MAX - bytes ? UINT64_MAX : bytes + hole;
}

// io.write (first: 1, upvalue 2 io.output) and the write method of file handles (first: 2):
// what they write counts against the run's file budget, by the length it gives the file, before
// it is written.
template <int first>
int sandboxWrite(lua_State* L)
{
    uint64_t bytes = 0;
    for (int argument = first, count = lua_gettop(L); argument <= count; ++argument)
        if (lua_type(L, argument) == LUA_TSTRING)
            bytes += lua_objlen(L, argument);
        else if (lua_type(L, argument) == LUA_TNUMBER)
            bytes += LUAI_MAXNUMBER2STR;
    if (LuaApiContext* context = LuaApiContext::get(L))
    {
        if (first == 1)
        {
            lua_pushvalue(L, lua_upvalueindex(2));
            lua_call(L, 0, 1);
        }
        const int handle = first == 1 ? lua_gettop(L) : 1;
        const uint64_t charged = lengthReached(fileOfHandle(L, handle), bytes);
        if (first == 1)
            lua_pop(L, 1);
        context->chargeFileBytes(L, charged);
    }
    return callOriginal(L);
}

// Upvalues of the input wrappers: 1 the original function, 2 the original io.input, 3 to 5 the
// handles of standard input, output and error. Reading any of them would wait in C (a terminal
// is open for reading on all three), where no budget reaches.
constexpr int firstStandardStream = 3;
constexpr int standardStreamCount = 3;

void refuseStandardStream(lua_State* L, int index)
{
    for (int stream = 0; stream < standardStreamCount; ++stream)
        if (lua_rawequal(L, index, lua_upvalueindex(firstStandardStream + stream)) != 0)
            luaL_error(L, "standard input is not available in scene scripts");
}

void refuseStandardDefaultInput(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_call(L, 0, 1);
    refuseStandardStream(L, -1);
    lua_pop(L, 1);
}

int sandboxInput(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING && !mayOpen(lua_tostring(L, 1), false))
        raiseRefused(L, lua_tostring(L, 1));
    return callOriginal(L);
}

int sandboxRead(lua_State* L)
{
    refuseStandardDefaultInput(L);
    return callOriginal(L);
}

int sandboxLines(lua_State* L)
{
    if (lua_isnoneornil(L, 1))
        refuseStandardDefaultInput(L);
    else if (lua_type(L, 1) == LUA_TSTRING && !mayOpen(lua_tostring(L, 1), false))
        raiseRefused(L, lua_tostring(L, 1));
    return callOriginal(L);
}

// The read and lines methods of file handles.
int sandboxHandleRead(lua_State* L)
{
    refuseStandardStream(L, 1);
    return callOriginal(L);
}

// Replaces table[name] by a closure over the original value and the input wrappers' other
// upvalues (io.input, then the standard handles, at the stack indices given).
void wrapInputField(lua_State* L, int table, const char* name, lua_CFunction wrapper, int input, int firstStream)
{
    lua_getfield(L, table, name);
    lua_pushvalue(L, input);
    for (int stream = 0; stream < standardStreamCount; ++stream)
        lua_pushvalue(L, firstStream + stream);
    lua_pushcclosure(L, wrapper, 2 + standardStreamCount);
    lua_setfield(L, table, name);
}

void restrictStandardInput(lua_State* L, int io)
{
    lua_getfield(L, io, "input");
    const int input = lua_gettop(L);
    for (const char* stream : {"stdin", "stdout", "stderr"})
        lua_getfield(L, io, stream);
    const int firstStream = input + 1;
    wrapInputField(L, io, "input", sandboxInput, input, firstStream);
    wrapInputField(L, io, "read", sandboxRead, input, firstStream);
    wrapInputField(L, io, "lines", sandboxLines, input, firstStream);
    // The handles' methods live in their metatable (its own __index), locked later.
    if (lua_getmetatable(L, firstStream) != 0)
    {
        const int methods = lua_gettop(L);
        wrapInputField(L, methods, "read", sandboxHandleRead, input, firstStream);
        wrapInputField(L, methods, "lines", sandboxHandleRead, input, firstStream);
        lua_pop(L, 1);
    }
    lua_settop(L, io);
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
    if (!mayOpen(path, false))
    {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot open %s: Permission denied", path);
        return 2;
    }
    refuseLongSource(L, path);
    lua_settop(L, 3);
    lua_pushliteral(L, "t");
    lua_replace(L, 2);
    return callOriginal(L);
}

int sandboxDofile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    if (!mayOpen(path, false))
        return luaL_error(L, "cannot open %s: Permission denied", path);
    refuseLongSource(L, path);
    if (luaL_loadfilex(L, path, "t") != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// The first file the templates (separated by ';', '?' standing for the name) name that is a
// regular file inside the readable folders; empty, with the candidates in notFound, when none
// is. A file outside those folders is answered as missing: whether it exists is not the script's
// to learn.
std::string findReadableModule(const std::string& name, const std::string& templates, std::string& notFound)
{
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
        if (LuaSandbox::isReadablePath(candidate) && ::stat(candidate.c_str(), &entry) == 0 && S_ISREG(entry.st_mode))
            return candidate;
        notFound += "\n\tno file '" + candidate + "'";
    }
    return std::string();
}

// The name with each separator character replaced, as package.searchpath and the searchers do.
std::string replacedSeparators(std::string name, const std::string& separator, const std::string& replacement)
{
    if (separator.empty())
        return name;
    for (size_t at = name.find(separator); at != std::string::npos; at = name.find(separator, at + replacement.size()))
        name.replace(at, separator.size(), replacement);
    return name;
}

// The searcher of Lua modules along package.path (upvalue 1: the package table), text only
// and only inside the readable folders.
int sandboxSearcher(lua_State* L)
{
    const std::string name = replacedSeparators(luaL_checkstring(L, 1), ".", "/");
    lua_getfield(L, lua_upvalueindex(1), "path");
    const std::string templates = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    std::string notFound;
    const std::string found = findReadableModule(name, templates, notFound);
    if (found.empty())
    {
        lua_pushlstring(L, notFound.data(), notFound.size());
        return 1;
    }
    refuseLongSource(L, found.c_str());
    if (luaL_loadfilex(L, found.c_str(), "t") != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), found.c_str(),
                          lua_tostring(L, -1));
    return 1;
}

// package.searchpath(name, path, separator, replacement), answering as the searcher judges.
int sandboxSearchpath(lua_State* L)
{
    const std::string name =
        replacedSeparators(luaL_checkstring(L, 1), luaL_optstring(L, 3, "."), luaL_optstring(L, 4, "/"));
    std::string notFound;
    const std::string found = findReadableModule(name, luaL_checkstring(L, 2), notFound);
    if (!found.empty())
    {
        lua_pushlstring(L, found.data(), found.size());
        return 1;
    }
    lua_pushnil(L);
    lua_pushlstring(L, notFound.data(), notFound.size());
    return 2;
}

// Each resume nests the resumed coroutine's run on the C stack of the one that resumes it, where
// no Lua limit reaches: a coroutine that resumes a new one from inside, again and again, ends the
// C stack and the host with it. Resumes hold the count of native calls that call back into
// script code (LuaCallbackNesting), whose bound raises a Lua error first.
int sandboxResume(lua_State* L)
{
    const LuaCallbackNesting nesting(L);
    return callOriginal(L);
}

// The function coroutine.wrap made (upvalue 1), resuming under the same count.
int sandboxWrapped(lua_State* L)
{
    const LuaCallbackNesting nesting(L);
    return callOriginal(L);
}

int sandboxWrap(lua_State* L)
{
    callOriginal(L);
    lua_pushcclosure(L, sandboxWrapped, 1);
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
    lua_pushcfunction(L, sandboxSearchpath);
    lua_setfield(L, package, "searchpath");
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
    // The process environment often holds tokens and keys.
    removeFields(L, "os", {"execute", "exit", "remove", "rename", "tmpname", "setlocale", "getenv"});
    lua_getglobal(L, "io");
    const int io = lua_gettop(L);
    wrapField(L, io, "open", sandboxOpen);
    wrapField(L, io, "output", sandboxOutput);
    lua_getfield(L, io, "write");
    lua_getfield(L, io, "output");
    lua_pushcclosure(L, sandboxWrite<1>, 2);
    lua_setfield(L, io, "write");
    restrictStandardInput(L, io);
    // The handles' methods live in their metatable (its own __index), locked later.
    lua_getfield(L, io, "stdout");
    if (lua_getmetatable(L, -1) != 0)
    {
        wrapField(L, lua_gettop(L), "write", sandboxWrite<2>);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    removeFields(L, "io", {"popen", "tmpfile", "stdin"});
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
    // A proxy's finalizer would run script code with every hook off, beyond any limit.
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");

    lua_getglobal(L, "coroutine");
    wrapField(L, lua_gettop(L), "resume", sandboxResume);
    wrapField(L, lua_gettop(L), "wrap", sandboxWrap);
    lua_pop(L, 1);
}

// The module functions a scene script gets, by their module's name. Every other function of
// the zizuza table, and of the handles' metatables, raises "zizuza.<module>.<name> is not
// available in scene scripts": a function added later is refused until it is named here. Left
// out: the gui module (windows, dialogs and the nested message loops they and dispatchGuiEvents
// run wait where no budget reaches), the script's blocking render and the calls that act on the
// user's renders (start, callbackStop, pause, continue, restart, reset, clear) or devices
// (setRenderDeviceActive), the project's replacement (load, reset), the documentation every
// later script reads (help.addModule, addFunction, addFunctionDoc), and util.boxPointer, which
// makes an address of a number.
struct AllowedFunctions
{
    const char* module;
    const char* names; // separated by spaces
};

constexpr AllowedFunctions allowedFunctions[] = {
    {"apiinfo", "getAttributeId getAttributeIdName getAttributeName getAttributeTypeName getCompatibleTypes "
                "getGraphAttributeInfo getGraphInfo getGraphTypeName getNodeAttributeInfo getNodeInfo "
                "getNodeTypeName getPinId getPinIdName getPinInfo getPinName getPinTypeName getSystemInfo"},
    {"changemanager", "update"},
    {"common", "print"},
    {"file", "checksum copy createDirectory createFile exists getFileExtension getFileName "
             "getFileNameWithoutExtension getFileSize getLinkTarget getParentDirectory getSpecialDirectories "
             "hasWriteAccess isAbsolute isDirectory isHidden join listDirectory move remove resolveTemplate"},
    {"help", "constantDoc constants functionDoc functions help modules properties propertiesDoc"},
    {"image", "__gc __index create fromBase64 getPixel getProperties getRawPixels load save saveAsync setPixel"},
    {"matrix", "add divScalar getIdentity inverse isSingular lerp make2dTransformation make3dTransformation "
               "makeRotX makeRotY makeRotZ makeRotation makeScale makeTranslation mul mulP mulScalar mulV scale "
               "split sub translate transpose"},
    {"node", "__eq __index __newindex clearAnimator clearAnimatorIx clearAttribute clearAttributeIx "
             "configureEmptyPins connectTo connectToIx copyAttributeFrom copyAttributeFromIx copyFrom copyFromIx "
             "create deleteUnconnectedItems destroy disconnect disconnectIx evaluate getAnimator getAnimatorIx "
             "getAttribute getAttributeCount getAttributeInfo getAttributeInfoIx getAttributeIx getConnectedNode "
             "getConnectedNodeIx getDestinationNodes getInputNode getInputNodeIx getNodeInfo getOwnedItem "
             "getOwnedItemIx getPinCount getPinInfo getPinInfoIx getPinValue getPinValueIx getProperties "
             "getRawArrayAttribute getRawArrayAttributeIx setAnimator setAnimatorIx setArrayAnimator "
             "setArrayAnimatorIx setAttribute setAttributeIx setPinValue setPinValueIx setRawArrayAttribute "
             "setRawArrayAttributeIx updateProperties"},
    {"nodegraph", "__eq __index __newindex clearAnimator clearAnimatorIx clearAttribute clearAttributeIx "
                  "copyAttributeFrom copyFrom copyFromGraph copyItemTree create createRootGraph deleteOwnedItems "
                  "deleteUnconnectedItems destroy evaluate findFirstNode findFirstOutputNode findItemsByName "
                  "findNodes getAnimationTimeSpan getAnimator getAnimatorIx getAttribute getAttributeCount "
                  "getAttributeInfo getAttributeInfoIx getAttributeIx getInputNodes getNodeGraphInfo "
                  "getOutputNodes getOwnedItems getProperties getRawArrayAttribute getRawArrayAttributeIx group "
                  "importFromFile importFromString setAnimator setAnimatorIx setArrayAnimator setArrayAnimatorIx "
                  "setAttribute setAttributeIx setInputLinkers setOutputLinkers setRawArrayAttribute "
                  "setRawArrayAttributeIx unfold ungroup updateProperties updateTime"},
    {"project", "clearSelection deselect getCurrentProject getMaterialBall getPreferences getPreviewRenderTarget "
                "getProjectSettings getSceneGraph getSelection loadedFromPackage select"},
    {"render", "getAllRenderPassIds getAllRenderPassesStatistics getChangeLevel getClayMode getDeviceCount "
               "getDeviceProperties getDisplayRenderPassId getMemoryUsage getPreviewRenderTargetNode "
               "getRenderPassInfo getRenderRegion getRenderTargetNode getShutterTime getSubSampleMode isPaused "
               "setClayMode setDisplayRenderPassId setRenderRegion setShutterTime setSubSampleMode"},
    {"scriptgraph", "getInputValue inputWasChanged onEvaluate onInit onShutdown reset setEvaluateTimeChanges "
                    "setIcon setInputInfo setInputLinkers setInputValue timeWasChanged"},
    {"timer", "__gc create start stop"},
    {"util", "generateUid getCurrentMillis"},
    {"vec", "add cross dot length lerp normalized rotate scale sub"},
};

bool isAllowedFunction(const std::string& module, const std::string& name)
{
    for (const AllowedFunctions& allowed : allowedFunctions)
    {
        if (module != allowed.module)
            continue;
        const std::string names = std::string(" ") + allowed.names + " ";
        return names.find(" " + name + " ") != std::string::npos;
    }
    return false;
}

// Raises its upvalue, the refusal's text, where the script called.
int refusedFunction(lua_State* L)
{
    luaL_where(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_concat(L, 2);
    return lua_error(L);
}

// Replaces every function of the table (a module table or a handle's metatable) that scene
// scripts do not get.
void refuseFunctionsNotAllowed(lua_State* L, int table, const std::string& module)
{
    std::vector<std::string> refused;
    lua_pushnil(L);
    while (lua_next(L, table) != 0)
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1) && !isAllowedFunction(module, lua_tostring(L, -2)))
            refused.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    for (const std::string& name : refused)
    {
        lua_pushfstring(L, "zizuza.%s.%s is not available in scene scripts", module.c_str(), name.c_str());
        lua_pushcclosure(L, refusedFunction, 1);
        lua_setfield(L, table, name.c_str());
    }
}

// The modules of the zizuza table, and the metatables that hold their functions for the handles.
void restrictModuleFunctions(lua_State* L)
{
    lua_getglobal(L, "zizuza");
    const int zizuza = lua_gettop(L);
    if (!lua_istable(L, zizuza))
    {
        lua_pop(L, 1);
        return;
    }
    refuseFunctionsNotAllowed(L, zizuza, "");
    std::vector<std::string> modules;
    lua_pushnil(L);
    while (lua_next(L, zizuza) != 0)
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1))
            modules.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    for (const std::string& module : modules)
    {
        lua_getfield(L, zizuza, module.c_str());
        refuseFunctionsNotAllowed(L, lua_gettop(L), module);
        lua_settop(L, zizuza);
    }
    for (const std::string& module : modules)
        if (const char* name = LuaApiContext::metatableName(module.c_str()))
        {
            luaL_getmetatable(L, name);
            if (lua_istable(L, -1))
                refuseFunctionsNotAllowed(L, lua_gettop(L), module);
            lua_settop(L, zizuza);
        }
    lua_pop(L, 1);
}

// The finalizers of userdata run with every hook off, and a metamethod may run where the
// engine reads a value between runs: a script that could reach a metatable (getmetatable, or
// an __index that is the metatable itself) could put a Lua function there and run it beyond
// any limit. Every metatable gets __metatable, and an __index of its own: a copy of its fields,
// whose changes touch no metatable.
void lockMetatable(lua_State* L, int metatable)
{
    lua_getfield(L, metatable, "__index");
    const bool indexIsItself = lua_rawequal(L, -1, metatable) != 0;
    lua_pop(L, 1);
    if (indexIsItself)
    {
        lua_newtable(L);
        lua_pushnil(L);
        while (lua_next(L, metatable) != 0)
        {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -4);
        }
        lua_pushnil(L);
        lua_setfield(L, -2, "__index");
        lua_setfield(L, metatable, "__index");
    }
    lua_pushliteral(L, "locked");
    lua_setfield(L, metatable, "__metatable");
}

// A table of the registry with a metamethod among its fields is a metatable.
bool hasMetamethod(lua_State* L, int table)
{
    bool found = false;
    lua_pushnil(L);
    while (!found && lua_next(L, table) != 0)
    {
        found = lua_type(L, -2) == LUA_TSTRING && std::strncmp(lua_tostring(L, -2), "__", 2) == 0;
        lua_pop(L, 1);
    }
    if (found)
        lua_pop(L, 1);
    return found;
}

// Every metatable of the registry (the standard library's file handles, the engine's handles
// and the scripted graphs' script objects) and the strings' metatable.
void lockMetatables(lua_State* L)
{
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0)
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && hasMetamethod(L, lua_gettop(L)))
            names.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    for (const std::string& name : names)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, name.c_str());
        lockMetatable(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1) != 0)
    {
        lockMetatable(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// getmetatable of anything but a table answers as for a locked metatable: only the engine gives
// userdata, strings and the other types their metatables, and a script reaches none of them,
// whenever it was made.
int sandboxGetmetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (lua_istable(L, 1))
        return callOriginal(L);
    if (lua_getmetatable(L, 1) == 0)
    {
        lua_pushnil(L);
        return 1;
    }
    lua_getfield(L, -1, "__metatable");
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushliteral(L, "locked");
    }
    return 1;
}

void restrictMetatables(lua_State* L)
{
    lockMetatables(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    wrapField(L, lua_gettop(L), "getmetatable", sandboxGetmetatable);
    lua_pop(L, 1);
}

// The first scripted graph above the item, through owning graphs and the nodes whose pins hold
// it; none past an input linker, whose pins hold what the user connected to the graph.
bool isMadeByGraphScript(const NodeItem* item)
{
    const NodeItemOwner* owner = item != nullptr ? item->owner() : nullptr;
    while (owner != nullptr)
    {
        const NodeItem* holder = owner->isPin ? static_cast<const NodeItem*>(static_cast<const NodePin*>(owner)->node())
                                              : static_cast<const NodeItem*>(static_cast<const NodeGraph*>(owner));
        if (holder == nullptr || holder->isLinker())
            return false;
        if (dynamic_cast<const ScriptedGraph*>(holder) != nullptr)
            return true;
        owner = holder->owner();
    }
    return false;
}

const bool fileDataGuardRegistered = (FileData::setReadGuard(&LuaSandbox::mayLoadFileData), true);

} // namespace luaSandboxDetail

void LuaSandbox::apply(lua_State* L)
{
    using namespace luaSandboxDetail;
    // The instruction limit is a count hook, which compiled code does not run.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    restrictLoading(L);
    restrictLibraries(L);
    restrictModuleFunctions(L);
    restrictMetatables(L);
    luaInstallBoundedPatterns(L);
}

LuaSandboxLimits LuaSandbox::limits()
{
    return luaSandboxDetail::currentLimits();
}

void LuaSandbox::setLimits(const LuaSandboxLimits& limits)
{
    luaSandboxDetail::currentLimits() = limits;
}

bool LuaSandbox::isSandboxed(lua_State* L)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    return context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH;
}

std::string LuaSandbox::resolvedPath(const std::string& text, bool followLast)
{
    namespace fs = luaSandboxDetail::fs;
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

bool LuaSandbox::isProtectedSetting(AttributeId id)
{
    const auto& table = luaSandboxDetail::protectedSettings;
    return std::find(std::begin(table), std::end(table), id) != std::end(table);
}

namespace luaSandboxDetail
{
// The stretch of the thread's sandboxed calls; like the calls' count, per thread.
struct StretchState
{
    int scopes = 0;
    bool started = false;
    std::chrono::steady_clock::time_point start;
};

StretchState& stretch()
{
    thread_local StretchState state;
    return state;
}
} // namespace luaSandboxDetail

void LuaSandbox::sandboxedCallsBegin()
{
    luaSandboxDetail::takeScriptsFolderIfChangedOutside();
    luaSandboxDetail::StretchState& stretch = luaSandboxDetail::stretch();
    if (!stretch.started)
    {
        stretch.started = true;
        stretch.start = std::chrono::steady_clock::now();
    }
}

void LuaSandbox::sandboxedCallsEnded()
{
    luaSandboxDetail::refuseScriptsFolderChangedInside();
    luaSandboxDetail::StretchState& stretch = luaSandboxDetail::stretch();
    if (stretch.scopes == 0)
        stretch.started = false;
}

LuaSandbox::Stretch::Stretch() { ++luaSandboxDetail::stretch().scopes; }

LuaSandbox::Stretch::~Stretch()
{
    luaSandboxDetail::StretchState& stretch = luaSandboxDetail::stretch();
    if (--stretch.scopes == 0 && !LuaScript::isSandboxedCallRunning())
        stretch.started = false;
}

bool LuaSandbox::isSliceSpent()
{
    const luaSandboxDetail::StretchState& stretch = luaSandboxDetail::stretch();
    return stretch.started && std::chrono::steady_clock::now() - stretch.start >
                                  std::chrono::milliseconds(limits().sliceMilliseconds);
}

std::string LuaSandbox::projectFolder()
{
    ProjectManager* manager = ProjectManager::instance();
    if (manager == nullptr)
        return std::string();
    // While a project file is read its scene's scripts already run, beside the project still in
    // hand until the file has loaded; their folder is the file's.
    const FileName& opening = manager->fileBeingOpened();
    const FileName& file = !opening.isEmpty() || manager->project == nullptr ? opening : manager->project->fileName;
    return file.isEmpty() ? std::string() : luaSandboxDetail::realPathOf(file.parentDirectoryString());
}

bool LuaSandbox::isReadablePath(const std::string& path)
{
    using namespace luaSandboxDetail;
    const std::string resolved = resolvedPath(path, true);
    if (resolved.empty())
        return false;
    if (isInside(resolved, projectFolder()) || isInside(resolved, scriptsFolder()))
        return true;
    const std::vector<std::string> folders = libraryFolders();
    return std::any_of(folders.begin(), folders.end(),
                       [&resolved](const std::string& folder) { return isInside(resolved, folder); });
}

bool LuaSandbox::isWritablePath(const std::string& path, bool followLast)
{
    const std::string folder = projectFolder();
    return !folder.empty() && luaSandboxDetail::isBelow(resolvedPath(path, followLast), folder);
}

bool LuaSandbox::mayRead(lua_State* L, const std::string& path)
{
    return !isSandboxed(L) || isReadablePath(path);
}

bool LuaSandbox::mayWrite(lua_State* L, const std::string& path)
{
    return !isSandboxed(L) || isWritablePath(path);
}

bool LuaSandbox::mayLoadFileData(const FileReference& reference, const NodeItem* requester)
{
    if (!LuaScript::isSandboxedCallRunning() && !luaSandboxDetail::isMadeByGraphScript(requester))
        return true;
    // A packaged file is as readable as its package.
    const FileName& file = reference.hasPackage() ? reference.package : reference.file;
    if (!file.isAbsolute() || !isReadablePath(file.toString()))
    {
        Log::error("can't read \"%s\": a scene script reads only inside its project's and the scripting folders",
                   reference.toString(false).c_str());
        return false;
    }
    // A packaged file's entry is read from the package, which holds that entry and others.
    uint64_t length = 0;
    if (!reference.hasPackage() && exceedsReadLength(file.toString(), length))
    {
        Log::error("can't read \"%s\" for a scene script: %s", reference.toString(false).c_str(),
                   readLengthRefusal(length).c_str());
        return false;
    }
    return true;
}

std::string LuaSandbox::readLengthRefusal(uint64_t length)
{
    char text[160];
    std::snprintf(text, sizeof text, "it holds %llu bytes, more than the %llu a scene script's file may hold",
                  (unsigned long long)length, (unsigned long long)limits().readBytes);
    return text;
}

bool LuaSandbox::exceedsReadLength(const std::string& path, uint64_t& length)
{
    struct stat entry;
    if (::stat(path.c_str(), &entry) != 0)
        return false;
    length = uint64_t(entry.st_size);
    return length > limits().readBytes;
}
