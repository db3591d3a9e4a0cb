// The render engine interface on the real render target and engine, rendering the assimp box on
// stand-in devices: notifications, lent and tonemapped images, statistics, picking, devices,
// priority, controls and the checks of client values.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiPinAccess.h"
#include "api/ApiRenderCallbackHandler.h"
#include "api/zizuza.h"
#include "render/RenderEngineTestSupport.h"
#include "base/TestPatience.h"

namespace apiRenderEngineTest
{
using namespace Zizuza;
using renderEngineTest::LineLog;
using renderEngineTest::pumpMessages;
using renderEngineTest::pumpUntil;

struct CallbackCounter
{
    std::atomic<int> calls{0};
    static void count(void* userData) { ++static_cast<CallbackCounter*>(userData)->calls; }
};

class ApiRenderEngineTest : public renderEngineTest::RenderEngineTest
{
protected:
    void TearDown() override
    {
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        ApiRenderEngine::setOnRenderFailureCallback(nullptr, nullptr);
        renderEngineTest::RenderEngineTest::TearDown();
    }

    ApiNode* handleOf(Node* node) { return apiPinAccess::toHandle(node); }

    // Members: the callbacks are removed in TearDown, after the test's own locals are gone.
    CallbackCounter images;
    CallbackCounter failures;

    // Sets the render target node through the interface and waits for an image of all samples.
    void renderToTheEnd()
    {
        ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(handleOf(renderTargetNode)));
        ASSERT_TRUE(pumpUntil([] { return finishedBeauty(); }));
    }

    static bool finishedBeauty()
    {
        Vec2<uint32_t> size{0, 0};
        uint64_t level = 0;
        ApiArray<RenderPassStats> statistics;
        ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
        const bool finished = statistics.size > 0 && statistics.data[0].finished() &&
                              level == ApiRenderEngine::getCurrentChangeLevel();
        ApiRenderEngine::freeRenderPassStatistics(statistics);
        return finished;
    }

    static int linesWith(const std::string& text) { return LineLog::instance().count(text); }
};

TEST_F(ApiRenderEngineTest, ARenderTargetNodeSetThroughTheInterfaceDeliversImagesAndStatistics)
{
    ApiRenderEngine::setOnNewImageAvailableCallback(CallbackCounter::count, &images);
    EXPECT_FALSE(ApiRenderEngine::isImageReady());
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(handleOf(renderTargetNode)));
    EXPECT_EQ(ApiRenderEngine::getRenderTargetNode(), handleOf(renderTargetNode));
    ASSERT_TRUE(pumpUntil([&] { return images.calls.load() > 0 && ApiRenderEngine::isImageReady(); }));

    // Sample counts grow until the pass is finished.
    std::vector<float> seen;
    ASSERT_TRUE(pumpUntil([&] {
        Vec2<uint32_t> size{0, 0};
        uint64_t level = 0;
        ApiArray<RenderPassStats> statistics;
        ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
        if (statistics.size > 0)
        {
            EXPECT_EQ(size.x, uint32_t(width));
            EXPECT_EQ(size.y, uint32_t(height));
            if (seen.empty() || statistics.data[0].calculatedSamples != seen.back())
                seen.push_back(statistics.data[0].calculatedSamples);
        }
        const bool done = statistics.size > 0 && statistics.data[0].finished();
        ApiRenderEngine::freeRenderPassStatistics(statistics);
        EXPECT_EQ(statistics.data, nullptr);
        return done;
    }));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_EQ(seen.back(), float(maxSamples));

    ApiArray<ApiRenderImage> lent;
    ASSERT_TRUE(ApiRenderEngine::getAndLockAllRenderImages(lent));
    EXPECT_FALSE(ApiRenderEngine::isImageReady());
    ASSERT_GE(lent.size, 1u);
    const ApiRenderImage& beauty = lent.data[0];
    EXPECT_EQ(beauty.renderPassId, RENDER_PASS_BEAUTY);
    EXPECT_EQ(beauty.size.x, uint32_t(width));
    EXPECT_EQ(beauty.size.y, uint32_t(height));
    EXPECT_EQ(beauty.pitch % 16, 0u);
    EXPECT_GE(beauty.pitch, uint32_t(width) * 4);
    EXPECT_NE(beauty.buffer, nullptr);
    EXPECT_EQ(beauty.internalResult, nullptr);
    EXPECT_EQ(beauty.blendedSamples, float(maxSamples));
    EXPECT_GE(beauty.calculatedSamples, beauty.blendedSamples);
    EXPECT_EQ(beauty.changeLevel, ApiRenderEngine::getRenderImageChangeLevel());
    EXPECT_EQ(beauty.subSampleMode, 1u);
    ApiRenderEngine::unlockRenderImages();
    ApiRenderEngine::freeRenderImages(lent);
    EXPECT_EQ(lent.data, nullptr);
    EXPECT_EQ(lent.size, 0u);
}

