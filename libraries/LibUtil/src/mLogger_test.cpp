/*
 * Checks the logger's line format, queueing and behaviour under several threads, then the text of
 * failed checks and the growth and end-of-list rules of the containers. The logger tests build
 * small rings of their own and attach a sink that copies lines into a Captured, so the effect of
 * each drain can be read directly.
 */
#include "LibUtil/src/mLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "LibUtil/src/mException.h"
#include "LibUtil/src/mList.h"
#include "LibUtil/src/mPtrList.h"

namespace mLoggerTest {

// Kept apart from the sink because the logger owns and deletes the sink. A test declares it before
// its logger, so that it is still alive when the logger's destructor drains and flushes.
struct Captured
{
    std::vector<std::string> lines;
    int flushes = 0;
};

class CapturingSink : public mLogSink
{
public:
    explicit CapturingSink(Captured& into) : into_(into) {}
    void write(const char* line) override { into_.lines.emplace_back(line); }
    void flush() override { ++into_.flushes; }

private:
    Captured& into_;
};

// Text after the time stamp: the time stamp's length is fixed.
std::string afterStamp(const std::string& line, size_t levelLength) { return line.substr(levelLength + 1 + 26); }

} // namespace mLoggerTest

TEST(mLogger, ComposesTimeStampedLines)
{
    const double when = 1433160000.25; // 2015-06-01 12:00:00.25 UTC
    EXPECT_STREQ(mLogger::composeLine("ERROR", "x/y", 42, when, "mException: boom").c_str(),
                 "ERROR:2015-06-01 12:00:00.250000:x/y:42:mException: boom");
    // Without a file the line number is left out too: 42 does not appear.
    EXPECT_STREQ(mLogger::composeLine("INFO", nullptr, 42, when, "m").c_str(), "INFO:2015-06-01 12:00:00.250000:::m");
}

TEST(mLogger, QueuesLinesUntilDrained)
{
    mLoggerTest::Captured captured;
    // 2^4 = 16 slots.
    mLogger logger(4);
    logger.addSink(std::make_unique<mLoggerTest::CapturingSink>(captured));
    logger.log("INFO", nullptr, 0, "first %d\n", 1);
    logger.log("INFO", "f", 3, "%s", std::string(10000, 'z').c_str());
    // A null format queues nothing, so two lines are expected below, not three.
    logger.log("INFO", nullptr, 0, nullptr);
    EXPECT_TRUE(captured.lines.empty());
    logger.drain();
    ASSERT_EQ(captured.lines.size(), 2u);
    // The level, its colon and the 26 characters of the stamp are skipped: 4 + 1 + 26 = 31. The
    // format's own newline has given way to CR LF.
    EXPECT_EQ(mLoggerTest::afterStamp(captured.lines[0], 4), ":::first 1\r\n");
    EXPECT_EQ(mLoggerTest::afterStamp(captured.lines[1], 4), ":f:3:" + std::string(4091, 'z') + "\r\n");
    // Two lines were written, but a drain flushes once.
    EXPECT_EQ(captured.flushes, 1);

    // A full ring is drained by the producer before the next line goes in.
    captured.lines.clear();
    for (int k = 0; k < 17; ++k)
        logger.log("INFO", nullptr, 0, "%d", k);
    ASSERT_EQ(captured.lines.size(), 16u);
    EXPECT_EQ(mLoggerTest::afterStamp(captured.lines[15], 4), ":::15\r\n");
    logger.drain();
    EXPECT_EQ(mLoggerTest::afterStamp(captured.lines.back(), 4), ":::16\r\n");
}

