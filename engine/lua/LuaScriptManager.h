#pragma once
// The engine's catalogue and runner of Lua scripts. It knows the user scripts (the "*.lua" files
// of the scripts directory of the local preferences), the built-in scripts and the extension
// scripts of the resource data, which run in the state of every script before the script
// itself. It runs scripts on the message thread and remembers the running one so that it can
// be aborted, and keeps a search index with one "Run script: " entry per user and built-in
// script. The application creates it at start and deletes it at stop; the resource data
// outlives it, and the manager points into it without copying.
//
// A script may run the message loop (a modal window, a render), so a second run can start while
// one runs: the running scripts form a stack, and when the inner run ends the outer one is the
// running script again and can still be aborted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lua/LuaScriptInfo.h"

class LuaScript;
class LuaScriptListener;
class SearchIndex;

class LuaScriptManager
{
public:
    LuaScriptManager();
    ~LuaScriptManager();
    LuaScriptManager(const LuaScriptManager&) = delete;
    LuaScriptManager& operator=(const LuaScriptManager&) = delete;

    // The application's manager while it runs: it registers the one it made at start and
    // removes it at stop. Not owned; null otherwise.
    static LuaScriptManager* instance();
    static void setInstance(LuaScriptManager* manager);

    // The scripts directory of the local preferences, as written there.
    static FileName scriptsDirectory();

    const std::vector<LuaScriptInfo>& userScripts() const { return users; }
    const std::vector<LuaScriptInfo>& builtinScripts() const { return builtIns; }
    const std::vector<LuaScriptInfo>& extensionScripts() const { return extensions; }
    // For the application's search: one entry per user and built-in script.
    const SearchIndex& searchIndex() const { return *index; }

    // Re-reads the headers of the scripts directory's files. A directory that is not absolute
    // leaves no user scripts and the search index as it was.
    void rescanUserScripts();
    // The first user script whose shortcut equals the key press (letters of either case).
    bool findUserScriptByShortcut(const juce::KeyPress& key, size_t& index) const;

    static void readUserScriptInfo(const juce::File& file, LuaScriptInfo& info);
    static void readEmbeddedHeader(LuaScriptInfo& info);
    void loadBuiltinScripts();
    void loadExtensionScripts();
    void rebuildSearchIndex();

    // Every run returns true when the script loaded and its main chunk ran without error; the
    // error line is the script's numeric result after a successful run.
    bool runUserScript(size_t index, LuaScriptListener* listener, std::string& errorText);
    bool runBuiltinScript(size_t index, LuaScriptListener* listener, std::string& errorText);
    // arguments may be null: the script's arg table then holds none.
    bool runScriptText(const std::string& text, const std::string& chunkName,
                       const std::vector<std::string>* arguments, LuaScriptListener* listener,
                       std::string& errorText, int32_t& errorLine);
    // The path becomes arg[0], the arguments follow it.
    bool runScriptFile(const FileName& path, const std::vector<std::string>& arguments,
                       LuaScriptListener* listener, std::string& errorText, int32_t& errorLine);
    bool runScript(LuaScript& script, const std::string& chunkName, std::string& errorText, int32_t& errorLine);
    // Runs each extension script in the script's state, in list order, up to the first failure.
    bool runExtensionScripts(LuaScript& script, std::string& errorText, int32_t& errorLine);

    // Without a running script these do nothing.
    void abortRunningScript();
    void notifyRenderEngineReset();
    LuaScript* runningScript() const { return running; }

private:
    std::vector<LuaScriptInfo> users;
    std::vector<LuaScriptInfo> builtIns;
    std::vector<LuaScriptInfo> extensions;
    LuaScript* running = nullptr;
    std::unique_ptr<SearchIndex> index;

    bool runText(const std::string& text, const std::string& chunkName, const std::string& scriptId,
                 const std::vector<std::string>* arguments, LuaScriptListener* listener, std::string& errorText,
                 int32_t& errorLine);
};
