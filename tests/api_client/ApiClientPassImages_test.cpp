// A client that reads the images of a light pass and of info passes, through the public header
// alone: every way to fetch an image reports the sample goal the statistics give, and the info
// passes hold the values the header documents, normalised by the render passes node's "Tonemap"
// pin or raw without it, checked against the position pass and the camera's view axis.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "api/zizuza.h"

namespace apiClientPassImagesTest
{
using namespace Zizuza;

// Builds a small box scene, renders it with a path tracing kernel and compares the pixels and
// sample goals that come back. The fixture switches the passes on and sets the render target. A
// test then calls finishedStatistics before it fetches pixels, and calls it again after a pin
// change, since images fetched earlier could belong to unfinished or outdated samples. The
// statistics serve as the reference for sample goals, while the position pass and the camera serve
// as the reference for depth. Fetched images, lent images and statistics arrays belong to the
// engine's free calls, which PassPixels wraps for the pixel checks.
constexpr int width = 32;
constexpr int height = 24;
// The two goals differ, so an info pass image that reported the light goal, 16 instead of 8, would
// fail the comparison.
constexpr int lightSamples = 16;
constexpr int infoSamples = 8;
// The fixture does not set this on the node. It has to equal the node's own maximum, or the check
// of the mapped depth fails.
constexpr float zDepthMax = 5.0f;
const Vec3<float> cameraPosition{2.2f, 0.9f, 3.0f};
const Vec3<float> cameraTarget{0.0f, 0.3f, 0.0f};

struct Pixel
{
    float r, g, b;
};

// The float pixels of one image of the pass, by synchronous tonemapping.
class PassPixels
{
public:
    // Fetches while constructing, so the object keeps the pixels of that moment. The second test
    // relies on this when it compares mapped images with raw ones taken after a pin change. Check
    // ok before at, which reads the buffer without a test.
    explicit PassPixels(RenderPassId pass) : ok(ApiRenderEngine::synchronousTonemap(pass, HDR_TONEMAP_LINEAR, image)) {}
    ~PassPixels() { ApiRenderEngine::freeRenderImage(image); }
    // A copy would hold the same buffer pointer, and both destructors would free it.
    PassPixels(const PassPixels&) = delete;
    PassPixels& operator=(const PassPixels&) = delete;

    // The caller keeps x and y inside the image. The pitch is the step between rows in bytes and
    // may exceed 32 * 16 = 512, so rows are stepped by it; a pixel is four floats, 16 bytes, of
    // which the first three are returned. Pixel (16, 12) starts at byte 12 * pitch + 256.
    Pixel at(uint32_t x, uint32_t y) const
    {
        const auto* row = static_cast<const unsigned char*>(image.buffer) + size_t(y) * image.pitch;
        const auto* p = reinterpret_cast<const float*>(row + size_t(x) * 16);
        return {p[0], p[1], p[2]};
    }

    // Before ok, which fills it.
    ApiRenderImage image{};
    const bool ok;
};

class ApiClientPassImagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("api client pass images test", true, &error)) << error;
        ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
        ApiNode* mesh = ApiNode::create(NT_GEO_MESH, *scene, true);
        target = ApiNode::create(NT_RENDERTARGET, *scene, true);
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(target, nullptr);
        mesh->set(A_FILENAME, (std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/box.obj").c_str(), true);
        target->connectTo(P_MESH, mesh, true, true);
        target->setPinValue(P_RESOLUTION, Vec2<int>{width, height}, true);
        ApiNode* camera = target->inputNode(P_CAMERA);
        camera->setPinValue(P_POSITION, cameraPosition, true);
        camera->setPinValue(P_TARGET, cameraTarget, true);
        ApiNode* kernel = target->createInternal(P_KERNEL, NT_KERN_PATHTRACING, true, true);
        kernel->setPinValue(P_MAX_SAMPLES, lightSamples, true);
        passes = target->inputNode(P_RENDER_PASSES);
        ASSERT_NE(passes, nullptr);
        // These four passes and the beauty pass, which needs no pin, make the five that
        // finishedStatistics waits for. Switching on another one here means changing that count
        // too.
        for (PinId pin : {P_RENDER_PASS_DIFFUSE_DIRECT, P_RENDER_PASS_GEOMETRIC_NORMAL, P_RENDER_PASS_Z_DEPTH,
                          P_RENDER_PASS_POSITION})
            passes->setPinValue(pin, true, true);
        passes->setPinValue(P_RENDER_PASS_INFO_MAX_SAMPLES, infoSamples, true);
        ApiChangeManager::update();
        ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(target));
    }

    // GoogleTest runs this even when an assertion in SetUp failed. The engine lets go of the
    // target and stops before the API is shut down.
    void TearDown() override
    {
        ApiRenderEngine::setRenderTargetNode(nullptr);
        ApiRenderEngine::stopRendering();
        apiMode_Shared_exit();
    }

    // The statistics of the current scene once every pass has its samples; empty after the wait.
    static std::map<int32_t, RenderPassStats> finishedStatistics()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (std::chrono::steady_clock::now() < deadline && !ApiRenderEngine::isRenderFailure())
        {
            Vec2<uint32_t> size{0, 0};
            uint64_t level = 0;
            ApiArray<RenderPassStats> statistics;
            ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
            std::map<int32_t, RenderPassStats> byPass;
            // The change level ties the statistics to the current scene. Without it, a wait right
            // after a pin change could accept the finished statistics of the render before the
            // change.
            bool finished = statistics.size == 5 && level == ApiRenderEngine::getCurrentChangeLevel();
            for (size_t i = 0; i < statistics.size; ++i)
            {
                finished = finished && statistics.data[i].finished();
                // Copied into the map because the array is freed a few lines below, whether or not
                // the wait is over.
                byPass[statistics.data[i].renderPassId] = statistics.data[i];
            }
            ApiRenderEngine::freeRenderPassStatistics(statistics);
            if (finished)
                return byPass;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Reached on a render failure or after 300 seconds. The empty map makes the caller's check
        // for five passes fail instead of leaving the test hanging.
        return {};
    }

    ApiNode* target = nullptr;
    ApiNode* passes = nullptr;
};

