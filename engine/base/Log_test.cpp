/*
 * Checks the log from outside: lines enter through the writing functions and are read back from a
 * recording callback, the memory log, captured streams or the log file. Callbacks and flags are
 * state of the whole process, so the LogTest fixture stops the log and zeroes its listed flags
 * around each test. Flags files go into a temporary folder, whereas the log file appears in the
 * library's directory under a name unique to process and test. Tests that count lines rely on the
 * banners: two lines at start, three at stop. The case with an unwritable log file runs in a
 * forked child.
 */
#include "base/Log.h"

#include "base/FileName.h"
#include "base/FuzzTestSupport.h"
#include "base/LibraryPath.h"
#include "base/LogFlags.h"
#include "base/TestPatience.h"
#include "base/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Global because a Log::Callback is a plain function pointer and cannot carry a captured vector.
std::vector<std::string> gReceived;
void record(const char* line) { gReceived.emplace_back(line); }

} // namespace

// Runs without the fixture, so it clears its own vector and removes its own callback. The exact
// text "value 7" also needs the time and prefix flags to be 0.
TEST(Log, CallbacksReceiveFormattedLinesUntilRemoved)
{
    gReceived.clear();
    ASSERT_TRUE(Log::addCallback(record));
    EXPECT_TRUE(Log::addCallback(record)); // already present: kept once
    Log::info("value %d", 7);
    EXPECT_TRUE(Log::removeCallback(record));
    Log::info("lost");
    // A second entry from the repeated add would have given "value 7" twice, and a failed removal
    // would have let "lost" through.
    EXPECT_EQ(gReceived, std::vector<std::string>{"value 7"});
    EXPECT_FALSE(Log::addCallback(nullptr));
}

