#include "net/PeerJson.h"

#include "LibUtil/src/mAllocationMeterTestSupport.h"
#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

namespace peerJsonTest {

std::string nestedArrays(int depth)
{
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

} // namespace peerJsonTest

TEST(PeerJson, NestingIsReadUpToTheBoundAndRefusedBeyondWithALine)
{
    netTest::LogCapture log;
    const juce::var deepest = parsePeerJson(peerJsonTest::nestedArrays(maxPeerJsonDepth));
    EXPECT_TRUE(deepest.isArray());
    EXPECT_EQ(log.all(), "");

    struct Case
    {
        std::string body;
        size_t bytes;
    };
    const Case refused[] = {
        {peerJsonTest::nestedArrays(maxPeerJsonDepth + 1), size_t(2 * (maxPeerJsonDepth + 1))},
        {std::string(100000, '['), 100000},
        {"{\"a\": " + std::string(70, '{') + "}", 77},
    };
    for (const Case& c : refused)
    {
        log.lines().clear();
        {
            // Refused before the parser builds anything: the text's copy and the line.
            const mAllocationMeterTestSupport::AllocationMeter meter;
            EXPECT_TRUE(parsePeerJson(c.body).isVoid()) << c.bytes;
            EXPECT_LE(meter.peakGrowth(), int64_t(2 * c.body.size() + 2048)) << c.bytes;
        }
        EXPECT_EQ(log.all(),
                  "A reply of " + std::to_string(c.bytes) + " bytes nests deeper than 64 levels and is not read\n");
    }
}

TEST(PeerJson, BracketsInsideStringsOfEitherQuoteDoNotCount)
{
    netTest::LogCapture log;
    const std::string brackets(1000, '[');
    const std::string bodies[] = {
        "[\"" + brackets + "\"]",
        "['" + brackets + "']",
        "[\"\\\"" + brackets + "\"]",
        "{\"key\": \"" + brackets + "\\\\\", \"more\": '\"" + brackets + "'}",
    };
    for (const std::string& body : bodies)
    {
        const juce::var value = parsePeerJson(body);
        EXPECT_FALSE(value.isVoid()) << body.substr(0, 8);
        EXPECT_NE(juce::JSON::toString(value).indexOf(juce::String(brackets)), -1) << body.substr(0, 8);
    }
    EXPECT_EQ(log.all(), "");
    // An escaped quote does not end a string; after an escaped backslash the quote does.
    EXPECT_EQ(jsonNestingDepth("[\"\\\"[[[\"]", 64), 1);
    EXPECT_EQ(jsonNestingDepth("[\"\\\\\"[[[", 64), 4);
}
