#pragma once
// For tests: the lines that reach the process-wide logger of the base library while a test runs.

#include <memory>
#include <string>
#include <vector>

#include "LibUtil/src/mLogger.h"

namespace mLoggerTestSupport {

class LoggedLines : public mLogSink
{
public:
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> collected;
        return collected;
    }
    void write(const char* line) override { lines().emplace_back(line); }

    // Starts collecting; lines queued before are dropped.
    static void install()
    {
        mLogger::instance()->drain();
        lines().clear();
        mLogger::instance()->addSink(std::make_unique<LoggedLines>());
    }
    static std::vector<std::string> take()
    {
        mLogger::instance()->drain();
        auto taken = lines();
        lines().clear();
        return taken;
    }
    static void uninstall() { mLogger::instance()->removeAllSinks(); }
};

} // namespace mLoggerTestSupport