// Compares three ways of fetching against the same statistics: one pass at a time, all passes in
// one call, and the lent images.
TEST_F(ApiClientPassImagesTest, EveryImageReportsTheSampleGoalOfItsPass)
{
    const std::map<int32_t, RenderPassStats> statistics = finishedStatistics();
    // Has to stop the test here, because the lookups with at throw when a pass is missing from the
    // map.
    ASSERT_EQ(statistics.size(), 5u);
    EXPECT_EQ(statistics.at(RENDER_PASS_BEAUTY).maxSamples, float(lightSamples));
    EXPECT_EQ(statistics.at(RENDER_PASS_DIFFUSE_DIRECT).maxSamples, float(lightSamples));
    EXPECT_EQ(statistics.at(RENDER_PASS_Z_DEPTH).maxSamples, float(infoSamples));

    for (TonemapType type : {LDR_TONEMAP, HDR_TONEMAP, HDR_TONEMAP_LINEAR})
    {
        SCOPED_TRACE(testing::Message() << "tonemap type " << int(type));
        for (const auto& entry : statistics)
        {
            ApiRenderImage image{};
            ASSERT_TRUE(ApiRenderEngine::synchronousTonemap(RenderPassId(entry.first), type, image));
            EXPECT_EQ(image.maxSamples, entry.second.maxSamples) << ApiInfo::renderPassName(RenderPassId(entry.first));
            // A lower bound, unlike the goal above: the passes had finished before the fetch, so
            // the image may not show fewer samples than its goal.
            EXPECT_GE(image.calculatedSamples, entry.second.maxSamples);
            ApiRenderEngine::freeRenderImage(image);
        }
        ApiArray<ApiRenderImage> images;
        ASSERT_TRUE(ApiRenderEngine::synchronousTonemapAllRenderPasses(type, images));
        EXPECT_EQ(images.size, statistics.size());
        for (size_t i = 0; i < images.size; ++i)
            EXPECT_EQ(images.data[i].maxSamples, statistics.at(images.data[i].renderPassId).maxSamples)
                << ApiInfo::renderPassName(images.data[i].renderPassId);
        ApiRenderEngine::freeRenderImages(images);
    }

    // The lent images say the same.
    ApiArray<RenderPassId> all;
    const RenderPassId lentPasses[] = {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT, RENDER_PASS_Z_DEPTH};
    // The array only points at the local list, so it is not handed to a free call, and the list
    // has to stay alive while the call reads it.
    all.data = lentPasses;
    all.size = 3;
    ASSERT_TRUE(ApiRenderEngine::setAsyncTonemapRenderPasses(all));
    ApiArray<ApiRenderImage> lent;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool gotAll = false;
    while (!gotAll && std::chrono::steady_clock::now() < deadline)
    {
        if (ApiRenderEngine::getAndLockAllRenderImages(lent))
        {
            // A set of another size, such as one from before the new selection, is given back
            // unchecked and the polling goes on.
            gotAll = lent.size == 3;
            for (size_t i = 0; gotAll && i < lent.size; ++i)
                EXPECT_EQ(lent.data[i].maxSamples, statistics.at(lent.data[i].renderPassId).maxSamples);
            ApiRenderEngine::unlockRenderImages();
            ApiRenderEngine::freeRenderImages(lent);
        }
        if (!gotAll)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gotAll) << "the lent images never held the three passes";
}

