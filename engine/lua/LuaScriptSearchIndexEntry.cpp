#include "lua/LuaScriptSearchIndexEntry.h"

#include "base/MainWindow.h"

LuaScriptSearchIndexEntry::LuaScriptSearchIndexEntry(const std::string& scriptName, bool isUserScript,
                                                     std::uint64_t scriptIndex)
    : SearchIndexEntry(scriptName), user(isUserScript), position(scriptIndex),
      displayText("Run script: " + scriptName + "\n")
{
}

void LuaScriptSearchIndexEntry::activate()
{
    // A list position beyond int's range names no script: the run reports it as missing.
    const int scriptIndex = position > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(position);
    if (MainWindow* window = mainWindow())
        window->runScript(scriptIndex, !user);
}
