/*
 * Uploads assets and scenes to a fake render cloud and compares three records of each run: the
 * requests the cloud saw per route, the captured log text and the progress reports a listener
 * received. Most tests set the cloud's behaviour as JSON, start a log capture and then call
 * uploadAsset or uploadScene, so that only lines from that call are compared. An asset passes
 * through the routes lookup, storage and complete in that order, and a scene is created from
 * assets that went up before it. The remaining tests check pure functions: the scene JSON, the job
 * page address and the header rules.
 */
#include "net/RenderCloudClient.h"

#include "net/RenderCloudTestSupport.h"
#include "net/SocketHelpers.h"
#include "net/SystemBrowser.h"
#include "project/Asset.h"
#include "project/SceneAsset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace renderCloudClientTest {

using renderCloudTest::accessToken;
using renderCloudTest::FakeRenderCloud;
using renderCloudTest::RenderCloudTest;

// The stream is told to keep its own copy of the bytes, so callers may pass a temporary string.
// Passing data and size rather than a C string keeps zero bytes in the content.
std::shared_ptr<Asset> memoryAsset(const std::string& name, const std::string& bytes)
{
    return std::make_shared<Asset>(name, nullptr,
                                   std::make_shared<juce::MemoryInputStream>(bytes.data(), bytes.size(), true));
}

// One progress call: bytes is the running total and delta the part added since the call before, so
// the deltas of a complete upload add up to its last total.
struct Report
{
    uint64_t bytes;
    uint64_t delta;
};

// Records every report; answers stop once stopAfter reports were made (never when negative).
class RecordingListener : public RenderCloudClient::UpdateListener
{
public:
    explicit RecordingListener(int stopAfter = -1) : stopAfter(stopAfter) {}
    bool progress(Asset&, uint64_t bytes, uint64_t delta) override
    {
        reports.push_back({bytes, delta});
        // The report is stored before the test, so the stop comes with report number stopAfter +
        // 1: with 3 the fourth report makes 4 > 3 true, and with 0 the very first one stops.
        return stopAfter >= 0 && int(reports.size()) > stopAfter;
    }
    std::vector<Report> reports;
    int stopAfter;
};

// Builds lines in the manner of mesh vertices, such as "v 0 0.5 1.25", whose number runs from 0 to
// 976 and starts again. The loop overshoots by up to one line and the cut at the end gives the
// exact size, possibly in the middle of a line.
std::string textOfSize(size_t size)
{
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
        text += "v " + std::to_string(i % 977) + " 0.5 1.25\n";
    return text.substr(0, size);
}

TEST_F(RenderCloudTest, AnAssetGoesUpCheckedAndCompressedOnlyWhenTextLike)
{
    const std::string meshText = textOfSize(300000);
    std::string imageBytes(200000, '\0');
    // Keeps bits 3 to 10 of the product, which spreads the values over the whole byte range: i = 1
    // gives 7919 >> 3 = 989, whose low eight bits are 221.
    for (size_t i = 0; i < imageBytes.size(); ++i)
        imageBytes[i] = char((i * 7919) >> 3);
    struct Case
    {
        std::shared_ptr<Asset> asset;
        const char* gzipped;
    };
    const Case cases[] = {{memoryAsset("/models/spider.obj", meshText), "true"},
                          {memoryAsset("/models/SpiderTex.jpg", imageBytes), "false"}};
    netTest::LogCapture log;
    for (const Case& test : cases)
    {
        // A new listener for each case, because the sum below must cover one upload only.
        RecordingListener listener;
        ASSERT_TRUE(uploadAsset(accessToken, *test.asset, &listener)) << log.all();
        EXPECT_NE(test.asset->id(), 0u);
        ASSERT_FALSE(listener.reports.empty());
        uint64_t sum = 0;
        for (const Report& report : listener.reports)
            sum += report.delta;
        // Equal sums mean that no part of the transfer was reported twice or left out; the last
        // running total must agree with them.
        EXPECT_EQ(sum, test.asset->uploadSize());
        EXPECT_EQ(listener.reports.back().bytes, test.asset->uploadSize());
        // Uploads run one after the other, so the last recorded lookup belongs to this case.
        const juce::var lookup = cloud.requests("lookup").back();
        EXPECT_EQ(lookup["form"]["gzipped"].toString(), test.gzipped);
        EXPECT_EQ(lookup["form"]["original_name"].toString().toStdString(), test.asset->name());
    }
    // Two cases, two transfers and two completions: neither asset needed a second attempt.
    EXPECT_EQ(cloud.requests("storage").size(), 2u);
    EXPECT_EQ(cloud.requests("complete").size(), 2u);
    EXPECT_EQ(cloud.problems(), "");
    EXPECT_EQ(log.all(), "");
}

