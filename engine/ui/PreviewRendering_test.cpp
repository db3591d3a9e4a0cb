// Material and texture previews end to end: the application's job manager, the render engine's
// device threads on stand-in devices, the preview kernels and the tone mapping, blocking and
// asynchronous requests, beside a scene render on the same device.

#include "render/RenderEngineTestSupport.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/ZizuzaApp.h"
#include "base/TestPatience.h"
#include "image/RenderResult.h"
#include "render/BlockingPreview.h"
#include "render/PreviewJob.h"
#include "render/PreviewJobManager.h"
#include "shaders/ShaderSystem.h"

namespace previewRenderingTest
{
using renderEngineTest::LineLog;
using renderEngineTest::PassImage;
using renderEngineTest::pumpUntil;

struct Delivery
{
    std::uint32_t jobId = 0;
    float samples = 0;
    bool hasPixels = false;
    bool hdr = false;
    unsigned width = 0, height = 0;
};

// Called on render threads under the manager's lock: it only records.
class DeliveryRecorder : public PreviewRenderCallback
{
public:
    void previewRendered(std::uint32_t jobId, const RenderResult& image) override
    {
        std::lock_guard<std::mutex> guard(lock);
        deliveries.push_back({jobId, image.samples, image.pixels() != nullptr, image.isHdr(), image.width(),
                              image.height()});
    }
    std::vector<Delivery> all()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deliveries;
    }
    size_t count() { return all().size(); }

private:
    std::mutex lock;
    std::vector<Delivery> deliveries;
};

template <unsigned Devices>
class PreviewRenderingTest : public renderEngineTest::RenderEngineTest
{
protected:
    PreviewRenderingTest() : RenderEngineTest(Devices) {}

    PreviewJobManager& manager() { return *zizuzaApp().previewJobManager(); }

    Node* material(NodeType type = NT_MAT_DIFFUSE)
    {
        Node* node = scene().createNode(type, 0, "", false, true, {0, 0});
        EXPECT_NE(node, nullptr);
        return node;
    }

    // A job for the node as the node preview component files it.
    std::uint32_t addJob(Node* node, std::uint32_t maxSamples, PreviewRenderCallback* callback,
                         std::int32_t type = PREVIEW_SPHERE)
    {
        ShaderSystem shaders;
        const std::uint16_t index = shaders.compilePreview(node, 1);
        return manager().addJob(shaders, index, maxSamples, packPreviewSize(40, 30), type, 1.0f, callback);
    }

    bool anyThreadPreviewing()
    {
        for (RenderThread* thread : renderThreads())
            if (thread->hasPreviewJob())
                return true;
        return false;
    }

    bool waitForDeliveries(DeliveryRecorder& callback, size_t count, int milliseconds = testPatience::milliseconds)
    {
        return pumpUntil([&] { return callback.count() >= count; }, milliseconds);
    }
};

using PreviewOnOneDevice = PreviewRenderingTest<1>;
using PreviewOnTwoDevices = PreviewRenderingTest<2>;

// Blocking requests run on their own thread while the test thread pumps the message loop.
struct BlockingRequest
{
    std::vector<std::uint8_t> pixels;
    bool result = false;
};

BlockingRequest renderBlocking(PreviewJobManager& manager, Node* node, std::int32_t type, std::uint32_t width,
                               std::uint32_t height)
{
    BlockingRequest request;
    request.pixels.assign(std::size_t(width) * height * 4, 0xA5);
    std::atomic<bool> done{false};
    std::thread caller([&] {
        request.result = renderPreviewBlocking(manager, node, 1, packPreviewSize(width, height), type,
                                               request.pixels.data(), 1.0f);
        done = true;
    });
    pumpUntil([&] { return done.load(); }, testPatience::milliseconds);
    caller.join();
    return request;
}

const std::uint8_t* pixelAt(const BlockingRequest& request, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    return request.pixels.data() + (std::size_t(y) * width + x) * 4;
}

// The mean of a channel over the 5 x 5 pixels from (x, y): 32 samples leave colour noise in
// single pixels.
double meanAt(const BlockingRequest& request, std::uint32_t width, std::uint32_t x, std::uint32_t y, int channel)
{
    double sum = 0;
    for (std::uint32_t dy = 0; dy < 5; ++dy)
        for (std::uint32_t dx = 0; dx < 5; ++dx)
            sum += pixelAt(request, width, x + dx, y + dy)[channel];
    return sum / 25;
}

} // namespace previewRenderingTest

using namespace previewRenderingTest;

TEST_F(PreviewOnOneDevice, MaximumSamplesOneRendersOneBatchOf32IntoAn8BitImage)
{
    DeliveryRecorder callback;
    const std::uint32_t id = addJob(material(), 1, &callback);
    ASSERT_TRUE(waitForDeliveries(callback, 1));
    const Delivery delivered = callback.all().front();
    EXPECT_EQ(delivered.jobId, id);
    EXPECT_TRUE(delivered.hasPixels);
    EXPECT_FALSE(delivered.hdr);
    EXPECT_EQ(delivered.samples, 32.0f);
    EXPECT_EQ(delivered.width, 40u);
    EXPECT_EQ(delivered.height, 30u);
    EXPECT_EQ(manager().pendingJobCount(), 0u);
    EXPECT_TRUE(pumpUntil([&] { return !anyThreadPreviewing(); }, testPatience::milliseconds));
}

