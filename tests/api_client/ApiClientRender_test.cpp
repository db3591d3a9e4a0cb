// A client that renders as the host plug-in does, through the public header alone: it builds a
// render target node with a box model through the node interface, sets it as the render target,
// waits for the new-image callback, borrows the images and gives them back, and watches the pass
// statistics grow. The other tests poll images on one thread while another edits the scene, and
// have several client threads pick and borrow images while one of them holds its images (the
// ThreadSanitizer build runs this file as a client of its own).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ApiClientImageSignal.h"
#include "api/zizuza.h"

namespace apiClientRenderTest
{
using namespace Zizuza;

using apiClientImageSignal::ImageSignal;

// Runs the engine as a client would and checks what reaches it through three channels: the
// new-image callback, the lent images and the pass statistics. The fixture builds the scene; a
// test registers its signal first, then sets the render target, then waits for the first call
// before it borrows anything. Borrowed images are unlocked and then freed, and their pixels are
// not read after that. The tests with threads share atomics and the signal, and join their threads
// before these go out of scope. Beauty pass figures with any left false mean that the pass has no
// statistics yet, so the zeros beside it are not a sample count.
struct PassFigures
{
    bool any = false;
    float calculated = 0;
    float maximum = 0;
};

// Copies the beauty pass's figures out of the array before freeing it. It works on locals alone,
// so the poller thread calls it while another thread edits the scene.
PassFigures beautyFigures()
{
    Vec2<uint32_t> size{0, 0};
    uint64_t level = 0;
    ApiArray<RenderPassStats> statistics;
    ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
    PassFigures figures;
    for (size_t i = 0; i < statistics.size; ++i)
        if (statistics.data[i].renderPassId == RENDER_PASS_BEAUTY)
            figures = {true, statistics.data[i].calculatedSamples, statistics.data[i].maxSamples};
    ApiRenderEngine::freeRenderPassStatistics(statistics);
    return figures;
}

class ApiClientRenderTest : public ::testing::Test
{
protected:
    static constexpr int width = 32;
    static constexpr int height = 24;
    // The first test has to see at least two different sample counts on the way to this goal, so
    // too small a value could let the render finish between two polls.
    static constexpr int maxSamples = 400;

    void SetUp() override
    {
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("api client render test", true, &error)) << error;
        // A fatal assertion in a helper only leaves the helper; this wrapper makes it end SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(buildScene(width, height));
    }

    // The render target of a box seen by its camera, in the current project.
    void buildScene(int imageWidth, int imageHeight)
    {
        ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
        ASSERT_NE(scene, nullptr);
        // Replaces the fixture's node pointers. After a project reset the old ones refer to
        // deleted nodes, so this has to run before they are used again.
        renderTarget = ApiNode::create(NT_RENDERTARGET, *scene, true);
        mesh = ApiNode::create(NT_GEO_MESH, *scene, true);
        ASSERT_NE(renderTarget, nullptr);
        ASSERT_NE(mesh, nullptr);
        mesh->set(A_FILENAME, (std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/box.obj").c_str(), true);
        renderTarget->connectTo(P_MESH, mesh, true, true);
        renderTarget->setPinValue(P_RESOLUTION, Vec2<int>{imageWidth, imageHeight}, true);
        camera = renderTarget->inputNode(P_CAMERA);
        ASSERT_NE(camera, nullptr);
        camera->setPinValue(P_POSITION, Vec3<float>{2.0f, 1.5f, 3.0f}, true);
        camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 0.0f, 0.0f}, true);
        ApiNode* kernel = renderTarget->createInternal(P_KERNEL, NT_KERN_INFO, true, true);
        ASSERT_NE(kernel, nullptr);
        kernel->setPinValue(P_MAX_SAMPLES, maxSamples, true);
        ApiChangeManager::update();
    }

    void TearDown() override
    {
        // The engine holds a bare pointer to signal, so the callback is taken away first, before
        // the render is stopped and while the member still exists.
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        ApiRenderEngine::setRenderTargetNode(nullptr);
        ApiRenderEngine::stopRendering();
        apiMode_Shared_exit();
    }

    ApiNode* renderTarget = nullptr;
    ApiNode* mesh = nullptr;
    ApiNode* camera = nullptr;
    // A member: TearDown removes the callback, after the test's own locals are gone.
    ImageSignal signal;
};