namespace logTestDetail {

// The flags that the fixture resets. A test that sets a flag not listed here must add it, or the
// value carries over into the next test.
int* const allFlags[] = {&LogFlags::logAppendToFile, &LogFlags::logFlags,    &LogFlags::logForceFlush,
                         &LogFlags::logFlushTime,    &LogFlags::logJuce,     &LogFlags::logToStdout,
                         &LogFlags::logToDebugConsole, &LogFlags::logToFile, &LogFlags::logTime,
                         &LogFlags::logPrefix,       &LogFlags::apiNodeSystem, &LogFlags::subdivider};

// '#' stands for one digit and a final '*' for any rest of the line.
bool matchesPattern(const std::string& line, const std::string& pattern)
{
    // Declared outside the loop because the final check needs the position reached.
    size_t i = 0;
    for (; i < pattern.size(); ++i)
    {
        // Tested before the line's length, so a final '*' also matches an empty rest. Elsewhere in
        // a pattern '*' stands for itself.
        if (pattern[i] == '*' && i + 1 == pattern.size())
            return true;
        if (i >= line.size())
            return false;
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (pattern[i] == '#' ? !digit : pattern[i] != line[i])
            return false;
    }
    // Without a final '*' both must end together: pattern "x" against line "xy" leaves i at 1
    // while the size is 2.
    return i == line.size();
}

std::vector<std::string> gLogLines;
void collect(const char* line) { gLogLines.emplace_back(line); }

// Every test starts with no sinks, all flags at 0 and its own temporary folder.
class LogTest : public ::testing::Test
{
protected:
    // Table-driven tests call this again between cases, so it must bear repetition: the folder may
    // already exist and baseName comes out the same.
    void SetUp() override
    {
        // Comes before the clearing of gLogLines, since stop still writes its banner to callbacks
        // left registered.
        Log::stop();
        for (int* flag : allFlags)
            *flag = 0;
        gLogLines.clear();
        folder.getFile().createDirectory();
        // The log file lands in a directory shared by all runs, so the process id keeps test
        // processes running side by side from using the same file.
        baseName = "logtest_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    void TearDown() override
    {
        // Closes the log file before it is deleted below.
        Log::stop();
        for (int* flag : allFlags)
            *flag = 0;
        logFile().deleteFile();
        folder.getFile().deleteRecursively();
    }

    // The file must be in place first, because start reads the flags once and looks for exactly
    // this name in the folder.
    void startWithFlags(const std::string& flagsText)
    {
        folder.getFile().getChildFile(baseName + "_log_flags.txt").replaceWithText(flagsText);
        Log::start(baseName.c_str(), folder.getFile().getFullPathName().toRawUTF8());
    }

    // Lies beside the library and not in the temporary folder, which is why TearDown deletes it
    // separately.
    juce::File logFile() const
    {
        return FileName(libraryDirectory(), FileName(baseName + "_log.txt")).toJuceFile();
    }

    std::vector<std::string> logFileLines() const
    {
        juce::StringArray lines;
        lines.addLines(logFile().loadFileAsString());
        std::vector<std::string> result;
        for (const auto& line : lines)
            result.push_back(line.toStdString());
        // addLines turns the newline at the end of the file into one extra empty entry. Only that
        // one is dropped, so a blank banner line still counts: "a\n\n" gives "a" and "".
        if (!result.empty() && result.back().empty())
            result.pop_back();
        return result;
    }

    juce::TemporaryFile folder;
    std::string baseName;
};

} // namespace logTestDetail

using logTestDetail::gLogLines;
using logTestDetail::LogTest;

// The prefix column is 12 characters wide: the name padded or cut to 10, then ": ". "ERROR" gets
// five blanks and "longerThanTen" loses its last three letters; a null or empty prefix leaves 12
// blanks, without a colon.
TEST_F(LogTest, LineLayoutFollowsTimeAndPrefixFlags)
{
    struct Case
    {
        int time, prefix;
        // A lambda without captures converts to this pointer, so each row can name its own writing
        // call.
        void (*write)();
        const char* pattern;
    };
    const Case cases[] = {
        {0, 0, [] { Log::info("plain %s", "text"); }, "plain text"},
        {0, 0, [] { Log::error("bad %d", 3); }, "bad 3"},
        {0, 1, [] { Log::info("x"); }, "            x"},
        {0, 1, [] { Log::error("x"); }, "ERROR     : x"},
        {0, 1, [] { Log::prefixed("subdivider", "x"); }, "subdivider: x"},
        {0, 1, [] { Log::prefixed("longerThanTen", "x"); }, "longerThan: x"},
        {0, 1, [] { Log::prefixed(nullptr, "x"); }, "            x"},
        {0, 1, [] { Log::prefixed("", "x"); }, "            x"},
        {0, 1, [] { Log::line("LUA", "print"); }, "LUA       : print"},
        {0, 1, [] { Log::lineString("LUA", "print"); }, "LUA       : print"},
        {0, 1, [] { Log::infoText("x"); }, "            x"},
        {0, 1, [] { Log::errorText("x"); }, "ERROR     : x"},
        {0, 1, [] { Log::errorString("x"); }, "ERROR     : x"},
        {0, 1, [] { reportError("%d%%", 5); }, "ERROR     : 5%"},
        {1, 0, [] { Log::info("x"); }, "[##:##:##.###] x"},
        {1, 1, [] { Log::write("JUCE", "x"); }, "[##:##:##.###] JUCE      : x"},
    };
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    for (const Case& c : cases)
    {
        // Set directly, without a start: the layout reads both flags anew for each line.
        LogFlags::logTime = c.time;
        LogFlags::logPrefix = c.prefix;
        gLogLines.clear();
        c.write();
        // An assertion and not an expectation, since the next line indexes the first entry.
        ASSERT_EQ(gLogLines.size(), 1u) << c.pattern;
        EXPECT_TRUE(logTestDetail::matchesPattern(gLogLines[0], c.pattern)) << gLogLines[0];
    }
}

// The warning level stays silent; the warnings a user must see are lines of their own prefix.
TEST_F(LogTest, WarningsAreNeverWrittenAndReportedWarningsAreLinesOfTheirPrefix)
{
    LogFlags::logPrefix = 1;
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    Log::warning("w %d", 1);
    Log::warningText("w");
    // The collecting callback is registered, so an empty list means that no line was written and
    // not merely that nobody listened.
    EXPECT_TRUE(gLogLines.empty());
    reportWarning("missing %s", "wood.png");
    // With the prefix column off, the word "WARNING" disappears as well and only the message
    // remains.
    LogFlags::logPrefix = 0;
    reportWarning("missing %s", "bark.png");
    EXPECT_EQ(gLogLines, (std::vector<std::string>{"WARNING   : missing wood.png", "missing bark.png"}));
}

TEST_F(LogTest, LongLinesAreCutAtTheBufferEnd)
{
    // 102900 bytes, 500 more than the line buffer holds.
    const std::string longText(Log::lineBufferSize + 500, 'x');
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));

    Log::lineString(nullptr, longText); // no layout flags: the string's own text, uncut
    Log::info("%s", longText.c_str());
    reportError("%s", longText.c_str());
    ASSERT_EQ(gLogLines.size(), 3u);
    EXPECT_EQ(gLogLines[0].size(), longText.size());
    // One of the 102400 bytes is the terminating null, which leaves 102399 for text.
    EXPECT_EQ(gLogLines[1].size(), size_t(Log::lineBufferSize - 1));
    // The text is already cut to 999 characters by reportError, long before the line buffer's
    // limit matters.
    EXPECT_EQ(gLogLines[2].size(), 999u);

    LogFlags::logPrefix = 1;
    gLogLines.clear();
    // With a prefix the line has to be composed in the buffer, so the string that passed uncut
    // above is now cut too.
    Log::lineString("p", longText);
    // A multi-byte character that would straddle the end is left out whole.
    Log::infoText(juce::String::fromUTF8(std::string(Log::lineBufferSize - 14, 'y').append("\xC3\xA9").c_str()));
    ASSERT_EQ(gLogLines.size(), 2u);
    EXPECT_EQ(gLogLines[0].size(), size_t(Log::lineBufferSize - 1));
    // The 12 prefix characters and 102386 'y' make 102398 bytes. The two-byte character would need
    // 102400 and the limit is 102399, so the line ends one byte short of it.
    EXPECT_EQ(gLogLines[1].size(), size_t(Log::lineBufferSize - 2));
}

