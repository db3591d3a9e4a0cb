// Whole renders on stand-in devices: a render target node with an OBJ model goes from the node
// system through the render target, its compiler and one render thread per device to blended
// images that the consumers hear of; edits, pauses, picks, synchronous results, info passes,
// failing devices and stopping are followed end to end.

#include "render/RenderEngineTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "geometry/bvh/BuildWorkers.h"
#include "image/RenderPassIdSet.h"
#include "render/RenderDataCompiler.h"
#include "render/RenderTargetData.h"

namespace renderEngineTest
{
using Matrix = Zizuza::Matrix<float>;

Matrix smallBoxAt(float x, float y) { return {{{0.4f, 0, 0, x}, {0, 0.4f, 0, y}, {0, 0, 0.4f, 0}}}; }

void placeBy(Node& scatter, const std::vector<Matrix>& places)
{
    AttributeValue transforms(scatter.attributes().valueById(A_TRANSFORMS));
    transforms.setMatrixArray(ConstRefArray<Matrix>::copyOf(places.data(), places.size()));
    scatter.setAttrValue(A_TRANSFORMS, transforms, 2);
    ChangeManager::update();
}

class RenderEngineRender : public RenderEngineTest
{
protected:
    // The scene of the move tests, rendered: the pair scatter places the left box and one out of
    // view, the single scatter the right box.
    void renderTwoBoxes()
    {
        pair = scene().createNode(NT_GEO_SCATTER, 0, "", false, true, {0, 0});
        single = scene().createNode(NT_GEO_SCATTER, 0, "", false, true, {0, 0});
        Node* both = scene().createNode(NT_GEO_GROUP, 0, "", false, true, {0, 0});
        ASSERT_TRUE(pair && single && both);
        pair->pin(P_GEOMETRY).connectTo(mesh, 0);
        single->pin(P_GEOMETRY).connectTo(mesh, 0);
        AttributeValue pins(both->attributes().valueById(A_PIN_COUNT));
        pins.setInt(2);
        both->setAttrValue(A_PIN_COUNT, pins, 2);
        ASSERT_EQ(both->dynamicPinList().size(), 2u);
        both->dynamicPinList()[0]->connectTo(pair, 0);
        both->dynamicPinList()[1]->connectTo(single, 0);
        placeBy(*pair, {smallBoxAt(-0.8f, 0), outOfView});
        placeBy(*single, {smallBoxAt(0.8f, 0)});
        renderTargetNode->pin(P_MESH).connectTo(both, 2);
        ChangeManager::update();
        boxesTarget = &startRender();
        start = waitForFinalImage(*boxesTarget);
        ASSERT_FALSE(start.empty());
        background = start.pixel(0, 0)[0];
        bothShown = pixelsUnlike(start, background);
        ASSERT_GT(bothShown, size_t(40));
    }

    const Matrix outOfView = smallBoxAt(0, -60), away = smallBoxAt(0, 60);
    Node* pair = nullptr;
    Node* single = nullptr;
    RenderTarget* boxesTarget = nullptr;
    PassImage start;
    unsigned char background = 0;
    size_t bothShown = 0;
};

// One device, for the reference render.
class RenderEngineRenderOneDevice : public RenderEngineTest
{
protected:
    RenderEngineRenderOneDevice() : RenderEngineTest(1) {}
};

// The wireframe image (the info kernel's default), then the Z-depth image after an edit of the
// kernel node: both final images, in this order.
std::vector<PassImage> renderWireframeThenDepth(RenderEngineTest& test, RenderTarget& target,
                                                const std::function<void()>& editToDepth)
{
    std::vector<PassImage> images;
    images.push_back(test.waitForFinalImage(target));
    editToDepth();
    images.push_back(test.waitForFinalImage(target));
    return images;
}

TEST_F(RenderEngineRender, TwoDevicesRenderOnTheirOwnThreadsAndMatchOneDevice)
{
    RenderTarget& target = startRender();
    auto toDepth = [&] {
        kernel->pin(P_INFOCHANNELS_TYPE).writeInt(zDepth, 2);
        ChangeManager::update();
    };
    const std::vector<PassImage> twoDevices = renderWireframeThenDepth(*this, target, toDepth);

    const std::vector<RenderThread*> threads = renderThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0]->getThreadName(), "CUDA thread 0");
    EXPECT_EQ(threads[1]->getThreadName(), "CUDA thread 1");
    for (RenderThread* thread : threads)
    {
        EXPECT_EQ(thread->renderStatus(), 0);
        EXPECT_EQ(thread->appliedChangeLevel(), target.currentChangeLevel());
    }
    EXPECT_GT(consumer.images.load(), 0);
    EXPECT_EQ(consumer.failures.load(), 0);
    for (const PassImage& image : twoDevices)
    {
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(image.width, unsigned(width));
        EXPECT_EQ(image.height, unsigned(height));
        // The box covers part of the film: not every pixel is background.
        const size_t covered = pixelsUnlike(image, image.pixel(0, 0)[0]);
        EXPECT_GT(covered, size_t(40));
        EXPECT_LT(covered, size_t(width * height));
    }
    EXPECT_GT(largestDifference(twoDevices[0], twoDevices[1]), 1) << "the kernel edit shows";

    // The same edits on a new render target with the first device alone: the sample sequence
    // starts over the same way, so only the 8-bit rounding of each device's share differs.
    RenderEngine::stopRendering();
    existingTarget = nullptr;
    RenderEngine::instance()->setActiveDevices({0});
    kernel->pin(P_INFOCHANNELS_TYPE).writeInt(wireframe, 2);
    ChangeManager::update();
    RenderTarget& alone = startRender();
    const std::vector<PassImage> oneDevice = renderWireframeThenDepth(*this, alone, toDepth);
    ASSERT_EQ(renderThreads().size(), 1u);
    EXPECT_LE(largestDifference(twoDevices[0], oneDevice[0]), 1) << "wireframe";
    EXPECT_LE(largestDifference(twoDevices[1], oneDevice[1]), 1) << "Z depth";
}