TEST_F(ApiRenderEngineTest, AMeshNodeIsRefusedAndNullClearsTheRenderTarget)
{
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(handleOf(renderTargetNode)));
    LineLog::instance().clear();
    EXPECT_FALSE(ApiRenderEngine::setRenderTargetNode(handleOf(mesh)));
    EXPECT_EQ(linesWith("is not a valid render target node that can be used for rendering."), 1);
    EXPECT_EQ(ApiRenderEngine::getRenderTargetNode(), handleOf(renderTargetNode));
    EXPECT_TRUE(ApiRenderEngine::setRenderTargetNode(nullptr));
    EXPECT_EQ(ApiRenderEngine::getRenderTargetNode(), nullptr);
}

TEST_F(ApiRenderEngineTest, WithoutResultsNothingIsLentAndNothingStaysLocked)
{
    ApiArray<ApiRenderImage> untouched;
    untouched.size = 7;
    EXPECT_FALSE(ApiRenderEngine::getAndLockAllRenderImages(untouched));
    EXPECT_EQ(untouched.size, 7u);
    EXPECT_EQ(untouched.data, nullptr);
    EXPECT_EQ(ApiRenderCallbackHandler::instance().openLendCount(), 0u);
    LineLog::instance().clear();
    ApiRenderEngine::unlockRenderImages();
    EXPECT_EQ(linesWith("unlockRenderImages was called without render images locked"), 1);
}

TEST_F(ApiRenderEngineTest, LentImagesOutliveAForgottenReleaseWhileRenderingGoesOn)
{
    renderToTheEnd();
    RenderTarget& target = *RenderEngine::instance()->renderTarget();
    target.setLendTimeout(std::chrono::milliseconds(100));
    ApiArray<ApiRenderImage> lent;
    ASSERT_TRUE(ApiRenderEngine::getAndLockAllRenderImages(lent));
    const ApiRenderImage beauty = lent.data[0];
    std::vector<unsigned char> before(static_cast<const unsigned char*>(beauty.buffer),
                                      static_cast<const unsigned char*>(beauty.buffer) + beauty.pitch * beauty.size.y);

    // An edit makes the render target blend new results: it waits for the lend only so long.
    ApiRenderEngine::setOnNewImageAvailableCallback(CallbackCounter::count, &images);
    LineLog::instance().clear();
    camera->pin(P_POSITION).writeFloat3({2.5f, 1.5f, 3.0f}, 2);
    ChangeManager::update();
    // A blend that was already past its wait may publish first; a later one waits and gives up.
    EXPECT_TRUE(pumpUntil([] { return linesWith("lent render results were not returned within 100 ms") >= 1; }));
    EXPECT_TRUE(pumpUntil([&] { return images.calls.load() > 0; }));
    ASSERT_TRUE(pumpUntil([] { return finishedBeauty(); }));

    // The lent pixels are still the ones lent.
    EXPECT_EQ(std::memcmp(before.data(), beauty.buffer, before.size()), 0);
    LineLog::instance().clear();
    ApiRenderEngine::unlockRenderImages();
    EXPECT_EQ(linesWith("unlockRenderImages was called without"), 0);
    ApiRenderEngine::unlockRenderImages();
    EXPECT_EQ(linesWith("unlockRenderImages was called without"), 1);
    ApiRenderEngine::freeRenderImages(lent);
}