namespace logTestDetail {

std::vector<int> gOrder;
// The list keeps equal pointers only once, so filling it takes distinct functions; each N makes
// one that records its own number.
template <int N> void numbered(const char*) { gOrder.push_back(N); }
template <int... N> std::vector<Log::Callback> numberedCallbacks(std::integer_sequence<int, N...>)
{
    return {&numbered<N>...};
}

// Changes the callback list from inside a delivery: it removes its own entry and one that stands
// later and has not been called yet.
void removesItself(const char*)
{
    gOrder.push_back(-1);
    Log::removeCallback(removesItself);
    Log::removeCallback(numbered<1>);
}

} // namespace logTestDetail

TEST_F(LogTest, CallbackListHoldsSixteenInOrder)
{
    using logTestDetail::gOrder;
    // One more than the list can hold, so that the last add can be refused.
    const auto callbacks = logTestDetail::numberedCallbacks(std::make_integer_sequence<int, 17>());
    for (int i = 0; i < Log::maxCallbacks; ++i)
        ASSERT_TRUE(Log::addCallback(callbacks[i])) << i;
    EXPECT_FALSE(Log::addCallback(callbacks[16]));
    // Succeeds although the list is full, because a callback already present needs no new entry.
    EXPECT_TRUE(Log::addCallback(callbacks[3])); // present already: still one entry

    EXPECT_TRUE(Log::removeCallback(callbacks[2]));
    EXPECT_FALSE(Log::removeCallback(callbacks[2]));
    gOrder.clear();
    Log::info("x");
    // Number 2 is gone, the others keep their order, and 16 was never taken in.
    const std::vector<int> expected = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(gOrder, expected);
}