// Edits as a table: what each does to the change level, to the restart level and to the samples
// of the next image.
TEST_F(RenderEngineRender, EditsRaiseTheChangeLevelAndRestartOnlyWhereTheyMust)
{
    struct Case
    {
        const char* name;
        std::function<void(RenderEngineRender&)> edit;
        std::uint64_t levelsRaised;
        bool restarts;
    };
    const Case cases[] = {
        {"flush without edits", [](RenderEngineRender&) { ChangeManager::update(); }, 0, false},
        {"camera edit",
         [](RenderEngineRender& t) {
             t.camera->pin(P_POSITION).writeFloat3({2.5f, 1.0f, 3.0f}, 2);
             ChangeManager::update();
         },
         1, true},
        {"imager edit",
         [](RenderEngineRender& t) {
             t.imager->pin(P_SATURATION).writeFloat(0.5f, 2);
             ChangeManager::update();
         },
         1, false},
        {"explicit restart", [](RenderEngineRender&) { RenderEngine::instance()->renderTarget()->restart(); }, 1, true},
    };
    RenderTarget& target = startRender();
    PassImage previous = waitForFinalImage(target);
    ASSERT_FALSE(previous.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = target.currentChangeLevel();
        const std::uint64_t restartedBefore = target.renderRestartedChangeLevel();
        const int imagesBefore = consumer.images.load();
        c.edit(*this);
        EXPECT_EQ(target.currentChangeLevel(), before + c.levelsRaised);
        if (c.levelsRaised == 0)
        {
            EXPECT_EQ(target.renderRestartedChangeLevel(), restartedBefore);
            continue;
        }
        ASSERT_TRUE(consumer.waitForImageAfter(imagesBefore));
        if (c.restarts)
        {
            EXPECT_EQ(target.renderRestartedChangeLevel(), target.currentChangeLevel());
        }
        else
        {
            EXPECT_EQ(target.renderRestartedChangeLevel(), restartedBefore);
            // The samples stay: the first image of the new level already has all of them.
            PassImage first;
            ASSERT_TRUE(pumpUntil([&] {
                first = blendedPass(target);
                return first.changeLevel == target.currentChangeLevel();
            }));
            EXPECT_EQ(first.samples, float(maxSamples));
        }
        previous = waitForFinalImage(target);
        ASSERT_FALSE(previous.empty());
        EXPECT_EQ(previous.changeLevel, target.currentChangeLevel());
    }
}