TEST_F(ApiRenderEngineTest, AReleasedLendLetsTheNextBlendReplaceTheResultsWithoutWaiting)
{
    renderToTheEnd();
    RenderTarget& target = *RenderEngine::instance()->renderTarget();
    target.setLendTimeout(std::chrono::milliseconds(60000));
    ApiArray<ApiRenderImage> lent;
    ASSERT_TRUE(ApiRenderEngine::getAndLockAllRenderImages(lent));
    ApiRenderEngine::unlockRenderImages();
    ApiRenderEngine::freeRenderImages(lent);
    const uint64_t level = ApiRenderEngine::getRenderImageChangeLevel();
    camera->pin(P_POSITION).writeFloat3({2.5f, 1.5f, 3.0f}, 2);
    ChangeManager::update();
    EXPECT_TRUE(pumpUntil([&] { return ApiRenderEngine::getRenderImageChangeLevel() > level; }));
}

TEST_F(ApiRenderEngineTest, AnotherThreadsUnlocksNeverEndALendItsHolderStillReads)
{
    renderToTheEnd();
    RenderEngine::instance()->renderTarget()->setLendTimeout(std::chrono::milliseconds(100));
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    std::atomic<int> otherLends{0};
    std::atomic<bool> pixelsKept{true};
    std::atomic<uint64_t> heldLevel{0};

    // The holder reads its pixels until a newer image has been blended meanwhile, then unlocks.
    std::thread holder([&] {
        ApiArray<ApiRenderImage> lent;
        if (!ApiRenderEngine::getAndLockAllRenderImages(lent))
        {
            released = true;
            return;
        }
        const ApiRenderImage beauty = lent.data[0];
        const auto* pixels = static_cast<const unsigned char*>(beauty.buffer);
        const std::vector<unsigned char> before(pixels, pixels + size_t(beauty.pitch) * beauty.size.y);
        heldLevel = beauty.changeLevel;
        holding = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ApiRenderEngine::getRenderImageChangeLevel() <= beauty.changeLevel &&
               std::chrono::steady_clock::now() < deadline)
            if (std::memcmp(before.data(), pixels, before.size()) != 0)
                pixelsKept = false;
        // The replaced results' last references are the other thread's lends: it gives them back
        // a few times while the pixels are still read.
        const int lendsThen = otherLends.load();
        while (otherLends.load() < lendsThen + 3 && std::chrono::steady_clock::now() < deadline)
            if (std::memcmp(before.data(), pixels, before.size()) != 0)
                pixelsKept = false;
        ApiRenderEngine::unlockRenderImages();
        ApiRenderEngine::freeRenderImages(lent);
        released = true;
    });
    // Another client thread borrows and gives back all the while.
    std::thread borrower([&] {
        while (!released.load())
        {
            ApiArray<ApiRenderImage> images;
            if (ApiRenderEngine::getAndLockAllRenderImages(images))
            {
                ++otherLends;
                ApiRenderEngine::unlockRenderImages();
                ApiRenderEngine::freeRenderImages(images);
            }
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return holding.load() || released.load(); }));
    camera->pin(P_POSITION).writeFloat3({2.5f, 1.5f, 3.0f}, 2);
    ChangeManager::update();
    EXPECT_TRUE(pumpUntil([&] { return released.load(); }, 60000));
    holder.join();
    borrower.join();
    EXPECT_GT(ApiRenderEngine::getRenderImageChangeLevel(), heldLevel.load()) << "a new image came while held";
    EXPECT_GT(otherLends.load(), 0);
    EXPECT_TRUE(pixelsKept.load());
    EXPECT_EQ(ApiRenderCallbackHandler::instance().openLendCount(), 0u);
}