TEST_F(LogTest, CallbackRemovedDuringDeliveryIsNotCalledAfterwards)
{
    using logTestDetail::gOrder;
    ASSERT_TRUE(Log::addCallback(logTestDetail::numbered<0>));
    ASSERT_TRUE(Log::addCallback(logTestDetail::removesItself));
    ASSERT_TRUE(Log::addCallback(logTestDetail::numbered<1>));
    ASSERT_TRUE(Log::addCallback(logTestDetail::numbered<2>));
    gOrder.clear();
    Log::info("x");
    Log::info("y");
    // For "x", 0 runs, then -1 removes itself and numbered<1>; 1 is no longer called, yet 2 is not
    // skipped when the entries move up. For "y" only 0 and 2 are left.
    EXPECT_EQ(gOrder, (std::vector<int>{0, -1, 2, 0, 2}));
}

TEST_F(LogTest, MemoryLogKeepsTheLastLinesOldestFirst)
{
    Log::setMemoryLogSize(5000);
    for (int i = 0; i <= 5000; ++i)
        Log::info("line %d", i);
    juce::StringArray lines;
    lines.addTokens(Log::memoryLogText(), "\n", "");
    // Newlines stand between lines and not after the last; a trailing one would give a 5001st,
    // empty token.
    ASSERT_EQ(lines.size(), 5000);
    EXPECT_EQ(lines[0], "line 1");
    EXPECT_EQ(lines[4999], "line 5000");

    const int before = Log::memoryLogChangeCount();
    Log::clearMemoryLog();
    // Clearing counts as a change, so a reader that compares counts notices that the text went
    // away.
    EXPECT_GT(Log::memoryLogChangeCount(), before);
    EXPECT_TRUE(Log::memoryLogText().isEmpty());
    Log::info("again");
    Log::info("ünïcode");
    juce::String text;
    int count = 0;
    // Fetches text and count in one call. With two calls, another thread's line could come in
    // between and the count would not belong to the text.
    Log::memoryLogTextAndCount(text, count);
    EXPECT_EQ(text, juce::String::fromUTF8("again\nünïcode"));
    EXPECT_EQ(count, Log::memoryLogChangeCount());

    Log::setMemoryLogSize(0); // at least one line
    Log::info("a");
    Log::info("b");
    // The requested size 0 became 1, so "b" replaced "a".
    EXPECT_EQ(Log::memoryLogText(), "b");
}

TEST_F(LogTest, LinesThatAreNotUtf8ReachEverySinkRepaired)
{
    // Names quoted from files: lone lead bytes, stray continuations and cut sequences followed
    // by long tails (the toolkit's own reader copied such a line past the block it sized), and
    // Latin-1 text. Bad bytes read as their Latin-1 characters; good text stays as it is.
    const std::string tail(300, 't');
    std::string continuations, latin1Continuations;
    for (int i = 0; i < 300; ++i)
    {
        // Each byte 0x80 is a continuation without a lead, and its repair takes two bytes, so 300
        // bytes grow to 600.
        continuations += '\x80';
        latin1Continuations += "\xC2\x80";
    }
    // Byte 0xE0 stands for U+00E0, which UTF-8 writes as C3 A0. A cut sequence is repaired byte by
    // byte: F0 9F 98 becomes C3 B0, C2 9F, C2 98. ED A0 80 would encode a surrogate, which UTF-8
    // does not allow, so it is treated the same way.
    const struct
    {
        std::string bytes;
        std::string repaired;
    } cases[] = {
        {"a\x80" + tail, "a\xC2\x80" + tail},
        {"a\xC0" + tail, "a\xC3\x80" + tail},
        {"a\xC2" + tail, "a\xC3\x82" + tail},
        {"a\xE0" + tail, "a\xC3\xA0" + tail},
        {"a\xF0" + tail, "a\xC3\xB0" + tail},
        {"a\xF0\x9F\x98" + tail, "a\xC3\xB0\xC2\x9F\xC2\x98" + tail},
        {"a\xED\xA0\x80" + tail, "a\xC3\xAD\xC2\xA0\xC2\x80" + tail},
        {"a\xF8" + tail, "a\xC3\xB8" + tail},
        {"a\xFF" + continuations, "a\xC3\xBF" + latin1Continuations},
        {"unknown type 'pl\xE0" "ne'", "unknown type 'pl\xC3\xA0ne'"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80" + tail, "caf\xC3\xA9 \xF0\x9F\x98\x80" + tail},
    };
    Log::setMemoryLogSize(4);
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.repaired.substr(0, 24));
        gLogLines.clear();
        // Emptied for each case, so that the text compared below consists of exactly this case's
        // two lines.
        Log::clearMemoryLog();
        Log::error("%s", c.bytes.c_str());
        // Takes the string directly, without printf formatting, so both ways into the log are
        // covered. The prefix flag is 0 here, so "p" does not show.
        Log::lineString("p", c.bytes);
        EXPECT_EQ(gLogLines, (std::vector<std::string>{c.repaired, c.repaired}));
        EXPECT_EQ(Log::memoryLogText().toStdString(), c.repaired + "\n" + c.repaired);
    }

    LogFlags::logPrefix = 1;
    gLogLines.clear();
    Log::error("%s", cases[3].bytes.c_str());
    EXPECT_EQ(gLogLines, std::vector<std::string>{"ERROR     : " + cases[3].repaired});

    // Repair doubles a line of Latin-1 bytes: it still keeps the line bound, cut on a character.
    LogFlags::logPrefix = 0;
    gLogLines.clear();
    // 102399 bytes of 0xE9 become 204798 after repair, two for each character. The bound of 102399
    // is odd and would split a character, so 102398 bytes remain.
    const std::string latin1Line(Log::lineBufferSize - 1, '\xE9');
    Log::info("%s", latin1Line.c_str());
    ASSERT_EQ(gLogLines.size(), 1u);
    EXPECT_EQ(gLogLines[0], utf8Prefix(toValidUtf8(latin1Line), Log::lineBufferSize - 1));
    EXPECT_EQ(gLogLines[0].size(), size_t(Log::lineBufferSize - 2));
}

