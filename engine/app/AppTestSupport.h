#pragma once
// Test support for the application object: starts it from the build's library folder (where the
// resource data file lies) and stops it again, and collects the log lines meanwhile. Log stops
// drop every callback, so the collector registers again for each start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ZizuzaApp.h"
#include "base/Log.h"

namespace appTest
{
inline std::vector<std::string>& logLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void collectLine(const char* line)
{
    logLines().emplace_back(line != nullptr ? line : "");
}

inline int countLinesContaining(const std::string& text)
{
    int count = 0;
    for (const std::string& line : logLines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The application started for one test and stopped after it.
class StartedAppTest : public ::testing::Test
{
protected:
    std::string errorText;

    void SetUp() override
    {
        logLines().clear();
        Log::addCallback(collectLine);
        ASSERT_TRUE(zizuzaApp().start("test client", errorText)) << errorText;
    }

    void TearDown() override
    {
        zizuzaApp().stop();
        Log::removeCallback(collectLine);
    }
};
} // namespace appTest
