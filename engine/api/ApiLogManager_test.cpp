// The log manager: callbacks without duplicates up to the log's limit, texts written unchanged,
// and formatted lines that never read the client's texts as formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/zizuza.h"
#include "base/Log.h"
#include "nodes/NodesTestSupport.h"

namespace apiLogManagerTest
{
using namespace Zizuza;

// A log callback is a plain function pointer and can capture nothing, so the received lines go to
// this shared list. It lives as long as the process, so a test that counts lines clears it first.
std::vector<std::string>& received()
{
    static std::vector<std::string> lines;
    return lines;
}

void receive(const char* line)
{
    received().push_back(line);
}

// Each N instantiates a function of its own, so the log sees different callbacks, not one callback
// registered again.
template <int N>
void counted(const char*)
{
}

TEST(ApiLogManagerTest, CallbacksAreKeptOnceAndRemovedWhole)
{
    received().clear();
    EXPECT_FALSE(ApiLogManager::registerLogCallbackProc(nullptr));
    EXPECT_TRUE(ApiLogManager::registerLogCallbackProc(receive));
    // Registering again also answers true but adds no second entry: the list below holds "once" a
    // single time.
    EXPECT_TRUE(ApiLogManager::registerLogCallbackProc(receive));
    ApiLogManager::log("once");
    EXPECT_EQ(std::vector<std::string>{"once"}, received());
    EXPECT_TRUE(ApiLogManager::unregisterLogCallbackProc(receive));
    // One removal was enough although the callback was registered twice, so the second finds
    // nothing and answers false.
    EXPECT_FALSE(ApiLogManager::unregisterLogCallbackProc(receive));
    ApiLogManager::log("unseen");
    EXPECT_EQ(1u, received().size());
}

TEST(ApiLogManagerTest, AFullListRefusesMoreAndKeepsDelivering)
{
    received().clear();
    ASSERT_TRUE(ApiLogManager::registerLogCallbackProc(receive));
    using Proc = void (*)(const char*);
    const Proc others[] = {counted<0>, counted<1>, counted<2>, counted<3>, counted<4>, counted<5>,
                           counted<6>, counted<7>, counted<8>, counted<9>, counted<10>, counted<11>,
                           counted<12>, counted<13>, counted<14>, counted<15>, counted<16>};
    std::vector<Proc> registered;
    for (Proc proc : others)
        if (ApiLogManager::registerLogCallbackProc(proc))
            registered.push_back(proc);
    // Whatever the library's own sinks take, the list holds at most the log's limit.
    EXPECT_LT(registered.size(), std::size(others));
    // This callback is not among the others, so the refusal comes from the full list and not from
    // the handling of duplicates.
    EXPECT_FALSE(ApiLogManager::registerLogCallbackProc(counted<99>));
    ApiLogManager::log("still delivered");
    EXPECT_EQ(std::vector<std::string>{"still delivered"}, received());
    // Only the accepted callbacks are taken out, as removing one that is not registered answers
    // false.
    for (Proc proc : registered)
        EXPECT_TRUE(ApiLogManager::unregisterLogCallbackProc(proc));
    EXPECT_TRUE(ApiLogManager::unregisterLogCallbackProc(receive));
}

TEST(ApiLogManagerTest, TextsAreWrittenUnchangedAndFormatsReadOnce)
{
    NodesTestLog log;
    ApiLogManager::log("100%s done %n %d");
    ApiLogManager::logFmt("%s and %d", "50%s %n", 7);
    ApiLogManager::log(nullptr);
    // Longer than the 10000-character format buffer: 9999 characters and the terminator fit, which
    // the last two checks pin down from both sides.
    const std::string longText(12000, 'x');
    ApiLogManager::logFmt("%s", longText.c_str());
    const std::vector<std::string>& lines = NodesTestLog::lines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("100%s done %n %d"));
    EXPECT_NE(std::string::npos, lines[1].find("50%s %n and 7"));
    EXPECT_NE(std::string::npos, lines[2].find("(null)"));
    EXPECT_NE(std::string::npos, lines[3].find(std::string(9999, 'x')));
    EXPECT_EQ(std::string::npos, lines[3].find(std::string(10000, 'x')));
}
} // namespace apiLogManagerTest