TEST_F(LogTest, MutatedLinesReachEverySinkAsTheirRepair)
{
    Log::setMemoryLogSize(2);
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    const fuzzTest::Replay replayed = fuzzTest::replay(
        fuzzTest::corpus(std::string(ZIZUZA_SOURCE_DIR) + "/engine/base/testdata/fuzz/log"), 500, 5906,
        [](const fuzzTest::Bytes& input) {
            // The "%s" in Log::error stops at the first null byte while lineString sees the whole
            // string. Cutting here gives both the same text; without a null byte, find returns
            // npos and the input stays whole.
            const std::string line = input.substr(0, input.find('\0'));
            const std::string repaired = toValidUtf8(line);
            gLogLines.clear();
            Log::error("%s", line.c_str());
            Log::lineString(nullptr, line);
            ASSERT_EQ(gLogLines, (std::vector<std::string>{repaired, repaired}));
            // The memory log holds two lines and each input writes two, so the previous input's
            // lines are pushed out without a clear.
            EXPECT_EQ(Log::memoryLogText().toStdString(), repaired + "\n" + repaired);
        },
        [](size_t bytes) { return (int64_t(1) << 20) + 16 * int64_t(bytes); });
    fuzzTest::report("log line entry", replayed);
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.front();
}

TEST_F(LogTest, FlagsFileSetsNamedFlags)
{
    struct Case
    {
        const char* text;
        int time, prefix, flushTime;
    };
    // A name with no number after it is set to 1, and '=', blanks, tabs and line ends all separate
    // tokens alike. A number too large for int is held at its maximum, 2147483647.
    const Case cases[] = {
        {"logTime=1\nlogPrefix 1\nlogFlushTime 500\n", 1, 1, 500},
        {"logTime logPrefix", 1, 1, 0},
        {"# logTime", 1, 0, 0},                      // no comments: "#" names no flag
        {"logFlushTime -", 0, 0, 0},                 // "-" alone is 0
        {"logFlushTime = -20\r\nlogTime\t7", 7, 0, -20},
        {"logflushtime 3 LOGTIME", 0, 0, 0},         // names are case-sensitive
        {"\"logTime\" logPrefix", 0, 1, 0},          // a quoted stretch is one token, quotes kept
        {"logTime 1x", 1, 0, 0},                     // "1x" is no value, so it is a name
        {"logFlushTime 99999999999", 0, 0, 2147483647},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Returns the flags to 0, so a value left by an earlier row cannot make this one pass.
        SetUp();
        startWithFlags(c.text);
        EXPECT_EQ(LogFlags::logTime, c.time) << c.text;
        EXPECT_EQ(LogFlags::logPrefix, c.prefix) << c.text;
        EXPECT_EQ(LogFlags::logFlushTime, c.flushTime) << c.text;
    }
}