// A callback may call back into the interface, remove itself and even stop the render target.
struct ReentrantClient
{
    std::atomic<int> calls{0};
    bool stopRendering = false;

    static void onImage(void* userData)
    {
        auto* client = static_cast<ReentrantClient*>(userData);
        ++client->calls;
        // The results may already be replaced by a newer level's (none yet): both answers are fine.
        ApiArray<ApiRenderImage> images;
        if (ApiRenderEngine::getAndLockAllRenderImages(images))
        {
            ApiRenderEngine::unlockRenderImages();
            ApiRenderEngine::freeRenderImages(images);
        }
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        if (client->stopRendering)
            ApiRenderEngine::stopRendering();
    }
};

TEST_F(ApiRenderEngineTest, ACallbackCallsBackInRemovesItselfAndIsNotCalledAgain)
{
    for (bool stop : {false, true})
    {
        ReentrantClient client;
        client.stopRendering = stop;
        ApiRenderEngine::setOnNewImageAvailableCallback(ReentrantClient::onImage, &client);
        ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(handleOf(renderTargetNode)));
        ASSERT_TRUE(pumpUntil([&] { return client.calls.load() > 0; })) << stop;
        pumpMessages(300);
        EXPECT_EQ(client.calls.load(), 1) << stop;
        if (stop)
        {
            EXPECT_FALSE(ApiRenderEngine::isImageReady()) << "the detached target cleared the flag";
        }
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
    }
}

TEST_F(ApiRenderEngineTest, AFailingDeviceReachesTheFailureCallbackOnce)
{
    ApiRenderEngine::setOnRenderFailureCallback(CallbackCounter::count, &failures);
    // One launch of the wireframe kernel the scene renders with fails: its device reports it.
    cudaStandIn::failLaunch("do_wireframe", 1);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(handleOf(renderTargetNode)));
    ASSERT_TRUE(pumpUntil([&] { return failures.calls.load() > 0; }));
    pumpMessages(300);
    EXPECT_EQ(failures.calls.load(), 1);
    EXPECT_TRUE(ApiRenderEngine::isRenderFailure());
    ApiRenderEngine::resetRenderFailure();
    EXPECT_FALSE(ApiRenderEngine::isRenderFailure());
}

TEST_F(ApiRenderEngineTest, SynchronousTonemapsOwnTheirResultsAndSkipPassesWithoutSamples)
{
    ApiArray<ApiRenderImage> none;
    ASSERT_TRUE(ApiRenderEngine::synchronousTonemapAllRenderPasses(LDR_TONEMAP, none));
    EXPECT_EQ(none.size, 0u) << "no pass has samples yet";
    ApiRenderEngine::freeRenderImages(none);

    renderToTheEnd();
    ApiArray<ApiRenderImage> images;
    ASSERT_TRUE(ApiRenderEngine::synchronousTonemapAllRenderPasses(HDR_TONEMAP_LINEAR, images));
    ASSERT_GE(images.size, 1u);
    EXPECT_EQ(images.data[0].type, HDR_RGBA);
    EXPECT_TRUE(images.data[0].isLinear);
    EXPECT_NE(images.data[0].internalResult, nullptr);
    ApiRenderEngine::freeRenderImages(images);

    ApiRenderImage image;
    std::memset(&image, 0xff, sizeof image);
    LineLog::instance().clear();
    EXPECT_FALSE(ApiRenderEngine::synchronousTonemap(RENDER_PASS_SSS, LDR_TONEMAP, image));
    EXPECT_EQ(linesWith("render pass 9 is not rendered by the render target"), 1);
    ApiRenderEngine::freeRenderImage(image);
    const ApiRenderImage zero{};
    EXPECT_EQ(std::memcmp(&image, &zero, sizeof image), 0);
}

