/*
 * Collects Lua scripts from the preferences' directory and from resource slots into lists, and
 * runs them. Runs that start from an index, a text or a path all go through runText, which builds
 * a LuaScript and hands it to runScript; that runs the extension scripts first, then loads and
 * executes the script itself. Positions in the lists are the shared key: callers and search
 * entries hold them, so a refilled list needs its search index rebuilt. A pointer to the running
 * script is set while it loads and executes, and aborting and render resets act on that pointer.
 */
#include "lua/LuaScriptManager.h"

#include <algorithm>
#include <atomic>
#include <fstream>

#include "base/Log.h"
#include "base/ResourceData.h"
#include "lua/LuaScript.h"
#include "lua/LuaScriptSearchIndexEntry.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "ui/SearchIndex.h"

namespace {

struct ScriptSlot
{
    const char* name;
    int slot;
};

// The order here is the index that runBuiltinScript takes and that search entries store: index 1
// is "Daylight animation". Moving or inserting entries changes what a given index runs.
constexpr ScriptSlot builtInSlots[] = {
    {"Batch rendering", ResourceSlot::batchRenderingScript},
    {"Daylight animation", ResourceSlot::daylightAnimationScript},
    {"Turntable animation", ResourceSlot::turntableAnimationScript},
};

// These run from first to last in the same Lua state, so the UI script can use globals that the
// common script has set.
constexpr ScriptSlot extensionSlots[] = {
    {"Common extension script", ResourceSlot::commonExtensionScript},
    {"UI extension script", ResourceSlot::uiExtensionScript},
};

// The error text of a file run holds at most this many characters.
constexpr size_t fileErrorCapacity = 1999;

// Refills the list with one info per table entry, in table order, so a position in the table is
// also the position in the list. N is deduced from the array, so a longer table needs no change
// here.
template <size_t N>
void listScripts(const ScriptSlot (&slots)[N], std::vector<LuaScriptInfo>& scripts)
{
    scripts.clear();
    for (const ScriptSlot& entry : slots)
    {
        // The info takes the pointer and length that the slot has now. If the slot's data is
        // replaced later, the list has to be filled again.
        const ResourceSlotData& data = resourceSlots[static_cast<size_t>(entry.slot)];
        LuaScriptInfo info;
        info.name = entry.name;
        // A slot without data (length -1) is an empty text.
        info.source = data.byteCount > 0 ? data.data : nullptr;
        // Pointer and size always agree: a byteCount of -1 or 0 gives null and 0, so a negative
        // length never reaches the list.
        info.sourceSize = info.source != nullptr ? data.byteCount : 0;
        scripts.push_back(std::move(info));
    }
    for (LuaScriptInfo& info : scripts)
        LuaScriptManager::readEmbeddedHeader(info);
}

// The whole file; empty when it is missing, a directory or unreadable.
std::string fileContents(const juce::File& file)
{
    juce::MemoryBlock contents;
    if (!file.existsAsFile() || !file.loadFileAsData(contents))
        return std::string();
    // The explicit length keeps zero bytes inside the file as part of the text.
    return std::string(static_cast<const char*>(contents.getData()), contents.getSize());
}

// Marks a script as the running one for the time of its run; the script that ran before is the
// running one again afterwards, also when the run ends by an exception.
class RunningScope
{
public:
    // Binds to the manager's pointer and saves its value before the body overwrites it. For a
    // nested run the saved value is the outer script, for an outermost run it is null.
    RunningScope(LuaScript*& runningScript, LuaScript& script) : running(runningScript), outer(runningScript)
    {
        running = &script;
    }
    ~RunningScope() { running = outer; }
    // A copy would write the saved pointer back a second time, possibly while another run is in
    // progress.
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    LuaScript*& running;
    LuaScript* outer;
};

// The script at the index; null, with the text as the error text, when the list is shorter.
const LuaScriptInfo* listedScript(const std::vector<LuaScriptInfo>& scripts, size_t index, const char* missingText,
                                  std::string& errorText)
{
    errorText.clear();
    // With three scripts the valid indexes are 0 to 2, and 3 already gives the error. The returned
    // pointer goes into the vector, so it is good only until the list is refilled.
    if (index < scripts.size())
        return &scripts[index];
    errorText = missingText;
    return nullptr;
}

// Atomic, so threads may read and replace the pointer without a data race; that does not keep the
// manager alive for a reader.
std::atomic<LuaScriptManager*> registeredScriptManager{nullptr};

} // namespace