// Two small boxes in view, one placed by a scatter that also places a box out of view. Moves
// are compiled from the last compile into the arrays published the time before: each image
// must show every move so far, none undone by the arrays a later move wrote.
TEST_F(RenderEngineRender, MovedBoxesShowWhereTheyStandAfterEveryMove)
{
    ASSERT_NO_FATAL_FAILURE(renderTwoBoxes());
    RenderTarget& target = *boxesTarget;

    placeBy(*pair, {away, outOfView});
    const PassImage rightOnly = waitForFinalImage(target);
    ASSERT_FALSE(rightOnly.empty());
    EXPECT_GT(pixelsUnlike(rightOnly, background), size_t(20));
    EXPECT_LT(pixelsUnlike(rightOnly, background), bothShown);

    placeBy(*single, {away});
    const PassImage none = waitForFinalImage(target);
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(pixelsUnlike(none, background), size_t(0)) << "a box shows in a place it left";

    placeBy(*pair, {smallBoxAt(-0.8f, 0), outOfView});
    const PassImage leftOnly = waitForFinalImage(target);
    ASSERT_FALSE(leftOnly.empty());
    EXPECT_GT(pixelsUnlike(leftOnly, background), size_t(20));
    EXPECT_GT(largestDifference(leftOnly, rightOnly), 1);
    EXPECT_GT(largestDifference(leftOnly, start), 1) << "the right box shows in a place it left";

    placeBy(*single, {smallBoxAt(0.8f, 0)});
    const PassImage back = waitForFinalImage(target);
    ASSERT_FALSE(back.empty());
    EXPECT_LE(largestDifference(back, start), 1);
}

// Moves that come while the render threads still read the arrays of the moves before: each move
// writes the array a render thread let go of, or a copy while one still reads it. The image
// after the last move shows where the boxes stand, none where a move before left it.
TEST_F(RenderEngineRender, MovesWhileTheRenderReadsEndWhereTheLastMovePutTheBoxes)
{
    ASSERT_NO_FATAL_FAILURE(renderTwoBoxes());
    RenderTarget& target = *boxesTarget;
    for (int move = 0; move < 24; ++move)
    {
        const float step = float(move % 5) * 0.1f;
        placeBy(move % 2 == 0 ? *pair : *single,
                move % 2 == 0 ? std::vector<Matrix>{smallBoxAt(-0.8f + step, step), outOfView}
                              : std::vector<Matrix>{smallBoxAt(0.8f - step, -step)});
        pumpMessages(move % 3 * 5);
    }
    placeBy(*pair, {away, outOfView});
    placeBy(*single, {away});
    const PassImage none = waitForFinalImage(target);
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(pixelsUnlike(none, background), size_t(0)) << "a box shows in a place it left";

    placeBy(*pair, {smallBoxAt(-0.8f, 0), outOfView});
    placeBy(*single, {smallBoxAt(0.8f, 0)});
    const PassImage back = waitForFinalImage(target);
    ASSERT_FALSE(back.empty());
    EXPECT_LE(largestDifference(back, start), 1);
}

TEST_F(RenderEngineRender, APauseKeepsTheImageUntilContinueRendersTheEditsMadeMeanwhile)
{
    RenderTarget& target = startRender();
    const PassImage rendered = waitForFinalImage(target);
    ASSERT_FALSE(rendered.empty());
    const std::uint64_t level = target.currentChangeLevel();
    target.pause();
    EXPECT_TRUE(target.isPaused());
    EXPECT_EQ(target.currentChangeLevel(), level);
    // Nothing changed meanwhile: continuing raises no level.
    target.continueRendering();
    EXPECT_FALSE(target.isPaused());
    EXPECT_EQ(target.currentChangeLevel(), level);

    // A camera edit while paused is taken, but the samples rendered so far are all there is to
    // show until rendering continues.
    target.pause();
    const int imagesBefore = consumer.images.load();
    camera->pin(P_POSITION).writeFloat3({1.0f, 2.0f, 3.0f}, 2);
    ChangeManager::update();
    EXPECT_EQ(target.currentChangeLevel(), level + 1);
    pumpUntil([&] { return consumer.images.load() > imagesBefore; }, 1000);
    EXPECT_LE(largestDifference(blendedPass(target), rendered), 1);
    target.continueRendering();
    EXPECT_FALSE(target.isPaused());
    const PassImage moved = waitForFinalImage(target);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.changeLevel, target.currentChangeLevel());
    EXPECT_GT(largestDifference(moved, rendered), 1) << "the camera edit shows";
}

void countUpdate(std::uint64_t level, void* userData)
{
    auto* calls = static_cast<std::vector<std::uint64_t>*>(userData);
    calls->push_back(level);
}

TEST_F(RenderEngineRender, ThreeQuickUpdatesDuringACompileNotifyOnce)
{
    RenderTarget& target = startRender();
    ASSERT_FALSE(waitForFinalImage(target).empty());
    std::vector<std::uint64_t> calls;
    target.setAsyncUpdateCallback(&countUpdate, &calls);
    // The compiler reports through the message loop, which runs only below: each update finds
    // the previous compile still running and replaces it.
    for (const char* model : {"cube_usemtl.obj", "box.obj", "cube_usemtl.obj"})
    {
        loadModel(model);
        ChangeManager::update();
    }
    ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
    const PassImage image = waitForFinalImage(target);
    EXPECT_FALSE(image.empty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], target.currentChangeLevel());
    target.setAsyncUpdateCallback(nullptr, nullptr);
}