TEST_F(ApiRenderEngineTest, PicksNameTheMeshPinOfTheMaterialAndCheckTheirArguments)
{
    renderToTheEnd();
    Node* material = boxMaterial();
    ASSERT_NE(material, nullptr);
    ApiRenderEngine::PickIntersection hits[4] = {};
    ASSERT_EQ(ApiRenderEngine::pick(width / 2, height / 2, false, hits, 1), 1u);
    EXPECT_EQ(hits[0].node, handleOf(mesh));
    ASSERT_LT(hits[0].pinIndex, mesh->pinCount());
    EXPECT_EQ(mesh->pinAt(hits[0].pinIndex).connectedItem(), material);
    EXPECT_GT(hits[0].depth, 0.0f);
    EXPECT_EQ(hits[1].node, nullptr) << "only the records asked for are filled";

    // The white point is the linear colour around the pixel, scaled to a largest channel of 1.
    Vec3<float> white{0, 0, 0};
    EXPECT_TRUE(ApiRenderEngine::pickWhitePoint(width / 2, height / 2, white));
    ApiRenderImage linear;
    ASSERT_TRUE(ApiRenderEngine::synchronousTonemap(RENDER_PASS_BEAUTY, HDR_TONEMAP_LINEAR, linear));
    float sum[3] = {0, 0, 0};
    for (uint32_t y = height / 2 - 1; y <= height / 2 + 1; ++y)
        for (uint32_t x = width / 2 - 1; x <= width / 2 + 1; ++x)
        {
            const auto* pixel = reinterpret_cast<const float*>(static_cast<const unsigned char*>(linear.buffer) +
                                                               size_t(y) * linear.pitch) + 4 * x;
            for (int c = 0; c < 3; ++c)
                sum[c] += pixel[c];
        }
    ApiRenderEngine::freeRenderImage(linear);
    const float brightest = std::max({sum[0], sum[1], sum[2]});
    ASSERT_GT(brightest, 0.0f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(white[c], sum[c] / brightest, 0.02f) << c;

    struct Case
    {
        uint32_t x, y;
        ApiRenderEngine::PickIntersection* buffer;
        uint32_t size;
        const char* line;
    };
    const Case cases[] = {
        {1, 1, nullptr, 4, "Invalid pick result buffer passed"},
        {1, 1, hits, 0, "Invalid pick result buffer passed"},
        {width, 1, hits, 4, "The pick position (64, 1) lies outside the render image of 64 x 48 pixels."},
        {1, height, hits, 4, "The pick position (1, 48) lies outside the render image"},
    };
    for (const Case& c : cases)
    {
        LineLog::instance().clear();
        EXPECT_EQ(ApiRenderEngine::pick(c.x, c.y, true, c.buffer, c.size), 0u) << c.line;
        EXPECT_EQ(linesWith(c.line), 1) << c.line;
    }
    LineLog::instance().clear();
    EXPECT_FALSE(ApiRenderEngine::pickWhitePoint(width, 0, white));
    EXPECT_EQ(linesWith("The white point position (64, 0) lies outside"), 1);
    LineLog::instance().clear();
    ApiRenderEngine::setRenderRegion(true, {0, 0}, {width, 10});
    EXPECT_EQ(linesWith("The region corner (64, 10) lies outside"), 1);
    bool active = true;
    Vec2<uint32_t> low{9, 9}, high{9, 9};
    ApiRenderEngine::getRenderRegion(active, low, high);
    EXPECT_FALSE(active);
}

TEST_F(ApiRenderEngineTest, PauseContinueRestartAndStopActOnTheRenderTarget)
{
    renderToTheEnd();
    ApiRenderEngine::pauseRendering();
    EXPECT_TRUE(ApiRenderEngine::isRenderingPaused());
    ApiRenderEngine::continueRendering();
    EXPECT_FALSE(ApiRenderEngine::isRenderingPaused());
    const uint64_t restarted = ApiRenderEngine::getRenderRestartedChangeLevel();
    ApiRenderEngine::pauseRendering();
    ApiRenderEngine::restartRendering();
    EXPECT_FALSE(ApiRenderEngine::isRenderingPaused());
    EXPECT_TRUE(pumpUntil([&] { return ApiRenderEngine::getRenderRestartedChangeLevel() > restarted; }));

    ApiRenderEngine::pauseRendering();
    ApiRenderEngine::stopRendering();
    existingTarget = nullptr;
    EXPECT_FALSE(ApiRenderEngine::isRenderingPaused()) << "a new render target";
    EXPECT_EQ(ApiRenderEngine::getRenderTargetNode(), nullptr);
    renderToTheEnd();
}

TEST_F(ApiRenderEngineTest, AsyncTonemapPassesKeepTheirFirstOrderAndRefuseAnEmptySet)
{
    const RenderPassId ids[] = {RenderPassId(3), RenderPassId(1), RenderPassId(3)};
    EXPECT_TRUE(ApiRenderEngine::setAsyncTonemapRenderPasses(ApiArray<RenderPassId>{ids, 3}));
    ApiArray<RenderPassId> stored;
    ApiRenderEngine::asyncTonemapRenderPasses(stored);
    ASSERT_EQ(stored.size, 2u);
    EXPECT_EQ(stored.data[0], RenderPassId(3));
    EXPECT_EQ(stored.data[1], RenderPassId(1));
    ApiRenderEngine::freeTonemapPasses(stored);
    EXPECT_EQ(stored.data, nullptr);
    EXPECT_FALSE(ApiRenderEngine::setAsyncTonemapRenderPasses(ApiArray<RenderPassId>{}));
    EXPECT_FALSE(ApiRenderEngine::setAsyncTonemapRenderPasses(ApiArray<RenderPassId>{nullptr, 2}));

    ApiRenderEngine::setAsyncTonemapType(HDR_TONEMAP);
    EXPECT_EQ(ApiRenderEngine::asyncTonemapType(), HDR_TONEMAP);
    ApiRenderEngine::setAsyncTonemapType(TonemapType(7));
    EXPECT_EQ(ApiRenderEngine::asyncTonemapType(), HDR_TONEMAP);
}

TEST_F(ApiRenderEngineTest, ProjectSettingsAreWrittenAndReadBack)
{
    ApiRenderEngine::setSubSampleMode(SS_4X4);
    EXPECT_EQ(ApiRenderEngine::getSubSampleMode(), SS_4X4);
    ApiRenderEngine::setClayMode(GREY);
    EXPECT_EQ(ApiRenderEngine::clayMode(), GREY);
    ApiRenderEngine::setShutterTimeAlignment(SYMMETRIC);
    EXPECT_EQ(ApiRenderEngine::shutterTimeAlignment(), SYMMETRIC);
    ApiRenderEngine::setShutterTime(0.25f);
    EXPECT_EQ(ApiRenderEngine::shutterTime(), 0.25f);
}

TEST_F(ApiRenderEngineTest, DevicesAreCheckedByIndex)
{
    ASSERT_EQ(ApiRenderEngine::getDeviceCount(), 2u);
    EXPECT_STREQ(ApiRenderEngine::getDeviceName(1), "Stand-in 1");
    EXPECT_EQ(ApiRenderEngine::getDeviceComputeModel(0), 52u);
    EXPECT_TRUE(ApiRenderEngine::isSupportedDevice(0));
    EXPECT_TRUE(ApiRenderEngine::getRenderDeviceActivity(1));
    ApiRenderEngine::setDeviceUsingPriority(1, false);
    EXPECT_FALSE(ApiRenderEngine::deviceUsesPriority(1));
    ApiRenderEngine::setIntegrationSleepTime(1, 7);
    EXPECT_EQ(ApiRenderEngine::integrationSleepTime(1), 7u);

    LineLog::instance().clear();
    EXPECT_EQ(ApiRenderEngine::getDeviceName(2), nullptr);
    EXPECT_EQ(ApiRenderEngine::getDeviceComputeModel(2), 0u);
    EXPECT_FALSE(ApiRenderEngine::isSupportedDevice(2));
    EXPECT_FALSE(ApiRenderEngine::getRenderDeviceActivity(2));
    EXPECT_EQ(ApiRenderEngine::integrationSleepTime(2), 0u);
    ApiRenderEngine::setIntegrationSleepTime(2, 7);
    ApiRenderEngine::setRenderDeviceActivity(2, true);
    EXPECT_EQ(linesWith("invalid device index 2"), 7);

    ApiRenderEngine::saveRenderDeviceConfig();
    ApiItem* preferences = ApiProjectManager::applicationPreferences();
    ASSERT_EQ(preferences->getIntArray(A_ACTIVE_RENDER_DEVICES_LIST).size, 2u);
    const ApiArray<int> priority = preferences->getIntArray(A_RENDER_PRIORITY_LIST);
    ASSERT_EQ(priority.size, 1u);
    EXPECT_EQ(priority.data[0], 0);
}

TEST_F(ApiRenderEngineTest, TheRenderPriorityIsKeptInTheProjectAndReadBackByANewEngine)
{
    EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_HIGH);
    ApiRenderEngine::setRenderPriority(ApiRenderEngine::PRIORITY_LOW);
    EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_LOW);
    LineLog::instance().clear();
    ApiRenderEngine::setRenderPriority(ApiRenderEngine::PRIORITY_COUNT);
    EXPECT_EQ(linesWith("Invalid render priority specified!"), 1);
    EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_LOW);
    EXPECT_EQ(ApiProjectManager::projectSettings()->findFirstNode(NT_PROJECT_SETTINGS)->getInt(A_RENDER_PRIORITY), 0);

    RenderEngine::stopRendering();
    RenderEngine::destroyInstance();
    existingTarget = nullptr;
    EXPECT_EQ(ApiRenderEngine::renderPriority(), ApiRenderEngine::PRIORITY_LOW);
}

