#pragma once
// Test support of the Lua runtime: a collector of the log's lines for tests that do not start
// the application, and a count of the lines that contain a text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/Log.h"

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
} // namespace luaTest