TEST_F(ApiClientRenderTest, ReceivesNewImagesBorrowsThemAndSeesTheSamplesGrow)
{
    // Registered before the target is set, so the first image cannot be missed. The wait compares
    // a counter, so a call that came before the wait began counts too.
    ApiRenderEngine::setOnNewImageAvailableCallback(ImageSignal::onNewImage, &signal);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    EXPECT_EQ(ApiRenderEngine::getRenderTargetNode(), renderTarget);
    ASSERT_TRUE(signal.waitForCall(0));
    EXPECT_TRUE(ApiRenderEngine::isImageReady());

    ApiArray<ApiRenderImage> images;
    ASSERT_TRUE(ApiRenderEngine::getAndLockAllRenderImages(images));
    EXPECT_FALSE(ApiRenderEngine::isImageReady());
    ASSERT_GE(images.size, 1u);
    // A reference into the array, so it must not be used after freeRenderImages.
    const ApiRenderImage& beauty = images.data[0];
    EXPECT_EQ(beauty.renderPassId, RENDER_PASS_BEAUTY);
    EXPECT_EQ(beauty.size.x, uint32_t(width));
    EXPECT_EQ(beauty.size.y, uint32_t(height));
    ASSERT_NE(beauty.buffer, nullptr);
    // Every byte of the lent rows can be read until the images are given back.
    unsigned long sum = 0;
    const auto* bytes = static_cast<const unsigned char*>(beauty.buffer);
    for (size_t i = 0; i < size_t(beauty.pitch) * beauty.size.y; ++i)
        sum += bytes[i];
    EXPECT_GT(sum, 0u);
    ApiRenderEngine::unlockRenderImages();
    ApiRenderEngine::freeRenderImages(images);

    std::vector<float> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    PassFigures figures;
    do
    {
        figures = beautyFigures();
        // Records a count only when it differs from the last one: polls of 3, 3 and 7 samples
        // leave 3 and 7. The strict comparison further down then fails if the count ever fell.
        if (figures.any && (seen.empty() || figures.calculated != seen.back()))
            seen.push_back(figures.calculated);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!(figures.any && figures.calculated >= figures.maximum) && std::chrono::steady_clock::now() < deadline);
    ASSERT_GE(seen.size(), 2u) << "the sample count grew while the client watched";
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    // The render has to stop exactly at its goal; 400 is exact in a float, so the comparison needs
    // no tolerance.
    EXPECT_EQ(seen.back(), float(maxSamples));
    EXPECT_GT(signal.count(), 1);
}