LuaScriptManager* LuaScriptManager::instance()
{
    return registeredScriptManager.load();
}

void LuaScriptManager::setInstance(LuaScriptManager* manager)
{
    registeredScriptManager.store(manager);
}

// The index object has to exist before the body starts, because the rescan may already rebuild it.
LuaScriptManager::LuaScriptManager() : index(SearchIndex::create())
{
    rescanUserScripts();
    loadBuiltinScripts();
    loadExtensionScripts();
    // Needed even after the rescan: the built-in list was still empty then, and a directory that
    // is not absolute skips the rebuild there.
    rebuildSearchIndex();
}

LuaScriptManager::~LuaScriptManager()
{
    if (running != nullptr)
        reportError("A script is still running.");
}

FileName LuaScriptManager::scriptsDirectory()
{
    FileName directory;
    // A missing preferences node, a missing attribute and an attribute without a string all end as
    // the empty text.
    const Node* preferences = localPreferencesNode();
    const AttributeValue* value = preferences != nullptr ? preferences->attributes().find(A_SCRIPT_DIRECTORY) : nullptr;
    const char* text = value != nullptr ? value->getString() : nullptr;
    directory.assign(text != nullptr ? text : "");
    return directory;
}

void LuaScriptManager::rescanUserScripts()
{
    users.clear();
    const FileName directory = scriptsDirectory();
    if (!directory.isAbsolute())
        return;
    // The false argument keeps the search out of subdirectories.
    const juce::Array<juce::File> files =
        directory.toJuceFile().findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.lua");
    for (const juce::File& file : files)
    {
        LuaScriptInfo info;
        readUserScriptInfo(file, info);
        users.push_back(std::move(info));
    }
    // Names compare byte by byte, so capitals come first: "B", "a", "b". The sort must come before
    // the index is rebuilt, because entries store positions.
    std::stable_sort(users.begin(), users.end(),
                     [](const LuaScriptInfo& a, const LuaScriptInfo& b) { return a.name < b.name; });
    rebuildSearchIndex();
}

bool LuaScriptManager::findUserScriptByShortcut(const juce::KeyPress& key, size_t& index) const
{
    for (size_t position = 0; position < users.size(); ++position)
    {
        const juce::KeyPress& shortcut = users[position].shortcut;
        // Key code 0 means that the script has no shortcut; without this test an empty key press
        // would match such a script. If nothing matches, index keeps the caller's value.
        if (shortcut.getKeyCode() != 0 && shortcut == key)
        {
            index = position;
            return true;
        }
    }
    return false;
}

void LuaScriptManager::readUserScriptInfo(const juce::File& file, LuaScriptInfo& info)
{
    // Only the last extension goes: "two.dots.lua" becomes "two.dots". Name and path are set
    // before the file is opened, so a file that can't be opened is still listed, without header
    // data.
    info.name = file.getFileNameWithoutExtension().toStdString();
    info.file = FileName(file.getFullPathName().toStdString());
    std::ifstream stream(file.getFullPathName().toStdString(), std::ios::binary);
    if (stream)
        parseScriptHeader(stream, info);
}

void LuaScriptManager::readEmbeddedHeader(LuaScriptInfo& info)
{
    parseScriptHeader(info.sourceText(), info);
}

void LuaScriptManager::loadBuiltinScripts()
{
    listScripts(builtInSlots, builtIns);
}

void LuaScriptManager::loadExtensionScripts()
{
    listScripts(extensionSlots, extensions);
}

// An entry stores its list (true for user scripts) and its position there, and does not follow
// later changes. After a list is refilled or sorted this has to run again, or an entry may name
// one script and run another.
void LuaScriptManager::rebuildSearchIndex()
{
    index->clear();
    for (size_t position = 0; position < users.size(); ++position)
        index->addEntry(RefPtr<SearchIndexEntry>(new LuaScriptSearchIndexEntry(users[position].name, true, position)));
    for (size_t position = 0; position < builtIns.size(); ++position)
        index->addEntry(
            RefPtr<SearchIndexEntry>(new LuaScriptSearchIndexEntry(builtIns[position].name, false, position)));
}

