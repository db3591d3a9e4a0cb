#pragma once
// Test support of the Lua runtime: a collector of the log's lines for tests that do not start
// the application, and a count of the lines that contain a text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "base/Log.h"
#include "lua/LuaScript.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"

namespace luaTest
{
// Collects the log's lines from construction to destruction.
class LogCollector
{
public:
    LogCollector()
    {
        appTest::logLines().clear();
        Log::addCallback(appTest::collectLine);
    }
    ~LogCollector() { Log::removeCallback(appTest::collectLine); }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    int count(const std::string& text) const { return appTest::countLinesContaining(text); }
    size_t size() const { return appTest::logLines().size(); }
    void clear() { appTest::logLines().clear(); }
};
// Points the local preferences' scripts folder at the path; the application must be started.
inline void setScriptDirectory(const std::string& path)
{
    Node* preferences = zizuzaApp().localPreferences();
    ASSERT_NE(preferences, nullptr);
    AttributeValue& value = preferences->attributes().valueById(A_SCRIPT_DIRECTORY);
    value.setString(path.c_str());
    preferences->attributes().noteWrite(value);
}

// Keeps what a run prints.
class RecordingListener : public LuaScriptListener
{
public:
    std::vector<std::string> lines;
    void print(const std::string& text) override { lines.push_back(text); }

    // The printed lines, one text.
    std::string text() const
    {
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "\n") + line;
        return joined;
    }
};

// Loads and executes the run (chunk name "s"): what it printed, or "error: " and the error text.
inline std::string printedOrError(LuaScript& script, const RecordingListener& listener)
{
    std::string errorText;
    int32_t line = 0;
    if (!script.load("=s", errorText, line) || !script.execute(errorText, line))
        return "error: " + errorText;
    return listener.text();
}
} // namespace luaTest
