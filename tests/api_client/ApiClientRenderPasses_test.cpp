// A client that names render passes as the host plug-in does, through the public header alone:
// the pass catalogue's records, names, groups and blending modes, the pins of the render passes
// node that switch the passes on, and what unknown ids, pins, groups and modes answer.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/zizuza.h"
#include "ApiClientLog.h"

namespace apiClientRenderPassesTest
{
using namespace Zizuza;

using apiClientLog::ReceivedLines;

// Looks passes up in the engine's catalogue and checks both the answer and the log line that a
// failed lookup leaves. No scene is built and nothing is rendered; the fixture starts the API,
// routes its log into ReceivedLines and empties that record. As the record is shared by the whole
// process, the first test takes the lines after each lookup, so that a line is charged to the call
// that wrote it. The second test walks the whole catalogue and takes the lines once at the end,
// expecting none. A null answer is turned into the text "(null)", which lets it be compared like
// any other string.
std::string textOf(const char* text)
{
    return text != nullptr ? text : "(null)";
}

class ApiClientRenderPassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ApiLogManager::registerLogCallbackProc(ReceivedLines::receive));
        const char* error = nullptr;
        // The calling thread is the message thread: nothing else writes lines meanwhile.
        ASSERT_TRUE(apiMode_Shared_start("api client render pass test", false, &error)) << error;
        // Makes sure the callback is in place after the start, whatever became of the earlier
        // registration. The first test expects exactly one line from a failed lookup, so a line
        // must not be delivered twice.
        ApiLogManager::registerLogCallbackProc(ReceivedLines::receive);
        // Drops the lines of the start; otherwise the first case would find them beside its own.
        ReceivedLines::take();
    }

    void TearDown() override
    {
        // The callback stays registered during the exit, so lines written then still land in the
        // record. The next SetUp throws them away.
        apiMode_Shared_exit();
        ApiLogManager::unregisterLogCallbackProc(ReceivedLines::receive);
    }
};