TEST_F(RenderCloudTest, AnAssetTheCloudHoldsSkipsTransferAndCompletion)
{
    // The lookup reply now marks this name as already present, which leaves the client nothing to
    // transfer.
    cloud.setBehaviour("{\"ready_names\": [\"wood.png\"]}");
    const std::shared_ptr<Asset> asset = memoryAsset("wood.png", std::string(5000, 'w'));
    RecordingListener listener;
    ASSERT_TRUE(uploadAsset(accessToken, *asset, &listener));
    // The id comes straight from the lookup reply, as no completion follows. JUCE's var holds
    // signed 64-bit integers, hence the two casts.
    EXPECT_EQ(asset->id(), uint64_t(juce::int64(cloud.requests("lookup").back()["id"])));
    // A skipped transfer still reports the full size once, with total and delta both 5000, so a
    // progress display that adds up deltas reaches its end.
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].bytes, 5000u);
    EXPECT_EQ(listener.reports[0].delta, 5000u);
    EXPECT_TRUE(cloud.requests("storage").empty());
    EXPECT_TRUE(cloud.requests("complete").empty());

    // A stop answered to that one report fails the asset.
    const std::shared_ptr<Asset> second = memoryAsset("other/wood.png", "x");
    RecordingListener stopping(0);
    EXPECT_FALSE(uploadAsset(accessToken, *second, &stopping));
}

TEST_F(RenderCloudTest, FailedLookupsAreRetriedTwiceAndLoggedAfterTheThird)
{
    struct Case
    {
        int failures;
        bool ok;
        size_t attempts;
        std::string line;
    };
    // With two failures the third attempt succeeds and nothing is logged; with three the attempts
    // are used up and a single line carries the last error. Failures that are later made good
    // therefore leave no trace in the log.
    const Case cases[] = {
        {2, true, 3, ""},
        {3, false, 3, "Error starting asset upload (HTTP Code 500): lookup refused\n"},
    };
    for (const Case& test : cases)
    {
        // Each case gets its own cloud, so its request count starts at zero and the expected
        // attempts can be compared directly. The settings are changed afterwards because the
        // address is known only once that cloud exists.
        FakeRenderCloud fresh(scratch, pki, "retry" + std::to_string(test.failures));
        fresh.setBehaviour("{\"lookup_failures\": " + juce::String(test.failures) + "}");
        NetSettings settings = netSettings();
        settings.renderCloudBaseUrl = fresh.url();
        setNetSettings(settings);
        netTest::LogCapture log;
        const std::shared_ptr<Asset> asset = memoryAsset("a.png", "abc");
        EXPECT_EQ(uploadAsset(accessToken, *asset, nullptr), test.ok);
        EXPECT_EQ(fresh.requests("lookup").size(), test.attempts);
        EXPECT_EQ(log.all(), test.line);
    }
}