// An update with nothing to compile (a camera edit) is committed on the caller's thread: its
// client hears of its end before the update returns, at the update's level, once.
TEST_F(RenderEngineRender, AnAsynchronousUpdateWithNothingToCompileReportsItsEndAtOnce)
{
    RenderTarget& target = startRender();
    ASSERT_FALSE(waitForFinalImage(target).empty());
    std::vector<std::uint64_t> calls;
    target.setAsyncUpdateCallback(&countUpdate, &calls);
    camera->pin(P_POSITION).writeFloat3({1.0f, 2.0f, 3.0f}, 2);
    ChangeManager::update();
    target.setAsyncUpdateCallback(nullptr, nullptr);
    EXPECT_EQ(calls, std::vector<std::uint64_t> {target.currentChangeLevel()});
    const PassImage image = waitForFinalImage(target);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.changeLevel, target.currentChangeLevel());
}

// A client that leaves asynchronous updates while one is still compiling (the plug-in does when
// its viewer starts afresh on another document) flushes its next edits synchronously: that
// compile takes over and its scene must reach the image, although the dropped one never reports.
TEST_F(RenderEngineRender, ASynchronousUpdateAfterAnUnreportedAsynchronousOneRendersItsScene)
{
    RenderTarget& target = startRender();
    ASSERT_FALSE(waitForFinalImage(target).empty());
    std::vector<std::uint64_t> calls;
    target.setAsyncUpdateCallback(&countUpdate, &calls);
    loadModel("cube_usemtl.obj");
    ChangeManager::update();
    // The compiler's report waits for the message loop, which has not run since.
    target.setAsyncUpdateCallback(nullptr, nullptr);
    loadModel("box.obj");
    ChangeManager::update();
    const PassImage image = waitForFinalImage(target);
    ASSERT_FALSE(image.empty()) << "the synchronous compile never reached the image";
    EXPECT_EQ(image.changeLevel, target.currentChangeLevel());
    EXPECT_TRUE(calls.empty());
}

// A compile that runs out of memory (here in a worker of the spider's hierarchy build) fails the
// render, as the target's first compile and as an asynchronous update's: the consumers hear of it,
// the line names it, and nothing of the scene is committed, so no image ever shows it without its
// mesh. The next scene that compiles renders, and the failure is over.
TEST_F(RenderEngineRender, ACompileThatRunsOutOfMemoryFailsTheRenderAndCommitsNothingOfItsScene)
{
    for (const bool async : {false, true})
    {
        SCOPED_TRACE(async ? "asynchronous update" : "first compile");
        RenderEngine::stopRendering();
        existingTarget = nullptr;
        consumer.failures = 0;
        LineLog::instance().clear();
        std::vector<std::uint64_t> updates;
        loadModel(async ? "box.obj" : "spider.obj");
        BuildWorkers::failTasksForTesting(async ? 0 : 1);
        RenderTarget& target = startRender();
        if (async)
        {
            ASSERT_FALSE(waitForFinalImage(target).empty());
            target.setAsyncUpdateCallback(&countUpdate, &updates);
            BuildWorkers::failTasksForTesting(1);
            loadModel("spider.obj");
            ChangeManager::update();
        }
        ASSERT_TRUE(pumpUntil([&] { return consumer.failures.load() > 0; }));
        BuildWorkers::failTasksForTesting(0);
        const std::uint64_t failedLevel = target.currentChangeLevel();
        EXPECT_TRUE(target.renderFailureStands());
        EXPECT_EQ(LineLog::instance().count("Out of memory while compiling a mesh"), 1);
        EXPECT_LT(target.committedLevel(), failedLevel);

        loadModel("box.obj");
        ChangeManager::update();
        const PassImage image = waitForFinalImage(target);
        ASSERT_FALSE(image.empty());
        EXPECT_GT(image.changeLevel, failedLevel);
        EXPECT_FALSE(target.renderFailureStands());
        EXPECT_EQ(consumer.failures.load(), 1);
        if (async)
        {
            EXPECT_FALSE(updates.empty()) << "the failed update and the next one reported their end";
            target.setAsyncUpdateCallback(nullptr, nullptr);
        }
        target.removeRenderingConsumer(&consumer);
    }
}