TEST_F(ApiRenderEngineTest, EnumeratorNamesAndTheirFallback)
{
    struct Case
    {
        int value;
        const char* priority;
        const char* imageType;
    };
    const Case cases[] = {{0, "PRIORITY_LOW", "IMAGETYPE_PNG8"},
                          {2, "PRIORITY_HIGH", "IMAGETYPE_EXR"},
                          {3, "PRIORITY_COUNT", "IMAGETYPE_EXRTONEMAPPED"},
                          {4, "???", "???"},
                          {-1, "???", "???"}};
    for (const Case& c : cases)
    {
        LineLog::instance().clear();
        EXPECT_STREQ(ApiRenderEngine::toString(ApiRenderEngine::RenderPriority(c.value)), c.priority);
        EXPECT_STREQ(ApiRenderEngine::toString(ApiRenderEngine::ImageTypeSaving(c.value)), c.imageType);
        const int expectedLines = std::strcmp(c.priority, "???") == 0 ? 1 : 0;
        EXPECT_EQ(linesWith("Invalid render priority: " + std::to_string(c.value)), expectedLines);
        EXPECT_EQ(linesWith("Invalid image type: " + std::to_string(c.value)), expectedLines);
    }
}

TEST_F(ApiRenderEngineTest, MaterialPreviewChecksItsArgumentsInOrder)
{
    uint8_t pixels[4 * 4 * 4] = {};
    ApiNode* material = handleOf(boxMaterial());
    ASSERT_NE(material, nullptr);
    struct Case
    {
        ApiNode* node;
        uint32_t x, y, samples;
        float objectSize;
        PreviewType type;
        const char* line;
    };
    const Case cases[] = {
        {nullptr, 4, 4, 16, 1.0f, SPHERE, "No node specified for material preview."},
        {material, 0, 64, 16, 1.0f, SPHERE, "Invalid preview render size specified."},
        {material, 4, 4, 0, 1.0f, SPHERE, "Invalid maximum samples specified for material preview."},
        {material, 4, 4, 16, 0.0f, PreviewType(9), "Invalid object size specified for material preview."},
        {material, 4, 4, 16, 1.0f, PreviewType(9), "Invalid type specified for material preview."},
    };
    for (const Case& c : cases)
    {
        LineLog::instance().clear();
        EXPECT_FALSE(ApiRenderEngine::previewMaterial(c.node, c.x, c.y, c.samples, c.objectSize, c.type, pixels));
        EXPECT_EQ(linesWith(c.line), 1) << c.line;
        EXPECT_EQ(LineLog::instance().all().size(), 1u) << c.line;
    }
}

