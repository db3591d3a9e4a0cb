/*
 * Tests the splitting of a line directly, then the whole route from the base library's logger to
 * an engine log callback.
 */
#include "base/LibraryLogSink.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Log.h"

namespace libraryLogSinkTest
{
// The callback is a plain function pointer and carries no context, so the lines collect in a
// static.
std::vector<std::string>& received()
{
    static std::vector<std::string> lines;
    return lines;
}

void record(const char* line)
{
    received().emplace_back(line ? line : "");
}

TEST(LibraryLogSinkTest, SplitsTheComposedLine)
{
    struct Case
    {
        const char* line;
        const char* level;
        const char* message;
    };
    // The second line has an empty unit and line number and a colon in its message; the third has
    // no colon, so all of it is the message.
    const Case cases[] = {
        {"ERROR:2024-01-02 03:04:05.000006:mDruxReader:12:DRUX: bad index\r\n", "ERROR", "DRUX: bad index"},
        {"INFO:2024-01-02 03:04:05.000006:::plain: text\r\n", "INFO", "plain: text"},
        {"no level at all", "", "no level at all"},
    };
    for (const Case& test : cases)
    {
        std::string level;
        EXPECT_EQ(LibraryLogSink::messageOf(test.line, level), test.message) << test.line;
        EXPECT_EQ(level, test.level) << test.line;
    }
}

TEST(LibraryLogSinkTest, LibraryErrorsReachTheEngineLog)
{
    received().clear();
    Log::addCallback(&record);
    mLogger::instance()->log("ERROR", "unit", 7, "DRUX: %s", "damaged chunk");
    // Drained while the callback is still registered, without waiting for the thread's interval.
    LibraryLogSink::deliverQueued();
    Log::removeCallback(&record);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_NE(received()[0].find("DRUX: damaged chunk"), std::string::npos);
}
} // namespace libraryLogSinkTest