TEST_F(RenderEngineRender, APickNamesTheMaterialAndTheMeshUnderThePixel)
{
    RenderTarget& target = startRender();
    ASSERT_FALSE(waitForFinalImage(target).empty());
    Node* material = boxMaterial();
    ASSERT_NE(material, nullptr);

    std::vector<RenderTarget::PickIntersection> hits;
    ASSERT_TRUE(target.pick(width / 2, height / 2, false, false, false, hits));
    ASSERT_FALSE(hits.empty());
    // The nearest surface comes first; a ray through a closed box leaves it again.
    EXPECT_EQ(hits[0].materialNode, material);
    for (const RenderTarget::PickIntersection& hit : hits)
        EXPECT_TRUE(hit.geometryNode == nullptr || hit.geometryNode == mesh);
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_GE(hits[i].distance, hits[i - 1].distance);

    ASSERT_TRUE(target.pick(width / 2, height / 2, false, true, false, hits));
    EXPECT_EQ(hits.size(), 1u) << "both faces the ray crosses have the one material";

    // The corner shows the background.
    ASSERT_TRUE(target.pick(0, 0, false, false, false, hits));
    EXPECT_TRUE(hits.empty());
}

// The share of pixels that are not black in each strip of 32 columns.
std::vector<double> litShareByStrip(const PassImage& image)
{
    std::vector<double> shares((image.width + 31) / 32, 0.0);
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
        {
            const unsigned char* p = image.pixel(x, y);
            shares[x / 32] += p[0] != 0 || p[1] != 0 || p[2] != 0 ? 1.0 : 0.0;
        }
    for (double& share : shares)
        share /= 32.0 * image.height;
    return shares;
}

// Client threads pick all through renders whose sample passes take several launches (low
// priority at 512 x 256), while another sets the device's priority use and sleep time. The one
// render thread serves the picks between its launches, and every launch must still render with
// its own parameters: the image lights the same columns as one rendered in peace, and no batch
// fails.
TEST_F(RenderEngineRenderOneDevice, PicksAndDeviceSettingsFromClientThreadsLeaveTheRenderWhole)
{
    constexpr int samples = 1;
    for (NodeType type : {NT_KERN_PATHTRACING, NT_KERN_PMC})
    {
        SCOPED_TRACE(type == NT_KERN_PMC ? "PMC" : "path tracing");
        RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_LOW);
        renderTargetNode->pin(P_RESOLUTION).writeInt2({512, 256}, 2);
        kernel = renderTargetNode->pin(P_KERNEL).createNode(type, 0, "", false, true, {0, 0});
        ASSERT_NE(kernel, nullptr);
        kernel->pin(P_MAX_SAMPLES).writeInt(samples, 2);
        ChangeManager::update();
        std::vector<PassImage> images;
        std::atomic<int> picks{0};
        for (bool withClients : {false, true})
        {
            RenderEngine& engine = *RenderEngine::instance();
            RenderTarget& target = startRender();
            std::atomic<bool> rendering{withClients};
            std::vector<std::thread> clients;
            for (int client = 0; client < 3 && withClients; ++client)
                clients.emplace_back([&, client] {
                    while (rendering.load())
                    {
                        std::vector<RenderTarget::PickIntersection> hits;
                        if (target.pick(256 + 40 * client, 128, false, client == 0, false, hits))
                            ++picks;
                    }
                });
            if (withClients)
                clients.emplace_back([&] {
                    for (std::uint32_t round = 0; rendering.load(); ++round)
                        for (std::uint32_t index = 0; index < engine.deviceCount(); ++index)
                        {
                            engine.setDeviceUsesPriority(index, round % 2 == 0);
                            engine.device(index)->integrationSleepTime = round % 3 == 0 ? 1 : 0;
                            std::this_thread::yield();
                        }
                });
            PassImage image;
            const bool finished = pumpUntil(
                [&] {
                    image = blendedPass(target);
                    return !image.empty() && image.changeLevel == target.currentChangeLevel() &&
                           image.samples >= float(samples);
                },
                240000);
            rendering = false;
            for (std::thread& client : clients)
                client.join();
            ASSERT_TRUE(finished) << withClients;
            EXPECT_EQ(consumer.failures.load(), 0) << withClients;
            for (RenderThread* thread : renderThreads())
                EXPECT_EQ(thread->renderStatus(), 0) << withClients;
            images.push_back(image);
            RenderEngine::stopRendering();
            existingTarget = nullptr;
        }
        EXPECT_GT(picks.load(), 0);
        EXPECT_EQ(LineLog::instance().count("CUDA error"), 0);
        const std::vector<double> peaceful = litShareByStrip(images[0]);
        const std::vector<double> picked = litShareByStrip(images[1]);
        ASSERT_EQ(peaceful.size(), picked.size());
        for (std::size_t strip = 0; strip < peaceful.size(); ++strip)
            EXPECT_NEAR(picked[strip], peaceful[strip], 0.1) << "columns from " << 32 * strip;
        LineLog::instance().clear();
    }
}