TEST_F(ApiRenderEngineTest, AMaterialPreviewIsRenderedByTheRenderThreadsIntoTheBuffer)
{
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ApiNode* material = handleOf(boxMaterial());
    ASSERT_NE(material, nullptr);
    ASSERT_TRUE(ApiRenderEngine::previewMaterial(material, 8, 8, 1, 1.0f, SPHERE, pixels.data()));
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 0; }));
}

TEST_F(ApiRenderEngineTest, OutOfCoreSettingsLiveInTheLocalPreferences)
{
    const uint64_t headroom = ApiRenderEngine::getOutOfCoreGpuHeadroom();
    ApiRenderEngine::enableOutOfCore(uint64_t(1) << 30, 0);
    EXPECT_TRUE(ApiRenderEngine::outOfCoreEnabled());
    EXPECT_EQ(ApiRenderEngine::getOutOfCoreGpuHeadroom(), headroom);
    ApiRenderEngine::enableOutOfCore(uint64_t(1) << 30, uint64_t(1) << 20);
    EXPECT_EQ(ApiRenderEngine::getOutOfCoreGpuHeadroom(), uint64_t(1) << 20);
    uint64_t used = 1, limit = 0, process = 0, system = 0, total = 0;
    ApiRenderEngine::getOutOfCoreMemoryUsage(used, limit, process, system, total);
    EXPECT_EQ(limit, uint64_t(1) << 30);
    EXPECT_GT(process, 0u);
    EXPECT_GE(total, system);
    ApiRenderEngine::disableOutOfCore();
    EXPECT_FALSE(ApiRenderEngine::outOfCoreEnabled());
}