TEST_F(ApiClientRenderPassesTest, UnknownPassesPinsGroupsAndModesAnswerTheirFallbacks)
{
    const struct
    {
        const char* what;
        // Kept as a function so that the lookup runs inside the loop. Evaluated while the table is
        // built, all lookups would write their lines before the first case is checked.
        std::function<std::string()> answer;
        const char* expected;
        // The one line the call writes; none when empty.
        std::string line;
    } cases[] = {
        {"unknown pass record", [] { return std::string(ApiInfo::renderPassInfo(RenderPassId(25)).name); }, "Beauty",
         "render pass ID 25 not found"},
        {"negative pass id", [] { return textOf(ApiInfo::renderPassName(RenderPassId(-1))); }, "Beauty",
         "render pass ID -1 not found"},
        // An info channel of the kernel that the catalogue does not list.
        {"filter channel", [] { return textOf(ApiInfo::renderPassShortName(RENDER_PASS_DIFFUSE_FILTER)); }, "Main",
         "render pass ID 100015 not found"},
        {"pin of an unknown pass", [] { return std::to_string(ApiInfo::renderPassIdToPinId(RenderPassId(99))); },
         "0", "render pass ID 99 not found"},
        {"known group", [] { return textOf(ApiInfo::renderPassGroupName(RENDER_PASS_GROUP_LIGHT)); },
         "Lighting passes", ""},
        {"group past the last", [] { return textOf(ApiInfo::renderPassGroupName(RenderPassGroupId(6))); }, "(null)",
         "Enum id 6 not found"},
        {"negative group", [] { return textOf(ApiInfo::renderPassGroupName(RenderPassGroupId(-1))); }, "(null)",
         "Enum id -1 not found"},
        {"known blending mode", [] { return textOf(ApiInfo::renderPassBlendingModeName(BLENDING_MODE_MULTIPLY)); },
         "Multiply", ""},
        {"unknown blending mode", [] { return textOf(ApiInfo::renderPassBlendingModeName(BlendingModeId(4))); },
         "(null)", "Enum id 4 not found"},
        {"pass of a pin of another node", [] { return std::to_string(ApiInfo::pinIdToRenderPassId(P_DIFFUSE)); }, "0",
         "invalid pin ID " + std::to_string(P_DIFFUSE)},
        {"pin of an unknown pass, as a test",
         [] {
             // Preset to a real pass pin, so the second 0 in the expected text shows that a failed
             // find overwrites it. The find variant reports through its bool and writes no line,
             // whereas renderPassIdToPinId logs an unknown pass.
             PinId pin = P_RENDER_PASS_EMIT;
             const bool found = ApiInfo::findPinIdForRenderPassId(RenderPassId(25), pin);
             return std::to_string(found) + " " + std::to_string(pin);
         },
         "0 0", ""},
        {"pass of an unknown pin, as a test",
         [] {
             // The 9 in the expected text is what id holds after the failed find. For the same
             // pin, pinIdToRenderPassId answers 0 and writes a line.
             RenderPassId id = RENDER_PASS_SSS;
             const bool found = ApiInfo::findRenderPassIdForPinId(P_DIFFUSE, id);
             return std::to_string(found) + " " + std::to_string(id);
         },
         "0 9", ""},
        {"pass of a pass pin, as a test",
         [] {
             RenderPassId id = RENDER_PASS_SSS;
             const bool found = ApiInfo::findRenderPassIdForPinId(P_RENDER_PASS_Z_DEPTH, id);
             return std::to_string(found) + " " + std::to_string(id);
         },
         "1 100003", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The lookup has to run before the lines are taken below, since it is what writes them.
        EXPECT_EQ(c.answer(), c.expected);
        const std::vector<std::string> lines = ReceivedLines::take();
        if (c.line.empty())
        {
            // The message is evaluated only when the check fails, and then there is a first line
            // to show.
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        // Stops the test unless there is exactly one line, because the next check reads lines[0].
        // That check searches for the text, so the line may carry more around it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
}

TEST_F(ApiClientRenderPassesTest, EveryPassRoundTripsThroughItsPinOfTheRenderPassesNode)
{
    unsigned long count = 0;
    const RenderPassId* ids = ApiInfo::getAllRenderPassIds(count);
    ASSERT_EQ(count, 40u);
    ASSERT_NE(ids, nullptr);
    unsigned long again = 0;
    // The same address is expected from both calls: the list is one the engine keeps, and the test
    // does not free it.
    EXPECT_EQ(ApiInfo::getAllRenderPassIds(again), ids);
    EXPECT_EQ(again, count);
    EXPECT_EQ(ids[0], RENDER_PASS_BEAUTY);
    // These are places in the list, not pass ids: place 25 holds the geometric normal, while the
    // first test shows that id 25 is unknown. The light passes fill places 0 to 24, the info
    // passes 25 to 39.
    EXPECT_EQ(ids[24], RENDER_PASS_LIGHT_8);
    EXPECT_EQ(ids[25], RENDER_PASS_GEOMETRIC_NORMAL);
    EXPECT_EQ(ids[26], RENDER_PASS_VERTEX_NORMAL);
    EXPECT_EQ(ids[39], RENDER_PASS_AMBIENT_OCCLUSION);

    // The pins of the render passes node, as a client reads them from its type record.
    const ApiNodeInfo* passesNode = ApiInfo::nodeInfo(NT_RENDER_PASSES);
    ASSERT_NE(passesNode, nullptr);
    std::vector<const ApiNodePinInfo*> nodePins;
    for (unsigned int i = 0; i < passesNode->staticPinCount; ++i)
        nodePins.push_back(ApiInfo::nodePinInfo(NT_RENDER_PASSES, i));

    std::set<RenderPassId> seen;
    for (unsigned long i = 0; i < count; ++i)
    {
        const RenderPassId id = ids[i];
        const ApiRenderPassInfo& info = ApiInfo::renderPassInfo(id);
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(seen.insert(id).second);
        EXPECT_EQ(info.id, id);
        // On C strings EXPECT_EQ compares addresses, so these four lookups must return the
        // record's own strings. The pin's texts further down are compared by content.
        EXPECT_EQ(ApiInfo::renderPassName(id), info.name);
        EXPECT_EQ(ApiInfo::renderPassShortName(id), info.shortName);
        EXPECT_EQ(ApiInfo::renderPassGroupName(info.group), info.groupName);
        EXPECT_EQ(ApiInfo::renderPassBlendingModeName(info.blendingMode), info.blendingModeName);

        PinId pin = PinId(-1);
        ASSERT_TRUE(ApiInfo::findPinIdForRenderPassId(id, pin));
        EXPECT_EQ(pin, info.pinId);
        EXPECT_EQ(ApiInfo::renderPassIdToPinId(id), pin);
        RenderPassId back = RenderPassId(-1);
        ASSERT_TRUE(ApiInfo::findRenderPassIdForPinId(pin, back));
        EXPECT_EQ(back, id);
        EXPECT_EQ(ApiInfo::pinIdToRenderPassId(pin), id);

        // The beauty pass is always rendered: no pin switches it.
        if (id == RENDER_PASS_BEAUTY)
        {
            // The round trip above covers this pass as well, so P_UNKNOWN leads back to the beauty
            // pass instead of counting as an unknown pin.
            EXPECT_EQ(pin, P_UNKNOWN);
            continue;
        }
        // Stays null when the node does not list the pin, and the assertion after the search stops
        // the test before it is read.
        const ApiNodePinInfo* nodePin = nullptr;
        for (const ApiNodePinInfo* candidate : nodePins)
            if (candidate->id == pin)
                nodePin = candidate;
        ASSERT_NE(nodePin, nullptr);
        EXPECT_EQ(nodePin->type, PT_BOOL);
        EXPECT_STREQ(nodePin->label, info.name);
        EXPECT_STREQ(nodePin->description, info.description);
        EXPECT_STREQ(nodePin->groupName, info.groupName);
    }
    EXPECT_TRUE(ReceivedLines::take().empty());
}
} // namespace apiClientRenderPassesTest