TEST_F(LogTest, WithoutFlagsFileLinesAreBareAndNoFileIsWritten)
{
    // Set before the start, so that the start banner is kept too.
    Log::setMemoryLogSize(10);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Log::start(baseName.c_str(), folder.getFile().getFullPathName().toRawUTF8());
    // Registered after the start, so the client misses the two start banner lines and receives
    // four of the six.
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    Log::info("hello");
    Log::stop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(logFile().exists());

    juce::StringArray memory;
    memory.addTokens(Log::memoryLogText(), "\n", "");
    // Two lines from the start banner, "hello", and three from the stop banner. The text is read
    // after the stop, which leaves the memory log's content alone.
    ASSERT_EQ(memory.size(), 6);
    EXPECT_TRUE(logTestDetail::matchesPattern(memory[0].toStdString(), "Started logging on ##.##.## ##:##:##"));
    EXPECT_EQ(memory[1], "");
    EXPECT_EQ(memory[2], "hello");
    EXPECT_EQ(memory[3], "");
    EXPECT_TRUE(memory[4].startsWith("Stopped logging on "));
    EXPECT_EQ(memory[5], "");
    ASSERT_EQ(gLogLines.size(), 4u); // the client saw the stop banner too
    EXPECT_EQ(gLogLines[0], "hello");
    EXPECT_EQ(gLogLines[2].substr(0, 19), "Stopped logging on ");

    // Stop removed every callback: a restarted log reaches the client only after it registers again.
    gLogLines.clear();
    Log::start(baseName.c_str(), folder.getFile().getFullPathName().toRawUTF8());
    Log::info("unheard");
    EXPECT_TRUE(gLogLines.empty());
}

TEST_F(LogTest, StandardOutputSinkChoosesTheStream)
{
    struct Case
    {
        const char* flags;
        bool toStderr;
    };
    // Only 2 selects standard error; another non-zero value such as 3 goes to standard output like
    // 1.
    for (const Case& c : {Case{"logToStdout", false}, Case{"logToStdout 2", true}, Case{"logToStdout 3", false}})
    {
        SetUp();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        startWithFlags(c.flags);
        Log::info("to a stream");
        Log::stop();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string& written = c.toStderr ? err : out;
        // The newline in front shows that the text begins a line of its own, which it can because
        // the start banner comes before it.
        EXPECT_NE(written.find("\nto a stream\n"), std::string::npos) << c.flags;
        // Covers the banners as well: they must not reach the other stream either.
        EXPECT_EQ((c.toStderr ? out : err), "") << c.flags;
    }
}

TEST_F(LogTest, LogFileBesideTheLibraryHasTimeAndPrefixColumnsAndIsFlushedByTimer)
{
    juce::ScopedJuceInitialiser_GUI toolkit; // the flush timer runs on the message thread
    startWithFlags("logToFile\nlogTime=1\nlogPrefix 1\nlogFlushTime 500\n");
    EXPECT_EQ(LogFlags::logFlushTime, 500);
    Log::prefixed("apiRender", "rendering %d", 1);
    Log::error("failed");
    // Well below the flush time of 500 ms, so the timer cannot have fired yet.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(logFile().getSize(), 0); // buffered until the timer fires
    // Waits for the bytes to appear and not for a fixed time, so a slow machine does not break the
    // test.
    testPatience::pumpUntil([&] { return logFile().getSize() != 0; });
    EXPECT_EQ(logFileLines().size(), 4u);
    // Called here and not left to TearDown, which runs only after the toolkit object of this test
    // body is destroyed.
    Log::stop();

    const std::vector<std::string> lines = logFileLines();
    // The four flushed lines and three from the stop banner. Blank banner lines carry the time and
    // prefix columns too.
    ASSERT_EQ(lines.size(), 7u);
    const std::string stamp = "[##:##:##.###] ";
    const std::vector<std::string> patterns = {
        stamp + "            Started logging on ##.##.## ##:##:##",
        stamp + "            ",
        stamp + "apiRender : rendering 1",
        stamp + "ERROR     : failed",
        stamp + "            ",
        stamp + "            Stopped logging on *",
        stamp + "            ",
    };
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(logTestDetail::matchesPattern(lines[i], patterns[i])) << lines[i];
}