// Fetches three passes with the pin as the node has it by default, turns it off, waits for the new
// render and fetches them again. The mapped images must be taken before the pin changes.
TEST_F(ApiClientPassImagesTest, InfoPassesAreNormalisedByTheTonemapPinAndRawWithoutIt)
{
    const float dx = cameraTarget.x - cameraPosition.x, dy = cameraTarget.y - cameraPosition.y,
                dz = cameraTarget.z - cameraPosition.z;
    // The offset (-2.2, -0.6, -3.0) has length sqrt(14.2), about 3.77, which gives the unit axis
    // (-0.58, -0.16, -0.80).
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const Vec3<float> axis{dx / length, dy / length, dz / length};
    // The middle pixel sees the box, the top left corner the sky.
    const uint32_t cx = width / 2, cy = height / 2;

    ASSERT_EQ(finishedStatistics().size(), 5u);
    const PassPixels position(RENDER_PASS_POSITION), depthMapped(RENDER_PASS_Z_DEPTH),
        normalMapped(RENDER_PASS_GEOMETRIC_NORMAL);
    ASSERT_TRUE(position.ok && depthMapped.ok && normalMapped.ok);

    passes->setPinValue(P_APPLY_TONEMAPPING, false, true);
    ApiChangeManager::update();
    ASSERT_EQ(finishedStatistics().size(), 5u);
    const PassPixels positionRaw(RENDER_PASS_POSITION), depthRaw(RENDER_PASS_Z_DEPTH),
        normalRaw(RENDER_PASS_GEOMETRIC_NORMAL);
    ASSERT_TRUE(positionRaw.ok && depthRaw.ok && normalRaw.ok);

    // Position: metres in world space either way.
    const Pixel p = position.at(cx, cy);
    EXPECT_NEAR(positionRaw.at(cx, cy).r, p.r, 1e-4f);
    EXPECT_NEAR(positionRaw.at(cx, cy).b, p.b, 1e-4f);
    // Z-depth: metres along the view axis, in the red channel; mapped, over P_Z_DEPTH_MAX.
    const float depth = (p.r - cameraPosition.x) * axis.x + (p.g - cameraPosition.y) * axis.y +
                        (p.b - cameraPosition.z) * axis.z;
    // Between 1 and 5 metres the mapped depth lies between 0.2 and 1; a depth of 3.5 would be
    // mapped to 0.7.
    ASSERT_GT(depth, 1.0f);
    ASSERT_LT(depth, zDepthMax);
    EXPECT_NEAR(depthRaw.at(cx, cy).r, depth, 1e-3f);
    EXPECT_NEAR(depthMapped.at(cx, cy).r, depth / zDepthMax, 1e-4f);
    EXPECT_EQ(depthRaw.at(cx, cy).g, 0.0f);
    // Normals: unit vectors facing the camera; mapped, 0.5 + 0.5 n.
    const Pixel n = normalRaw.at(cx, cy);
    EXPECT_NEAR(n.r * n.r + n.g * n.g + n.b * n.b, 1.0f, 1e-3f);
    // A negative dot product with the view axis means that the normal points back towards the
    // camera.
    EXPECT_LT(n.r * axis.x + n.g * axis.y + n.b * axis.z, 0.0f);
    // The mapping takes -1 to 0, 0 to 0.5 and 1 to 1, so the negative components of a normal
    // survive in an image without negative values.
    EXPECT_NEAR(normalMapped.at(cx, cy).r, 0.5f + 0.5f * n.r, 1e-4f);
    EXPECT_NEAR(normalMapped.at(cx, cy).g, 0.5f + 0.5f * n.g, 1e-4f);
    EXPECT_NEAR(normalMapped.at(cx, cy).b, 0.5f + 0.5f * n.b, 1e-4f);
    // The sky: no depth, no position; the mapped normal is 0.5, the raw one 0.
    EXPECT_EQ(depthMapped.at(0, 0).r, 0.0f);
    EXPECT_EQ(depthRaw.at(0, 0).r, 0.0f);
    EXPECT_EQ(positionRaw.at(0, 0).r, 0.0f);
    // Follows from the same formula with n = 0. Both 0.5 and 0 are exact in a float, so no
    // tolerance is needed.
    EXPECT_EQ(normalMapped.at(0, 0).r, 0.5f);
    EXPECT_EQ(normalRaw.at(0, 0).r, 0.0f);
}
} // namespace apiClientPassImagesTest