TEST_F(RenderCloudTest, ARefusedConnectionIsLoggedWithCodeMinusOne)
{
    // A port nothing listens on.
    uint16_t port = 0;
    ASSERT_TRUE(findFreePort(port, 20000));
    NetSettings settings = netSettings();
    settings.renderCloudBaseUrl = "https://127.0.0.1:" + std::to_string(port);
    setNetSettings(settings);
    netTest::LogCapture log;
    const std::shared_ptr<Asset> asset = memoryAsset("a.png", "abc");
    EXPECT_FALSE(uploadAsset(accessToken, *asset, nullptr));
    // No HTTP status ever arrived, so -1 takes its place and the text after the colon describes
    // the connection failure.
    EXPECT_EQ(log.all(), "Error starting asset upload (HTTP Code -1): could not connect to server\n");
}

TEST_F(RenderCloudTest, UnsafeRepliesFailTheAssetBeforeTheTokenLeaves)
{
    const std::string port = std::to_string(cloud.port());
    struct Case
    {
        std::string behaviour;
        std::string line;
    };
    // The doubled backslashes reach the cloud as JSON escapes, so the header values it sends back
    // hold real line breaks. Completion addresses must match the configured host and port:
    // localhost is refused although it names the same machine, and so is the next port. In the
    // last case everything before the @ is user information, so the host is evil.example even
    // though the text begins with the cloud's own address.
    const Case cases[] = {
        {"{\"lookup_id_zero\": true}", "Invalid response while uploading asset"},
        {"{\"upload_base\": \"http://127.0.0.1:" + port + "\"}", "Unsafe upload address"},
        {"{\"extra_headers\": {\"x-meta\": \"a\\r\\nAuthorization: Bearer stolen\"}}", "Unsafe upload address"},
        {"{\"extra_headers\": {\"bad name\": \"v\"}}", "Unsafe upload address"},
        {"{\"extra_headers\": {\"x-line\": \"a\\nb\"}}", "Unsafe upload address"},
        {"{\"complete_base\": \"https://localhost:" + port + "\"}", "Completion address outside the render cloud"},
        {"{\"complete_base\": \"https://127.0.0.1:" + std::to_string(cloud.port() + 1) + "\"}",
         "Completion address outside the render cloud"},
        {"{\"complete_base\": \"https://127.0.0.1:" + port + "@evil.example\"}",
         "Completion address outside the render cloud"},
    };
    for (const Case& test : cases)
    {
        cloud.setBehaviour(test.behaviour);
        netTest::LogCapture log;
        // The cloud lives through all cases and keeps its request records, so the checks below
        // compare with the counts taken here.
        const size_t storedBefore = cloud.requests("storage").size();
        const size_t completedBefore = cloud.requests("complete").size();
        const std::shared_ptr<Asset> asset = memoryAsset("a.png", "abc");
        EXPECT_FALSE(uploadAsset(accessToken, *asset, nullptr)) << test.behaviour;
        // An id of 0 means the asset is not in the cloud; a failed upload must leave it so.
        EXPECT_EQ(asset->id(), 0u);
        EXPECT_EQ(log.lines().size(), 1u) << log.all();
        EXPECT_NE(log.all().find(test.line), std::string::npos) << log.all();
        // Holds for the completion cases too: both addresses of the lookup reply are checked
        // before the first byte is transferred, not when each one is needed.
        EXPECT_EQ(cloud.requests("storage").size(), storedBefore) << test.behaviour;
        EXPECT_EQ(cloud.requests("complete").size(), completedBefore) << test.behaviour;
    }
}

TEST_F(RenderCloudTest, AReplyWithoutHeadersTransfersWithNoneAndTheAddressStaysWhole)
{
    cloud.setBehaviour("{\"omit_headers\": true}");
    const std::shared_ptr<Asset> asset = memoryAsset("b.png", "abc");
    ASSERT_TRUE(uploadAsset(accessToken, *asset, nullptr));
    const juce::var storage = cloud.requests("storage").back();
    // The transfer carries this header only when the lookup reply asks for it.
    EXPECT_FALSE(storage["headers"].hasProperty("x-storage-asset"));
    // The fake cloud checks that the signed query arrived unchanged.
    EXPECT_EQ(cloud.problems(), "");
}