TEST_F(LogTest, NoFlushTimerWithoutMessageThread)
{
    // Without a message thread a timer could never fire; lines still reach the file at stop.
    startWithFlags("logToFile logFlushTime 10");
    Log::info("kept");
    // Asks without creating a message manager, which also shows that starting the log did not
    // create one.
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    Log::stop();
    EXPECT_EQ(logFileLines().size(), 6u);
}

TEST_F(LogTest, LogFileIsReplacedUnlessAppending)
{
    struct Case
    {
        const char* flags;
        size_t firstLines; // lines of the earlier session still in the file
    };
    for (const Case& c : {Case{"logToFile", 0}, Case{"logToFile logAppendToFile", 4}})
    {
        logFile().replaceWithText("old 1\nold 2\nold 3\nold 4\n");
        startWithFlags(c.flags);
        Log::info("new");
        Log::stop();
        const std::vector<std::string> lines = logFileLines();
        // A new session adds six lines: two at start, "new" and three at stop. Appending keeps the
        // four old ones, which makes ten.
        ASSERT_EQ(lines.size(), c.firstLines + 6) << c.flags;
        // Skips the start banner's two lines: index 2 in a replaced file, 6 in an appended one.
        EXPECT_EQ(lines[c.firstLines + 2], "new") << c.flags;
    }
}

TEST_F(LogTest, ForceFlushWritesEveryNthLine)
{
    startWithFlags("logToFile logForceFlush 3");
    // The banner lines counted 1 and 2 of the first three.
    EXPECT_EQ(logFileLines().size(), 0u);
    Log::info("third");
    // The third line since the start completes the first group, and the banner's two buffered
    // lines reach the file with it.
    EXPECT_EQ(logFileLines().size(), 3u);
    Log::info("fourth");
    Log::info("fifth");
    // The fourth and fifth lines are still buffered; reading the file from disk shows only what
    // was flushed.
    EXPECT_EQ(logFileLines().size(), 3u);
    Log::info("sixth");
    EXPECT_EQ(logFileLines().size(), 6u);
}

TEST_F(LogTest, FlagsDumpListsEveryFlagByName)
{
    // Registered before the start, because the dump is written during it.
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    startWithFlags("logFlags logTime 0");
    ASSERT_GE(gLogLines.size(), 4u);
    EXPECT_EQ(gLogLines[1], "");
    EXPECT_EQ(gLogLines[2], "Flag                      Type    Value      Prefix     Description");
    EXPECT_EQ(gLogLines[3].size(), 136u);
    // Leaves out the two banner lines, the column heading, the line below it and the closing blank
    // line.
    const std::vector<std::string> flagLines(gLogLines.begin() + 4, gLogLines.end() - 1);
    // One line for each row of the registration table in LogFlags.cpp; a new flag changes this
    // count and may shift the indices below.
    ASSERT_EQ(flagLines.size(), 19u);
    // The quoted prefix has 12 characters, two more than its column, so it pushes the description
    // to the right and is not cut.
    EXPECT_EQ(flagLines[0], "apiChangeMgr              release 0          \"apiChngMgr\" Logs ApiChangeManager::update().");
    EXPECT_EQ(flagLines[8], "logAppendToFile           release 0          \"\"         "
                            "If enabled, logging will be to the already existing log file appended");
    // Shows 1, the value from the flags file, so the dump comes after the file was read and does
    // not list defaults.
    EXPECT_EQ(flagLines[9].substr(0, 58), "logFlags                  release 1          \"\"         If");
    EXPECT_EQ(flagLines[18], "subdivider                release 0          \"subdivider\" logs info about the subdivision process");
    EXPECT_EQ(gLogLines.back(), "");
}