TEST_F(PreviewOnOneDevice, ABlockingRequestFillsTheBufferWithPackedRows)
{
    const std::uint32_t width = 37, height = 21;
    const BlockingRequest sphere = renderBlocking(manager(), material(), PREVIEW_SPHERE, width, height);
    ASSERT_TRUE(sphere.result);
    // The sphere in the middle stands out from the checkerboard in the corner; alpha is opaque.
    EXPECT_GT(std::abs(meanAt(sphere, width, width / 2 - 2, height / 2 - 2, 1) - meanAt(sphere, width, 0, 0, 1)), 15);
    EXPECT_EQ(pixelAt(sphere, width, width - 1, height - 1)[3], 255) << "the last pixel was written";
    // A colour texture fills the plane, which fills the image: about the same colour everywhere.
    // One batch of samples leaves noise in each 5 x 5 mean: up to about 10 of 255 between the two
    // places over 60 draws, either way round.
    const BlockingRequest plane = renderBlocking(manager(), material(NT_TEX_RGB), PREVIEW_PLANE, width, height);
    ASSERT_TRUE(plane.result);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(meanAt(plane, width, 0, 0, c), meanAt(plane, width, width / 2 - 2, height / 2 - 2, c), 16) << c;
}

TEST_F(PreviewOnOneDevice, RaisingTheMaximumBeforeDeliveryDefersIt)
{
    DeliveryRecorder callback;
    const std::uint32_t id = addJob(material(), 1, &callback);
    // Whenever the raise lands before the delivery (pending, rendering or tone mapped), the
    // image comes with the new maximum.
    const bool raised = manager().setMaxSamples(id, 96);
    ASSERT_TRUE(waitForDeliveries(callback, 1));
    ASSERT_EQ(callback.count(), 1u);
    if (raised)
    {
        EXPECT_EQ(callback.all().front().samples, 96.0f);
    }
}

TEST_F(PreviewOnOneDevice, ACancelledJobIsNeverCalledBackAndTheThreadMovesOn)
{
    DeliveryRecorder cancelled, next;
    const std::uint32_t endless = addJob(material(), 100000000, &cancelled);
    ASSERT_TRUE(pumpUntil([&] { return anyThreadPreviewing(); }));
    manager().cancelJob(endless);
    const std::uint32_t following = addJob(material(), 1, &next);
    ASSERT_TRUE(waitForDeliveries(next, 1));
    EXPECT_EQ(next.all().front().jobId, following);
    EXPECT_EQ(cancelled.count(), 0u);
}

TEST_F(PreviewOnTwoDevices, TwoDevicesRenderTwoJobsAtOnce)
{
    DeliveryRecorder callback;
    const std::uint32_t first = addJob(material(), 100000000, &callback);
    const std::uint32_t second = addJob(material(NT_MAT_GLOSSY), 100000000, &callback);
    const std::vector<RenderThread*> threads = renderThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_TRUE(pumpUntil([&] { return threads[0]->hasPreviewJob() && threads[1]->hasPreviewJob(); }));
    manager().cancelJob(first);
    manager().cancelJob(second);
    EXPECT_TRUE(pumpUntil([&] { return !threads[0]->hasPreviewJob() && !threads[1]->hasPreviewJob(); }));
    EXPECT_EQ(callback.count(), 0u);
}

TEST_F(PreviewOnOneDevice, ASceneRenderGoesOnUnchangedAfterAPreview)
{
    RenderTarget& target = startRender();
    const PassImage before = waitForFinalImage(target);
    ASSERT_FALSE(before.empty());
    const std::uint64_t level = target.currentChangeLevel();

    const BlockingRequest preview = renderBlocking(manager(), material(), PREVIEW_SPHERE, 24, 24);
    ASSERT_TRUE(preview.result);
    const std::vector<RenderThread*> threads = renderThreads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0]->renderStatus(), 0);
    EXPECT_EQ(threads[0]->appliedChangeLevel(), level) << "the preview restarted nothing";

    // Two kernel edits render from the scene data the device held all along: the wireframe
    // comes back as it was.
    kernel->pin(P_INFOCHANNELS_TYPE).writeInt(zDepth, 2);
    ChangeManager::update();
    ASSERT_FALSE(waitForFinalImage(target).empty());
    kernel->pin(P_INFOCHANNELS_TYPE).writeInt(wireframe, 2);
    ChangeManager::update();
    const PassImage after = waitForFinalImage(target);
    EXPECT_LE(renderEngineTest::largestDifference(before, after), 1);
    EXPECT_EQ(consumer.failures.load(), 0);
}

TEST_F(PreviewOnOneDevice, ABlockingRequestWithoutBufferOrRenderThreadFailsAtOnce)
{
    LineLog::instance().clear();
    EXPECT_FALSE(renderPreviewBlocking(manager(), material(), 1, packPreviewSize(8, 8), PREVIEW_SPHERE, nullptr, 1.0f));
    EXPECT_EQ(LineLog::instance().count("No output buffer specified for material preview."), 1);

    RenderEngine::stopRendering();
    RenderEngine::instance()->setActiveDevices({});
    ASSERT_EQ(RenderEngine::instance()->activeDeviceCount(), 0u);
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 0xA5);
    EXPECT_FALSE(
        renderPreviewBlocking(manager(), material(), 1, packPreviewSize(8, 8), PREVIEW_SPHERE, pixels.data(), 1.0f));
    EXPECT_EQ(LineLog::instance().count("No render device available for material preview."), 1);
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(8 * 8 * 4, 0xA5));
    EXPECT_EQ(manager().pendingJobCount(), 0u) << "nothing was filed";
}