TEST_F(RenderCloudTest, AStopDuringTheTransferEndsItSilentlyAfterOneAttempt)
{
    cloud.setBehaviour("{\"slow_storage\": 0.01}");
    // 4 << 20 is 4,194,304 bytes, enough for the slowed transfer to produce several reports before
    // it ends.
    const std::shared_ptr<Asset> asset = memoryAsset("big.png", std::string(4 << 20, 'b'));
    netTest::LogCapture log;
    RecordingListener listener(3);
    EXPECT_FALSE(uploadAsset(accessToken, *asset, &listener));
    // The fourth report answers stop because 4 > 3. Exactly four also shows that nothing is
    // reported after the stop and that no second attempt begins.
    EXPECT_EQ(listener.reports.size(), 4u);
    // A stop is the caller's wish and not an error, so it is not logged.
    EXPECT_EQ(log.all(), "");
    EXPECT_TRUE(cloud.requests("complete").empty());
}

TEST_F(RenderCloudTest, AFileThatCannotBeOpenedFailsWithALineNamingIt)
{
    const std::string missing = scratch.path("missing texture.png");
    // Without a stream the asset's content has to come from the file its name points to, which
    // does not exist here.
    Asset asset(missing, nullptr, nullptr);
    netTest::LogCapture log;
    EXPECT_FALSE(uploadAsset(accessToken, asset, nullptr));
    EXPECT_EQ(log.all(), "Could not open the asset file " + missing + "\n");
    // The file is opened before the lookup, so a missing file costs no request at all.
    EXPECT_TRUE(cloud.requests().empty());
}

// A scene asset whose text is given (no graph to write).
std::shared_ptr<SceneAsset> sceneAsset(const SceneGuids& guids, std::vector<RenderTargetInfo> targets,
                                       std::vector<std::shared_ptr<Asset>> files)
{
    // The fixed values reappear in the expected JSON: "<rvs/>" counts 6 bytes towards the file
    // size, and the animation has alignment 1, shutter 0.5, 24 frames a second and runs from 0 to
    // 1 second.
    return std::make_shared<SceneAsset>("spider scene", "<rvs/>", AnimationInfo(1, 0.5f, 24.0f, 0.0f, 1.0f), guids,
                                        std::move(targets), std::move(files), nullptr);
}

TEST(SceneJson, MembersInOrderOneALineEndingInCrLf)
{
    // The ids are set by hand because nothing is uploaded here; 11 must turn up in the asset list
    // and 12 as the description asset.
    const std::shared_ptr<Asset> texture = memoryAsset("t.png", "1234");
    texture->setId(11);
    const std::shared_ptr<SceneAsset> scene =
        sceneAsset({"g1", "p1", "r1"}, {RenderTargetInfo("Main", true, 64, 640, 480)}, {texture});
    scene->setId(12);
    // The file size is 10: 6 bytes of scene text plus 4 of the texture. One second at 24 frames a
    // second gives 25 frames, as both ends count. The parent is "g1", the scene's own present
    // version, and not its earlier parent "p1", since the upload creates a successor to "g1". The
    // whole text is compared, so member order, indentation and line ends all matter, and no line
    // end follows the last brace.
    const std::string expected =
        "{\r\n"
        "  \"source\": \"Zizuza Standalone\",\r\n"
        "  \"source_version\": \"2.25\",\r\n"
        "  \"filename\": \"spider scene\",\r\n"
        "  \"filesize\": 10,\r\n"
        "  \"description_asset\": 12,\r\n"
        "  \"parent_guid\": \"g1\",\r\n"
        "  \"root_guid\": \"r1\",\r\n"
        "  \"targets\": {\r\n"
        "    \"0\": {\r\n"
        "      \"id\": 0,\r\n"
        "      \"name\": \"Main\",\r\n"
        "      \"cubemap\": true,\r\n"
        "      \"samples\": 64,\r\n"
        "      \"width\": 640,\r\n"
        "      \"height\": 480\r\n"
        "    }\r\n"
        "  },\r\n"
        "  \"assets\": [\r\n"
        "    11\r\n"
        "  ],\r\n"
        "  \"animation\": {\r\n"
        "    \"num_frames\": 25,\r\n"
        "    \"start_time\": 0.0,\r\n"
        "    \"end_time\": 1.0,\r\n"
        "    \"shutter\": 0.5,\r\n"
        "    \"fps\": 24.0,\r\n"
        "    \"alignment\": 1\r\n"
        "  }\r\n"
        "}";
    EXPECT_EQ(buildSceneJson(*scene), expected);
}