TEST_F(ApiClientRenderTest, OneThreadPollsImagesWhileAnotherEditsTheScene)
{
    ApiRenderEngine::setOnNewImageAvailableCallback(ImageSignal::onNewImage, &signal);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    ASSERT_TRUE(signal.waitForCall(0));

    std::atomic<bool> editing{true};
    std::atomic<int> borrowed{0};
    // The thread uses the test's locals by reference. Until it is joined the test uses EXPECT and
    // not ASSERT, because an early return would destroy a running thread object and end the
    // process.
    std::thread poller([&] {
        while (editing.load())
        {
            if (ApiRenderEngine::isImageReady())
            {
                ApiArray<ApiRenderImage> images;
                if (ApiRenderEngine::getAndLockAllRenderImages(images))
                {
                    const auto* bytes = static_cast<const unsigned char*>(images.data[0].buffer);
                    // Reads the last byte of the last row, so the whole extent of the lent buffer
                    // has to be valid. The volatile keeps the compiler from dropping a read whose
                    // value is not used.
                    volatile unsigned char last = bytes[size_t(images.data[0].pitch) * images.data[0].size.y - 1];
                    (void)last;
                    ++borrowed;
                    ApiRenderEngine::unlockRenderImages();
                    ApiRenderEngine::freeRenderImages(images);
                }
            }
            // The figures are ignored; the call is here to read the statistics while the other
            // thread edits.
            beautyFigures();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int edit = 0; edit < 20; ++edit)
    {
        camera->setPinValue(P_POSITION, Vec3<float>{2.0f + 0.05f * float(edit), 1.5f, 3.0f}, true);
        ApiChangeManager::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // Counted after the last edit, so the wait below needs a further image and shows that
    // rendering goes on after the edits.
    const int seen = signal.count();
    EXPECT_TRUE(signal.waitForCall(seen));
    editing = false;
    poller.join();
    EXPECT_GT(borrowed.load(), 0);
}

// The host plug-in starts every render so: a new project, the scene built anew, its target set.
TEST_F(ApiClientRenderTest, AProjectResetWhileImagesAreLentEndsTheRenderAndTheNextSceneRenders)
{
    ApiRenderEngine::setOnNewImageAvailableCallback(ImageSignal::onNewImage, &signal);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    ASSERT_TRUE(signal.waitForCall(0));
    ApiArray<ApiRenderImage> images;
    ASSERT_TRUE(ApiRenderEngine::getAndLockAllRenderImages(images));
    const auto* pixels = static_cast<const unsigned char*>(images.data[0].buffer);
    // A copy taken before the reset, padding of the rows included, to compare with the lent buffer
    // afterwards.
    const std::vector<unsigned char> before(pixels, pixels + size_t(images.data[0].pitch) * images.data[0].size.y);

    ASSERT_TRUE(ApiProjectManager::resetProject());
    // The render of the deleted scene has ended with it; the lent pixels outlive both.
    EXPECT_EQ(ApiRenderEngine::getRenderTargetNode(), nullptr);
    // Has to come before the unlock, while the pixels are still lent to this client.
    EXPECT_EQ(std::memcmp(before.data(), pixels, before.size()), 0);
    ApiRenderEngine::unlockRenderImages();
    ApiRenderEngine::freeRenderImages(images);

    // Another size tells the new scene's images from anything the old target left behind.
    ASSERT_NO_FATAL_FAILURE(buildScene(width + 8, height - 8));
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    bool lent = false;
    // Waits for a call newer than the last count and then tries to borrow. If nothing can be
    // borrowed, it counts again and waits for the next call; a wait that runs out ends the loop
    // with lent still false.
    for (int seen = signal.count(); !lent && signal.waitForCall(seen); seen = signal.count())
        lent = ApiRenderEngine::getAndLockAllRenderImages(images);
    ASSERT_TRUE(lent) << "no image of the new scene";
    // The new scene is 40 by 16 pixels, the old one was 32 by 24.
    EXPECT_EQ(images.data[0].size.x, uint32_t(width + 8));
    EXPECT_EQ(images.data[0].size.y, uint32_t(height - 8));
    ApiRenderEngine::unlockRenderImages();
    ApiRenderEngine::freeRenderImages(images);
    EXPECT_FALSE(ApiRenderEngine::isRenderFailure());
}

TEST_F(ApiClientRenderTest, ClientThreadsPickAndBorrowWhileOneHoldsItsImagesThroughNewOnes)
{
    ApiRenderEngine::setOnNewImageAvailableCallback(ImageSignal::onNewImage, &signal);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    ASSERT_TRUE(signal.waitForCall(0));

    // Ends the client threads and the edit loop. The holder sets it even when it could not borrow,
    // because the clients have no time limit of their own.
    std::atomic<bool> released{false};
    std::atomic<bool> holding{false};
    std::atomic<bool> pixelsKept{true};
    std::atomic<int> picks{0};
    std::atomic<int> borrowed{0};
    // The holder keeps its images until the engine has announced two newer ones.
    std::thread holder([&] {
        ApiArray<ApiRenderImage> images;
        if (ApiRenderEngine::getAndLockAllRenderImages(images))
        {
            const auto* pixels = static_cast<const unsigned char*>(images.data[0].buffer);
            const std::vector<unsigned char> before(pixels,
                                                    pixels + size_t(images.data[0].pitch) * images.data[0].size.y);
            // Read before holding is set, and the edits start only after that. With seen at 5, the
            // wait for seen + 1 ends at the seventh call, two images later. Its result is ignored,
            // so the images are given back even when the time runs out.
            const int seen = signal.count();
            holding = true;
            signal.waitForCall(seen + 1);
            if (std::memcmp(before.data(), pixels, before.size()) != 0)
                pixelsKept = false;
            ApiRenderEngine::unlockRenderImages();
            ApiRenderEngine::freeRenderImages(images);
        }
        released = true;
    });
    std::vector<std::thread> clients;
    // The clients pick in row 12 at x = 8, 14 and 20. The loop variable is captured by value,
    // since it changes while the threads run; the shared flags and counters are captured by
    // reference.
    for (int client = 0; client < 3; ++client)
        clients.emplace_back([&, client] {
            while (!released.load())
            {
                ApiRenderEngine::PickIntersection hits[4];
                if (ApiRenderEngine::pick(uint32_t(8 + 6 * client), 12, client == 0, hits, 4) > 0)
                    ++picks;
                ApiArray<ApiRenderImage> images;
                if (ApiRenderEngine::getAndLockAllRenderImages(images))
                {
                    ++borrowed;
                    ApiRenderEngine::unlockRenderImages();
                    ApiRenderEngine::freeRenderImages(images);
                }
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Edits keep new images coming, which the holder needs to finish. After the deadline they
    // stop, and the join below waits until the holder's own wait ends.
    for (int edit = 0; !released.load() && std::chrono::steady_clock::now() < deadline; ++edit)
    {
        if (holding.load())
        {
            // The camera's x cycles through ten places from 2.0 to 2.45, so consecutive edits
            // differ while the view stays near the box.
            camera->setPinValue(P_POSITION, Vec3<float>{2.0f + 0.05f * float(edit % 10), 1.5f, 3.0f}, true);
            ApiChangeManager::update();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Joined first: once the holder has ended, released is set and the clients leave their loops.
    holder.join();
    for (std::thread& client : clients)
        client.join();
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(pixelsKept.load()) << "the held images changed or went under their holder";
    EXPECT_GT(picks.load(), 0);
    EXPECT_GT(borrowed.load(), 0);
    EXPECT_FALSE(ApiRenderEngine::isRenderFailure());
}
} // namespace apiClientRenderTest