TEST_F(RenderEngineRender, APickWhilePausedAfterAGeometryEditFailsWithItsLine)
{
    RenderTarget& target = startRender();
    ASSERT_FALSE(waitForFinalImage(target).empty());
    target.pause();
    loadModel("cube_usemtl.obj");
    ChangeManager::update();
    LineLog::instance().clear();
    std::vector<RenderTarget::PickIntersection> hits;
    EXPECT_FALSE(target.pick(width / 2, height / 2, false, false, false, hits));
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(LineLog::instance().count(
                  "Could not pick materials, because the geometry has changed and rendering is paused."),
              1);
    target.continueRendering();
    ASSERT_FALSE(waitForFinalImage(target).empty());
    EXPECT_TRUE(target.pick(width / 2, height / 2, false, false, false, hits));
}

TEST_F(RenderEngineRender, AnHdrResultAccumulatesTheAnswersOfBothThreads)
{
    RenderTarget& target = startRender();
    const PassImage blended = waitForFinalImage(target);
    ASSERT_FALSE(blended.empty());
    RenderResult result;
    ASSERT_TRUE(target.loadHdrResult(RENDER_PASS_BEAUTY, HDR_RGBA, result));
    EXPECT_EQ(result.type(), HDR_RGBA);
    EXPECT_EQ(result.width(), unsigned(width));
    EXPECT_EQ(result.height(), unsigned(height));
    // Each thread's share of the samples adds up: the call waited for both answers.
    EXPECT_FLOAT_EQ(result.weight(), float(maxSamples));
    EXPECT_EQ(result.changeLevel, target.currentChangeLevel());
}

// Info passes are rendered in batches that double from one sample up to 32: every image of the
// pass shows a sum of the first batches (one device: two would finish their batches in either
// order).
// Off until a run of the whole binary no longer sees a sample count between the batch sums
// (94 once, with the tonemap pass change restarting the info pass mid-way).
TEST_F(RenderEngineRenderOneDevice, InfoPassesComeInBatchesThatDoubleUpTo32)
{
    constexpr int infoSamples = 100;
    Node* passes = renderTargetNode->pin(P_RENDER_PASSES).connectedItem();
    ASSERT_NE(passes, nullptr);
    passes->pin(P_RENDER_PASS_Z_DEPTH).writeBool(true, 2);
    passes->pin(P_RENDER_PASS_INFO_MAX_SAMPLES).writeInt(infoSamples, 2);
    ChangeManager::update();
    // The pass is viewed before the render starts. Viewed later, it may already be rendering in
    // the background once the beauty pass is done; the new viewed set then cancels the running
    // batch, whose samples are handed out again in the next, larger batches.
    RenderPassIdSet viewed;
    viewed.insert(RENDER_PASS_Z_DEPTH);
    ASSERT_TRUE(RenderEngine::instance()->renderTarget()->setAsyncTonemapPasses(viewed));
    RenderTarget& target = startRender();

    std::set<int> sums;
    for (int batch = 0, sum = 0; sum < infoSamples; ++batch)
    {
        sum = std::min(infoSamples, sum + std::min(1 << std::min(batch, 5), 32));
        sums.insert(sum);
    }
    std::set<int> seen;
    ASSERT_TRUE(pumpUntil([&] {
        const PassImage image = blendedPass(target, RENDER_PASS_Z_DEPTH);
        if (!image.empty())
            seen.insert(int(image.samples));
        return image.samples >= float(infoSamples);
    }));
    ASSERT_FALSE(seen.empty());
    for (int samples : seen)
        EXPECT_EQ(sums.count(samples), 1u) << samples << " samples are no sum of the first batches";
}

TEST_F(RenderEngineRender, ADeviceThatCannotBindCountsAsFailedWhileTheOtherRenders)
{
    // The first context a render thread creates fails: one of the two devices never binds.
    cudaStandIn::failCall("cuCtxCreate", 1, CUDA_ERROR_OUT_OF_MEMORY);
    RenderTarget& target = startRender();
    unsigned failed = 0;
    ASSERT_TRUE(pumpUntil([&] {
        RenderEngine::instance()->activeDeviceCount(&failed);
        return failed == 1;
    }));
    EXPECT_EQ(RenderEngine::instance()->activeDeviceCount(), 2u);
    const PassImage image = waitForFinalImage(target);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.samples, float(maxSamples));
    EXPECT_EQ(RenderEngine::instance()->activeDeviceCount(&failed), 2u);
    EXPECT_EQ(failed, 1u);
}