TEST(SceneJson, VersionMembersOnlyWhenKnownAndTargetsByIndex)
{
    // Only the middle guid is set. It is not the source of either member, so both must be absent
    // rather than written as empty strings.
    const std::shared_ptr<SceneAsset> fresh = sceneAsset(
        {"", "parent only", ""}, {RenderTargetInfo("a", false, 1, 2, 3), RenderTargetInfo("b", false, 1, 2, 3),
                                  RenderTargetInfo("c", false, 1, 2, 3)},
        {});
    const juce::var json = juce::JSON::parse(buildSceneJson(*fresh));
    EXPECT_FALSE(json.hasProperty("parent_guid"));
    EXPECT_FALSE(json.hasProperty("root_guid"));
    // The targets form an object and not an array, so each one is looked up by its index written
    // as text: "0", "1", "2".
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(int(json["targets"][juce::Identifier(juce::String(index))]["id"]), index);
    EXPECT_EQ(json["assets"].size(), 0);
}

TEST_F(RenderCloudTest, TheSceneIsCreatedWithTheVersionsTheCloudReturns)
{
    const std::shared_ptr<Asset> texture = memoryAsset("t.png", "1234");
    ASSERT_TRUE(uploadAsset(accessToken, *texture, nullptr));
    const std::shared_ptr<SceneAsset> scene = sceneAsset({"g-old", "", "r-old"}, {RenderTargetInfo()}, {texture});
    // The texture and the scene asset go up first because the scene JSON refers to both by the ids
    // their uploads give them.
    ASSERT_TRUE(uploadAsset(accessToken, *scene, nullptr));
    ASSERT_TRUE(uploadScene(accessToken, *scene));
    const juce::var created = cloud.requests("scene").back();
    // After success the scene moves on by one version: the reply's guid becomes its own, the
    // former "g-old" becomes its parent, and the root stays "r-old".
    EXPECT_EQ(scene->guid(), created["guid"].toString().toStdString());
    EXPECT_EQ(scene->parentGuid(), "g-old");
    EXPECT_EQ(scene->rootGuid(), "r-old");
    EXPECT_EQ(cloud.problems(), "");

    // Three failures use up all attempts, as they do for a lookup, and leave one line in the log.
    cloud.setBehaviour("{\"scene_failures\": 3}");
    netTest::LogCapture log;
    EXPECT_FALSE(uploadScene(accessToken, *scene));
    EXPECT_EQ(log.all(), "Error finalizing scene upload (HTTP Code 500): scene refused\n");
}

// Answers stop once asked to; reports no progress.
class StoppingListener : public RenderCloudClient::UpdateListener
{
public:
    bool progress(Asset&, uint64_t, uint64_t) override { return stop.load(); }
    // Lets a request that moves no bytes be ended as well: while a reply stalls there is no
    // progress call that could answer stop.
    bool stopRequested() override { return stop.load(); }
    // Atomic because the test's thread sets it while the uploading thread reads it.
    std::atomic<bool> stop {false};
};