TEST_F(LogTest, ToolkitLogMessagesBecomeLinesWhenAsked)
{
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    startWithFlags("logJuce logPrefix");
    gLogLines.clear();
    juce::Logger::writeToLog("from the toolkit");
    EXPECT_EQ(gLogLines, std::vector<std::string>{"JUCE      : from the toolkit"});
    // The current logger is a JUCE global, so it goes back to the default for the tests that
    // follow.
    juce::Logger::setCurrentLogger(nullptr);
}

TEST_F(LogTest, LinesFromManyThreadsArriveWhole)
{
    // Lines written from many threads at once arrive whole and one at a time.
    Log::setMemoryLogSize(100);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                Log::info("thread %d line %d", t, i);
        });
    for (auto& writer : writers)
        writer.join();
    juce::StringArray lines;
    lines.addTokens(Log::memoryLogText(), "\n", "");
    // Of 800 lines the last 100 remain; the order between threads is open, so only their number
    // and beginning are checked.
    EXPECT_EQ(lines.size(), 100);
    for (const auto& line : lines)
        EXPECT_TRUE(line.startsWith("thread ")) << line;
}

namespace logTestDetail {

void throwingCallback(const char*) { throw std::runtime_error("client failure"); }

// Runs body in a child process, so that a state the log keeps for the rest of the process
// stays there; true when the body returned true.
bool inChildProcess(bool (*body)(const std::string& baseName), const std::string& baseName)
{
    const pid_t child = fork();
    // Ends the child without exit handlers or static destructors, which belong to the parent's
    // test run.
    if (child == 0)
        _exit(body(baseName) ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has not exited normally, so a crash counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace logTestDetail

TEST_F(LogTest, NullTextsAndFailingSinksLoseOnlyThemselves)
{
    const char* const none = nullptr;
    Log::setMemoryLogSize(20);
    // Added ahead of the collecting callback, so lines arriving there show that the exception
    // stops neither the delivery nor the writer.
    ASSERT_TRUE(Log::addCallback(logTestDetail::throwingCallback));
    ASSERT_TRUE(Log::addCallback(logTestDetail::collect));
    Log::start(none, none);
    gLogLines.clear();
    Log::prefixed(none, "%s", "null prefix");
    reportError(none);
    Log::info("%s", "\xFF\xFE invalid \xC3");
    ASSERT_EQ(gLogLines.size(), 3u);
    EXPECT_EQ(gLogLines[1], "(null)");
    EXPECT_TRUE(Log::memoryLogText().contains("null prefix"));
    // A null variable and null texts are accepted, and the default still comes back.
    EXPECT_EQ(Log::registerFlag(nullptr, 4, none, none, none, false), 4);
}

TEST_F(LogTest, UnwritableLogFileLeavesTheOtherSinksWorking)
{
    const bool ok = logTestDetail::inChildProcess(
        [](const std::string& baseName) {
            juce::TemporaryFile flagsFolder;
            flagsFolder.getFile().createDirectory();
            // The name contains a folder that is created under the flags folder but not beside the
            // library. The flags file can therefore be read while the log file cannot be opened.
            const std::string unwritable = "no_such_folder/" + baseName;
            flagsFolder.getFile().getChildFile("no_such_folder").createDirectory();
            flagsFolder.getFile().getChildFile(unwritable + "_log_flags.txt").replaceWithText("logToFile");
            Log::setMemoryLogSize(10);
            Log::start(unwritable.c_str(), flagsFolder.getFile().getFullPathName().toRawUTF8());
            Log::info("still in memory");
            Log::stop();
            const bool inMemory = Log::memoryLogText().contains("still in memory");
            const bool noFile = !FileName(libraryDirectory(), FileName(unwritable + "_log.txt")).toJuceFile().exists();
            flagsFolder.getFile().deleteRecursively();
            // The flag's value shows that the flags file was read and the file sink asked for;
            // without that check, the absence of a log file would prove nothing.
            return LogFlags::logToFile == 1 && inMemory && noFile;
        },
        baseName);
    EXPECT_TRUE(ok);
}
