#pragma once
// Test support of the Lua runtime: a collector of the log's lines for tests that do not start
// the application, and a count of the lines that contain a text; small sandbox budgets and a
// bound for scripts that must end.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/AppTestSupport.h"
#include "base/Log.h"
#include "lua/LuaSandbox.h"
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

// Small budgets of sandboxed states for the scope of a test (states made and runs started
// meanwhile take them).
class ScopedSandboxLimits
{
public:
    // The message thread's slice stays out of the way: instructions are slow under the sanitizer.
    ScopedSandboxLimits(int64_t instructions, size_t memoryBytes) : saved(LuaSandbox::limits())
    {
        LuaSandboxLimits limits;
        limits.instructions = instructions;
        limits.memoryBytes = memoryBytes;
        limits.sliceMilliseconds = limits.wallMilliseconds;
        LuaSandbox::setLimits(limits);
    }
    explicit ScopedSandboxLimits(const LuaSandboxLimits& limits) : saved(LuaSandbox::limits())
    {
        LuaSandbox::setLimits(limits);
    }
    ~ScopedSandboxLimits() { LuaSandbox::setLimits(saved); }
    ScopedSandboxLimits(const ScopedSandboxLimits&) = delete;
    ScopedSandboxLimits& operator=(const ScopedSandboxLimits&) = delete;

private:
    LuaSandboxLimits saved;
};

// Ends the test binary with the case's name when the scope is not left within the bound: a
// script that cannot be stopped would otherwise hang the run instead of failing it.
class Watchdog
{
public:
    Watchdog(std::string what, std::chrono::seconds bound) : name(std::move(what))
    {
        watcher = std::thread([this, bound] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!done.wait_for(lock, bound, [this] { return left; }))
            {
                std::fprintf(stderr, "still running after %lld s: %s\n", static_cast<long long>(bound.count()),
                             name.c_str());
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            left = true;
        }
        done.notify_one();
        watcher.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string name;
    std::mutex mutex;
    std::condition_variable done;
    bool left = false;
    std::thread watcher;
};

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