TEST_F(RenderCloudTest, AStopWhileTheLookupCompletionOrSceneCreationStallsEndsItSilentlyAfterOneAttempt)
{
    // These uploads run before any route is held, so that the scene has its ids and the last round
    // can call uploadScene alone.
    const std::shared_ptr<Asset> texture = memoryAsset("t.png", "1234");
    ASSERT_TRUE(uploadAsset(accessToken, *texture, nullptr));
    const std::shared_ptr<SceneAsset> scene = sceneAsset({"g", "", "r"}, {RenderTargetInfo()}, {texture});
    ASSERT_TRUE(uploadAsset(accessToken, *scene, nullptr));
    const char* const routes[] = {"lookup", "complete", "scene"};
    for (const std::string route : routes)
    {
        cloud.setBehaviour("{\"" + juce::String(route) + "_hold\": true}");
        // The uploads above have already been recorded under these routes, hence the count before
        // each round.
        const size_t before = cloud.requests(route).size();
        netTest::LogCapture log;
        StoppingListener listener;
        const std::shared_ptr<Asset> asset = memoryAsset("held.png", "held bytes");
        std::atomic<bool> done {false};
        // Starts as true, so the check below passes only if the thread has really stored a
        // failure.
        std::atomic<bool> result {true};
        std::thread uploading([&] {
            result = route == "scene" ? uploadScene(accessToken, *scene, &listener)
                                      : uploadAsset(accessToken, *asset, &listener);
            done = true;
        });
        // The stop must meet a request that is already waiting at the cloud; set earlier, it could
        // end the upload before the request was sent. The waits use EXPECT and not ASSERT because
        // leaving the function before join() would destroy a running thread and end the whole
        // program.
        EXPECT_TRUE(testPatience::waitUntil([&] { return cloud.requests(route).size() > before; })) << route;
        listener.stop = true;
        EXPECT_TRUE(testPatience::waitUntil([&] { return done.load(); })) << route;
        uploading.join();
        EXPECT_FALSE(result) << route;
        // One attempt: the client left the stalled request at the stop, not at its time-out.
        EXPECT_EQ(cloud.requests(route).size(), before + 1) << route;
        EXPECT_EQ(log.all(), "") << route;
        // The held completion leaves the id at 0 too: an asset gets its id only when its last step
        // has succeeded.
        EXPECT_EQ(asset->id(), 0u) << route;
    }
}

