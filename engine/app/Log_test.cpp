#include "app/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gReceived;
void record(const char* line) { gReceived.emplace_back(line); }

} // namespace

TEST(Log, CallbacksReceiveFormattedLinesUntilRemoved)
{
    gReceived.clear();
    ASSERT_TRUE(Log::addCallback(record));
    EXPECT_TRUE(Log::addCallback(record)); // already present: kept once
    Log::info("value %d", 7);
    EXPECT_TRUE(Log::removeCallback(record));
    Log::info("lost");
    EXPECT_EQ(gReceived, std::vector<std::string>{"value 7"});
    EXPECT_FALSE(Log::addCallback(nullptr));
}