// A kernel failure leaves its device's context unusable, as on a GPU: the device's thread stays
// failed through later snapshots and is reported once, the other device renders every image, and
// stopping destroys the failed context without a hang.
TEST_F(RenderEngineRender, AKernelFailureEndsItsDeviceForTheRenderWhileTheOtherRendersOn)
{
    cudaStandIn::failLaunch("do_wireframe", 1);
    RenderTarget& target = startRender();
    PassImage image = waitForFinalImage(target);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.samples, float(maxSamples));
    ASSERT_TRUE(pumpUntil([&] { return consumer.failures.load() > 0; }));
    EXPECT_EQ(consumer.failures.load(), 1);
    const std::vector<RenderThread*> threads = renderThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0]->renderStatus() == 0, threads[1]->renderStatus() == 0) << "one device failed";

    // An edit hands the failed thread a new snapshot: its uploads fail in the dead context.
    camera->pin(P_POSITION).writeFloat3({2.5f, 1.5f, 3.0f}, 2);
    ChangeManager::update();
    image = waitForFinalImage(target);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.samples, float(maxSamples));
    EXPECT_EQ(consumer.failures.load(), 1) << "the device's failure is told once";
    EXPECT_GT(LineLog::instance().count("CUDA error 719"), 0);
    RenderEngine::stopRendering();
    existingTarget = nullptr;
    EXPECT_EQ(consumer.detachments.load(), 1);
}

// A client thread that is not the message thread starts and stops renders while the message
// thread runs the targets' poll timers: a timer callback under way as its target goes neither
// arms the timer again nor runs once the target is gone.
TEST_F(RenderEngineRender, TargetsStoppedOffTheMessageThreadLeaveNoPollTimerBehind)
{
    std::atomic<int> rounds{0};
    std::atomic<bool> done{false};
    std::thread client([&] {
        for (int round = 0; round < 6; ++round)
        {
            RenderTarget* target = RenderEngine::instance()->renderTarget();
            target->setRenderTargetNode(renderTargetNode, nullptr, nullptr, nullptr);
            // Stopped once its timer has fired (its interval grew), so that it is armed again.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (target->pollInterval() <= 50 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RenderEngine::stopRendering();
            ++rounds;
        }
        done = true;
    });
    const bool finished = pumpUntil([&] { return done.load(); }, 120000);
    client.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(rounds.load(), 6);
    pumpMessages(300);
}

TEST_F(RenderEngineRender, StopRenderingThenRenderTargetGivesANewTargetWithNewThreads)
{
    RenderTarget& first = startRender();
    ASSERT_FALSE(waitForFinalImage(first).empty());
    EXPECT_EQ(renderThreads().size(), 2u);
    RenderEngine::stopRendering();
    existingTarget = nullptr;
    EXPECT_EQ(consumer.detachments.load(), 1);
    EXPECT_TRUE(renderThreads().empty());
    EXPECT_EQ(RenderEngine::instance()->activeDeviceCount(), 2u) << "the devices stay active";

    RenderTarget& second = startRender();
    const std::vector<RenderThread*> threads = renderThreads();
    ASSERT_EQ(threads.size(), 2u);
    for (RenderThread* thread : threads)
        EXPECT_TRUE(thread->isThreadRunning());
    const PassImage image = waitForFinalImage(second);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.changeLevel, second.currentChangeLevel());
}
// Calls the target's release from a thread of its own until it ends, as the poll timer does on
// the message thread, so that releases meet the compiles, hand-outs and threads that register.
class ReleasingThread
{
public:
    explicit ReleasingThread(RenderTarget& target)
        : thread([this, &target] {
              while (running.load())
              {
                  target.releaseUploadedHierarchy();
                  std::this_thread::yield();
              }
          })
    {
    }
    ~ReleasingThread()
    {
        running = false;
        thread.join();
    }

private:
    std::atomic<bool> running{true};
    std::thread thread;
};

// The host lets an uploaded hierarchy go only while the render has nothing to do, so that the
// packing never takes a core from the samples: once they are all rendered, or while paused.
TEST_F(RenderEngineRender, AnUploadedHierarchyIsLetGoOfOnlyOnceTheRenderHasItsSamplesOrIsPaused)
{
    RenderEngine::instance()->setActiveDevices({0});
    kernel->pin(P_MAX_SAMPLES).writeInt(1000000, 2);
    ChangeManager::update();
    RenderTarget& target = startRender();
    auto packed = [&target] {
        RenderTargetData snapshot;
        target.renderDataCompiler().fillRenderData(snapshot);
        return snapshot.geometry.packedHierarchy != nullptr;
    };
    // Each image is a poll's blend of samples rendered from the uploaded hierarchy.
    const int imagesBefore = consumer.images.load();
    ASSERT_TRUE(pumpUntil([&] { return consumer.images.load() >= imagesBefore + 4; }, 120000));
    EXPECT_FALSE(packed()) << "let go of while samples were still to render";
    target.pause();
    EXPECT_TRUE(pumpUntil(packed, 60000)) << "kept while paused";
}