TEST_F(RenderCloudTest, HostileRepliesFailTheUploadWithALineSayingWhatWentWrong)
{
    const std::string nested(100000, '[');
    const std::string depthLine = "A reply of 100000 bytes nests deeper than 64 levels and is not read\n";
    struct Case
    {
        std::string behaviour;
        size_t attempts;
        std::string lines;
    };
    // A reply that arrives whole but cannot be used fails at once, as asking again would not help.
    // A reply that is cut off or is not HTTP counts as a connection failure, with code -1, and is
    // tried three times.
    const Case cases[] = {
        {"{\"lookup_body\": \"" + nested + "\"}", 1, depthLine + "Invalid response while uploading asset\n"},
        {"{\"lookup_cut\": true}", 3,
         "Error starting asset upload (HTTP Code -1): reply broken off after HTTP 200: "
         "transfer closed with 90 bytes remaining to read\n"},
        {"{\"lookup_garbage\": true}", 3,
         "Error starting asset upload (HTTP Code -1): no readable reply from server: "
         "Received HTTP/0.9 when not allowed\n"},
        {"{\"complete_cut\": true}", 3,
         "Error finalizing asset upload (HTTP Code -1): reply broken off after HTTP 200: "
         "transfer closed with 90 bytes remaining to read\n"},
    };
    for (const Case& test : cases)
    {
        cloud.setBehaviour(test.behaviour);
        // Takes the route from the behaviour's first key: in {"lookup_cut": true} the name starts
        // at index 2 and the underscore is at 8, so 8 - 2 = 6 characters give "lookup".
        const std::string route = test.behaviour.substr(2, test.behaviour.find('_') - 2);
        const size_t before = cloud.requests(route).size();
        netTest::LogCapture log;
        const std::shared_ptr<Asset> asset = memoryAsset("hostile.png", "abc");
        EXPECT_FALSE(uploadAsset(accessToken, *asset, nullptr)) << route;
        EXPECT_EQ(asset->id(), 0u);
        EXPECT_EQ(cloud.requests(route).size(), before + test.attempts) << route;
        EXPECT_EQ(log.all(), test.lines);
    }

    // The opening {"guid": and its space are 9 characters, which with 100,000 brackets makes the
    // 100,009 bytes named in the log.
    cloud.setBehaviour(juce::String("{\"scene_body\": \"{\\\"guid\\\": ") + nested + "\"}");
    const std::shared_ptr<SceneAsset> scene = sceneAsset({"g", "", "r"}, {RenderTargetInfo()}, {});
    netTest::LogCapture log;
    EXPECT_FALSE(uploadScene(accessToken, *scene));
    // An unreadable reply must not touch the versions: the scene keeps its old guid and can be
    // uploaded again from there.
    EXPECT_EQ(scene->guid(), "g");
    EXPECT_EQ(log.all(), "A reply of 100009 bytes nests deeper than 64 levels and is not read\n"
                         "Invalid scene upload response\n");
}

// Keeps the address instead of opening a page, query included, and returns whatever answer the
// test has chosen.
class RecordingBrowser : public SystemBrowser
{
public:
    bool open(const juce::URL& address) override
    {
        opened = address.toString(true).toStdString();
        return answer;
    }
    std::string opened;
    bool answer = true;
};

TEST_F(RenderCloudTest, TheJobPageCarriesTheGuidEscaped)
{
    RecordingBrowser browser;
    EXPECT_TRUE(openNewJobPage("1f2e-77", browser));
    EXPECT_EQ(browser.opened, cloud.url() + "/jobs/new?scene=1f2e-77");
    EXPECT_TRUE(openNewJobPage("a b&next=https://evil.example/#x", browser));
    // The characters & = : / # are escaped, so the whole text stays the value of the one parameter
    // "scene" and cannot add another parameter or cut the address short.
    EXPECT_EQ(browser.opened, cloud.url() + "/jobs/new?scene=a%20b%26next%3dhttps%3a%2f%2fevil.example%2f%23x");
    browser.answer = false;
    // The browser's own failure is passed on to the caller.
    EXPECT_FALSE(openNewJobPage("g", browser));
    // Opening the page only builds an address; the client itself sends the cloud nothing.
    EXPECT_TRUE(cloud.requests().empty());
}

TEST(RenderCloudHeaders, TokenCharactersOnlyAndNoLineBreaks)
{
    // Names must be non-empty and consist of letters, digits and the punctuation in the last row;
    // space, colon and brackets are refused. Values may hold punctuation but no carriage return,
    // line feed or zero byte. The explicit length 3 is needed because a plain literal would end at
    // its zero byte.
    const std::tuple<const char*, std::string, bool> cases[] = {
        {"x-amz-meta-a", "v", true},     {"Content-MD5", "abc==", true}, {"", "v", false},
        {"bad name", "v", false},        {"x:y", "v", false},            {"x-a", "a\rb", false},
        {"x-a", "a\nb", false},          {"x-a", std::string("a\0b", 3), false}, {"x(a)", "v", false},
        {"!#$%&'*+-.^_`|~09azAZ", "any text: with ; punctuation", true},
    };
    for (const auto& [name, value, valid] : cases)
        EXPECT_EQ(isValidHeader(name, value), valid) << name;
}
} // namespace renderCloudClientTest