TEST(mLogger, ManyProducersLoseNoLine)
{
    mLoggerTest::Captured captured;
    // 2000 lines through 64 slots force producers to drain while others are still queueing. The
    // count is checked, not the order, which depends on scheduling.
    mLogger logger(6);
    logger.addSink(std::make_unique<mLoggerTest::CapturingSink>(captured));
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&logger, t] {
            for (int k = 0; k < 500; ++k)
                logger.log("INFO", nullptr, t, "%d", k);
        });
    for (auto& producer : producers)
        producer.join();
    logger.drain();
    EXPECT_EQ(captured.lines.size(), 2000u);

    // Four threads ask for the process-wide logger at about the same time; whichever creates it,
    // all must get the same pointer.
    std::vector<mLogger*> instances(4);
    std::vector<std::thread> creators;
    for (size_t k = 0; k < instances.size(); ++k)
        creators.emplace_back([&instances, k] { instances[k] = mLogger::instance(); });
    for (auto& creator : creators)
        creator.join();
    for (mLogger* instance : instances)
        EXPECT_EQ(instance, instances[0]);
}

TEST(mException, FailedChecksCarryTheirText)
{
    EXPECT_STREQ(mException::checkText(52, "f", "c").c_str(), "Assert failure line 52, file 'f': c\n\nMessage:\n");
    try
    {
        M_CHECK(1 + 1 == 3, "libraries/LibUtil/src/mException_test");
        FAIL() << "no throw";
    }
    catch (const mException& failure)
    {
        const std::string text = failure.message().c_str();
        // The line number is left unchecked, so code can move within the test without breaking it.
        EXPECT_EQ(text.rfind("Assert failure line ", 0), 0u);
        EXPECT_NE(text.find("file 'libraries/LibUtil/src/mException_test': 1 + 1 == 3"), std::string::npos);
    }
}

TEST(mContainers, GrowthAndDefaults)
{
    mPtrList<int> list;
    std::vector<uint64_t> capacities;
    int value = 0;
    for (int k = 0; k < 50; ++k)
    {
        list.insertAt(&value, -1);
        if (capacities.empty() || capacities.back() != list.capacity())
            capacities.push_back(list.capacity());
    }
    // Each growth doubles the capacity and adds 16: 0, 16, 48, 112. The last one happens at the
    // 49th item.
    EXPECT_EQ(capacities, (std::vector<uint64_t>{16, 48, 112}));
    int first = 1;
    list.insertAt(&first, 0);
    EXPECT_EQ(list.at(0), &first);
    list.removeAt(0);
    // An index past the end is ignored, so the count goes from 51 to 50 through the first removal
    // alone.
    list.removeAt(1000);
    EXPECT_EQ(list.count(), 50u);

    mList<mPair<mString, mString>> pairs;
    pairs.reserve(10);
    EXPECT_EQ(pairs.capacity(), 11u);
    pairs.reserve(12);
    EXPECT_EQ(pairs.capacity(), 22u);
    mPairSet(pairs, mString("b"), mString("2"));
    mPairSet(pairs, mString("a"), mString("1"));
    // Setting a key that is already there replaces its value, so the count stays 2; "a" was added
    // after "b" but sorts before it.
    mPairSet(pairs, mString("b"), mString("3"));
    ASSERT_EQ(pairs.count(), 2u);
    EXPECT_STREQ(pairs.at(0).first.c_str(), "a");
    EXPECT_STREQ(mPairFind(pairs, mString("b"))->c_str(), "3");
    EXPECT_EQ(mPairFind(pairs, mString("c")), nullptr);
    const auto& readOnly = pairs;
    EXPECT_TRUE(readOnly.at(2).first.isEmpty()); // the count itself reads the default element

    // Starting from capacity 0, append still keeps a null slot behind the last item: the capacity
    // goes to 2, then 4. Index 99 is cut to the count and reads that slot.
    mPtrArray<int> owning(0, true);
    owning.append(new int(5));
    owning.append(new int(6));
    EXPECT_EQ(*owning.at(1), 6);
    EXPECT_EQ(owning.at(2), nullptr);
    EXPECT_EQ(owning.at(99), nullptr);
}