// Reads the file at the time of the run, but uses the script id from the last scan. A file that
// has gone since is an empty text, which runs without error. The error line is not handed to the
// caller.
bool LuaScriptManager::runUserScript(size_t index, LuaScriptListener* listener, std::string& errorText)
{
    const LuaScriptInfo* info = listedScript(users, index, "can't find user script to execute", errorText);
    int32_t errorLine = 0;
    return info != nullptr && runText(fileContents(info->file.toJuceFile()), info->file.fileName(), info->scriptId,
                                      nullptr, listener, errorText, errorLine);
}

bool LuaScriptManager::runBuiltinScript(size_t index, LuaScriptListener* listener, std::string& errorText)
{
    const LuaScriptInfo* info = listedScript(builtIns, index, "can't find zizuza script to execute", errorText);
    int32_t errorLine = 0;
    return info != nullptr &&
           runText(info->sourceText(), info->name, info->scriptId, nullptr, listener, errorText, errorLine);
}

// The header is parsed only for its script id. The arguments go on unchanged, so the first one
// becomes arg[0].
bool LuaScriptManager::runScriptText(const std::string& text, const std::string& chunkName,
                                     const std::vector<std::string>* arguments, LuaScriptListener* listener,
                                     std::string& errorText, int32_t& errorLine)
{
    errorText.clear();
    LuaScriptInfo header;
    parseScriptHeader(text, header);
    return runText(text, chunkName, header.scriptId, arguments, listener, errorText, errorLine);
}

bool LuaScriptManager::runScriptFile(const FileName& path, const std::vector<std::string>& arguments,
                                     LuaScriptListener* listener, std::string& errorText, int32_t& errorLine)
{
    errorText.clear();
    if (!path.exists())
    {
        errorText = "\"" + path.toString() + "\" doesn't exist.";
        // The cut comes after the whole message is built, so a long path loses the closing words:
        // a path of 2105 characters leaves the quote and the path's first 1998 characters.
        errorText.resize(std::min(errorText.size(), fileErrorCapacity));
        errorLine = -1;
        return false;
    }
    const std::string text = fileContents(path.toJuceFile());
    LuaScriptInfo header;
    parseScriptHeader(text, header);
    // Arguments "a" and "b" give path, "a", "b", so arg[1] is "a" and arg.n is 3. The vector lives
    // until the run has ended, since runText gets its address.
    std::vector<std::string> scriptArguments{path.toString()};
    scriptArguments.insert(scriptArguments.end(), arguments.begin(), arguments.end());
    return runText(text, path.fileName(), header.scriptId, &scriptArguments, listener, errorText, errorLine);
}

bool LuaScriptManager::runText(const std::string& text, const std::string& chunkName, const std::string& scriptId,
                               const std::vector<std::string>* arguments, LuaScriptListener* listener,
                               std::string& errorText, int32_t& errorLine)
{
    // Each run has its own LuaScript. It is destroyed after the scope in runScript has ended, so
    // the running pointer has let go of it by then.
    LuaScript script(text, scriptId, listener, arguments);
    return runScript(script, chunkName, errorText, errorLine);
}

bool LuaScriptManager::runScript(LuaScript& script, const std::string& chunkName, std::string& errorText,
                                 int32_t& errorLine)
{
    // A failing call appends its message, so the text has to start empty.
    errorText.clear();
    if (!runExtensionScripts(script, errorText, errorLine))
        return false;
    // A nested run is reported but goes ahead. The test must come before the scope, which sets the
    // pointer itself.
    if (running != nullptr)
        reportError("A script is already running.");
    const RunningScope scope(running, script);
    if (!script.load(chunkName, errorText, errorLine))
        return false;
    // The scope ends only after execute has returned, so the script counts as running throughout
    // its main chunk.
    return script.execute(errorText, errorLine);
}

bool LuaScriptManager::runExtensionScripts(LuaScript& script, std::string& errorText, int32_t& errorLine)
{
    // The name also serves as the chunk name, so it appears in the error text of an extension that
    // doesn't compile.
    for (const LuaScriptInfo& extension : extensions)
        if (!script.runChunk(extension.name, extension.sourceText(), errorText, errorLine))
            return false;
    return true;
}

void LuaScriptManager::abortRunningScript()
{
    // Reaches only the innermost run, because the pointer holds just that one; the outer script
    // becomes reachable again when the inner run ends.
    if (running != nullptr)
        running->abort();
}

void LuaScriptManager::notifyRenderEngineReset()
{
    if (running != nullptr)
        running->resetRender();
}