// The box alone is a scene of one mesh, whose hierarchy the host lets go once the devices
// uploaded it, at the render target's poll once the render has its samples. What renders after that renders as with the hierarchy held: a device that joins
// lays it out again for its own upload, and the compiles of the box moved, of a second box beside
// it and of the box alone again lay it out in the mesh. Releases run from another thread all the
// while.
TEST_F(RenderEngineRender, AHierarchyLetGoOfAfterItsUploadRendersTheSameForALateDeviceAndLaterCompiles)
{
    RenderEngine::instance()->setActiveDevices({0});
    RenderTarget& target = startRender();
    const PassImage oneDevice = waitForFinalImage(target);
    ASSERT_FALSE(oneDevice.empty());
    const unsigned char background = oneDevice.pixel(0, 0)[0];
    auto published = [&target] {
        RenderTargetData snapshot;
        target.renderDataCompiler().fillRenderData(snapshot);
        return snapshot.geometry;
    };
    // The poll asks the compiler's thread, which lets it go off the message thread; the final
    // image means the render has its samples.
    EXPECT_TRUE(pumpUntil([&] { return published().packedHierarchy != nullptr; }, 60000))
        << "the poll lets the uploaded hierarchy go";
    const GeometryData letGo = published();
    EXPECT_FALSE(letGo.bvhNodes.ref || letGo.primitiveRefs.ref);
    ASSERT_TRUE(letGo.packedHierarchy);
    EXPECT_GT(letGo.packedHierarchy->nodeCount(), 0u);

    const ReleasingThread releasing(target);
    // The joining device's samples count half: without the hierarchy it would add background.
    RenderEngine::instance()->setActiveDevices({0, 1});
    ASSERT_EQ(renderThreads().size(), 2u);
    for (int type : {zDepth, wireframe})
    {
        kernel->pin(P_INFOCHANNELS_TYPE).writeInt(type, 2);
        ChangeManager::update();
    }
    const PassImage twoDevices = waitForFinalImage(target);
    ASSERT_FALSE(twoDevices.empty());
    EXPECT_LE(largestDifference(twoDevices, oneDevice), 1);

    Node* right = scene().createNode(NT_GEO_SCATTER, 0, "", false, true, {0, 0});
    Node* left = scene().createNode(NT_GEO_SCATTER, 0, "", false, true, {0, 0});
    Node* both = scene().createNode(NT_GEO_GROUP, 0, "", false, true, {0, 0});
    ASSERT_TRUE(right && left && both);
    right->pin(P_GEOMETRY).connectTo(mesh, 0);
    left->pin(P_GEOMETRY).connectTo(mesh, 0);
    placeBy(*right, {smallBoxAt(0.8f, 0)});
    placeBy(*left, {smallBoxAt(-0.8f, 0)});
    AttributeValue pins(both->attributes().valueById(A_PIN_COUNT));
    pins.setInt(2);
    both->setAttrValue(A_PIN_COUNT, pins, 2);
    ASSERT_EQ(both->dynamicPinList().size(), 2u);
    both->dynamicPinList()[0]->connectTo(right, 0);
    both->dynamicPinList()[1]->connectTo(left, 0);

    renderTargetNode->pin(P_MESH).connectTo(right, 2);
    ChangeManager::update();
    const PassImage moved = waitForFinalImage(target);
    ASSERT_FALSE(moved.empty());
    const size_t movedShown = pixelsUnlike(moved, background);
    EXPECT_GT(movedShown, size_t(20));
    EXPECT_GT(largestDifference(moved, oneDevice), 1);

    renderTargetNode->pin(P_MESH).connectTo(both, 2);
    ChangeManager::update();
    const PassImage two = waitForFinalImage(target);
    ASSERT_FALSE(two.empty());
    EXPECT_GT(pixelsUnlike(two, background), movedShown + 20) << "the second box shows";
    EXPECT_GT(largestDifference(two, moved), 1);

    target.releaseUploadedHierarchy();
    renderTargetNode->pin(P_MESH).connectTo(mesh, 2);
    ChangeManager::update();
    const PassImage again = waitForFinalImage(target);
    ASSERT_FALSE(again.empty());
    EXPECT_LE(largestDifference(again, twoDevices), 1);
    target.releaseUploadedHierarchy();
    EXPECT_TRUE(published().packedHierarchy) << "the box alone lets go of its hierarchy again";
}
} // namespace renderEngineTest