// 0 of 0 is the record before anything rendered: not finished, or a client stops at once.
TEST(ApiRenderPassStats, ProgressIsLimitedAndZeroWithoutAMaximum)
{
    struct Case
    {
        float calculated, maximum, progress;
        bool finished;
    };
    const Case cases[] = {{5, 0, 0, false}, {0, 0, 0, false}, {20, 10, 1, true}, {5, 10, 0.5f, false}, {10, 10, 1, true}};
    for (const Case& c : cases)
    {
        RenderPassStats stats;
        stats.calculatedSamples = c.calculated;
        stats.maxSamples = c.maximum;
        EXPECT_EQ(stats.calculatedProgress(), c.progress) << c.calculated << " of " << c.maximum;
        EXPECT_EQ(stats.finished(), c.finished) << c.calculated << " of " << c.maximum;
    }
}

// A 13th device is refused: the engine activates at most 12.
class ApiRenderEngineThirteenDevices : public renderEngineTest::RenderEngineTest
{
public:
    ApiRenderEngineThirteenDevices() : RenderEngineTest(13) {}
};

TEST_F(ApiRenderEngineThirteenDevices, ActivationStopsAtTwelve)
{
    ASSERT_EQ(ApiRenderEngine::getDeviceCount(), 13u);
    EXPECT_TRUE(ApiRenderEngine::getRenderDeviceActivity(11));
    EXPECT_FALSE(ApiRenderEngine::getRenderDeviceActivity(12));
    LineLog::instance().clear();
    ApiRenderEngine::setRenderDeviceActivity(12, true);
    EXPECT_EQ(LineLog::instance().count("Can't activate device 12, because the maximum limit of 12 GPUs has been reached."), 1);
    EXPECT_FALSE(ApiRenderEngine::getRenderDeviceActivity(12));
    ApiRenderEngine::setRenderDeviceActivity(0, false);
    ApiRenderEngine::setRenderDeviceActivity(12, true);
    EXPECT_TRUE(ApiRenderEngine::getRenderDeviceActivity(12));
}
} // namespace apiRenderEngineTest
