// The path tracing and direct lighting kernels through a stand-in render device, on scenes built
// from nodes as the render data compiler hands them over: a white furnace, the irradiance of a
// rectangular light against its closed form, passes that add up to the beauty pass, direct
// lighting against path tracing, importance sampling of a bright environment spot, and samples
// with non-finite values that never reach the film.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <cmath>
#include <limits>
#include <vector>

#include "base/FileName.h"
#include "base/ResourceData.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/KernelSetTestSupport.h"
#include "cuda/SceneDeviceTestSupport.h"
#include "cuda/SceneUploadTestSupport.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "cuda/standin/kernels/PathTraceTestSupport.h"
#include "geometry/scene/PolygonLightingTestSupport.h"
#include "geometry/emission/EmissionCdfBuilder.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraphTest.h"
#include "render/CameraSettingsData.h"
#include "render/EnvironmentSettingsData.h"
#include "render/KernelCamera.h"
#include "render/KernelSettingsData.h"
#include "render/RenderPassInterrupt.h"
#include "image/RenderPassCatalogue.h"
#include "image/RenderPassIdSet.h"
#include "render/SpectralTables.h"

namespace pathTraceKernelsTest
{
using pathTraceTest::CameraView;
using pathTraceTest::lookingDownAt;
using pathTraceTest::PassFilm;
using pathTraceTest::pathTracingSettings;

class PathTraceKernelsTest : public pathTraceTest::PathTraceSceneTest
{
protected:
    // A grey ball on a black floor under an environment image of infinite red: whatever reaches
    // the sky is not finite; the floor ends the paths that meet it first.
    void compileNonFiniteSkyScene()
    {
        std::vector<float> rgba;
        for (int pixel = 0; pixel < 8; ++pixel)
            rgba.insert(rgba.end(), {std::numeric_limits<float>::infinity(), 1.0f, 1.0f, 1.0f});
        Node* floor = rectangle(-10, -10, 10, 10, -1, diffuse(0, 0, 0));
        Node* ball = sphere(1.0f, diffuse(0.5f, 0.5f, 0.5f), 8, 16);
        compile(group({floor, ball}), imageEnvironment(4, 2, rgba));
    }

    // The compiled scene in a white furnace, seen from 6 along z, path traced on the device.
    PassFilm furnaceFilm(const CameraView& view, int batches)
    {
        PassFilm film;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(pathTracingSettings(), view, batches);
            film = read(RENDER_PASS_BEAUTY, view);
        });
        return film;
    }

    static CameraView furnaceView(float fov, uint32_t size)
    {
        CameraView view;
        view.position = {0, 0, 6};
        view.target = {0, 0, 0};
        view.fov = fov;
        view.width = view.height = size;
        return view;
    }
};

// The environment as the film shows it where nothing is in the way, and how many pixels show it.
double backgroundLuminance(const PassFilm& film, int& pixels)
{
    double sum = 0;
    pixels = 0;
    for (uint32_t y = 0; y < film.height; ++y)
        for (uint32_t x = 0; x < film.width; ++x)
            if (film.coverage(x, y) == 0.0)
            {
                sum += film.luminance(x, y);
                ++pixels;
            }
    return pixels > 0 ? sum / pixels : 0.0;
}

// The kernel set with the real path tracing kernel behind its entry.
class PathTraceLaunchesTest : public kernelSetTest::KernelSetFixture
{
};

} // namespace pathTraceKernelsTest

using namespace pathTraceKernelsTest;

TEST_F(PathTraceKernelsTest, ADiffuseSphereInAWhiteFurnaceVanishesAtAlbedoOneAndHalvesAtAlbedoHalf)
{
    const struct
    {
        float albedo;
    } cases[] = {{1.0f}, {0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "albedo " << c.albedo);
        // Finely divided, so that its interpolated normals stay close to its faces: a direction
        // that they tilt below a face ends the path.
        compile(sphere(1.0f, diffuse(c.albedo, c.albedo, c.albedo), 96, 192), colourEnvironment(1.0f, 1.0f, 1.0f));
        const CameraView view = furnaceView(30.0f, 16);
        const PassFilm film = furnaceFilm(view, 256);
        int background = 0;
        const double environment = backgroundLuminance(film, background);
        ASSERT_GT(background, 20);
        EXPECT_NEAR(environment, 1.0, 0.02) << "a constant spectrum of 1 has luminance 1";
        // Each render draws its own seed. A path whose bounce an interpolated normal tilts below
        // the face is lost, which costs a pixel 1/256 of its value: a pixel may lose a few, the
        // sphere as a whole next to nothing.
        int covered = 0;
        double sphere = 0;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                if (film.coverage(x, y) == 1.0)
                {
                    ++covered;
                    sphere += film.luminance(x, y) / environment;
                    EXPECT_NEAR(film.luminance(x, y) / environment, c.albedo, 0.02 * c.albedo)
                        << "pixel " << x << ", " << y;
                }
        ASSERT_GT(covered, 40);
        EXPECT_NEAR(sphere / covered, c.albedo, 0.002 * c.albedo);
    }
}

// The outline of a coarse smooth sphere: its interpolated normals lean far from its faces, the
// viewer grazes them and may even be below them. Shading there must lose no light either, so the
// sphere vanishes in the furnace on every pixel it covers in part.
TEST_F(PathTraceKernelsTest, ASmoothSphereInAWhiteFurnaceVanishesOnItsOutlineToo)
{
    compile(sphere(1.0f, diffuse(1.0f, 1.0f, 1.0f)), colourEnvironment(1.0f, 1.0f, 1.0f));
    const CameraView view = furnaceView(24.0f, 64);
    const PassFilm film = furnaceFilm(view, 512);
    int background = 0;
    const double environment = backgroundLuminance(film, background);
    ASSERT_GT(background, 100);
    int outline = 0;
    double sum = 0, darkest = 2;
    for (uint32_t y = 0; y < view.height; ++y)
        for (uint32_t x = 0; x < view.width; ++x)
        {
            const double coverage = film.coverage(x, y);
            if (coverage <= 0.0 || coverage >= 1.0)
                continue;
            ++outline;
            const double value = film.luminance(x, y) / environment;
            sum += value;
            darkest = std::min(darkest, value);
            EXPECT_NEAR(value, 1.0, 0.01) << "outline pixel " << x << ", " << y << " covered " << coverage;
        }
    ASSERT_GT(outline, 60);
    EXPECT_NEAR(sum / outline, 1.0, 0.002) << "darkest " << darkest;
}

TEST_F(PathTraceKernelsTest, ADiffusePlaneUnderARectangularLightHasTheClosedFormIrradianceAtItsCentre)
{
    // A 2 × 1 light facing down 1 above a large white plane; nothing else lights the scene.
    const float width = 2.0f, depth = 1.0f, height = 1.0f, albedo = 0.8f;
    Node* light = ceilingLight(-width / 2, -depth / 2, width / 2, depth / 2, height, 100.0f);
    Node* floor = rectangle(-20, -20, 20, 20, 0, diffuse(albedo, albedo, albedo));
    compile(group({light, floor}), nullptr);
    CameraView down;
    down.position = {0, 0, 0.5f};
    down.target = {0, 0, 0};
    down.up = {0, 1, 0};
    down.fov = 2.0f;
    down.width = down.height = 8;
    CameraView up = down;
    up.target = {0, 0, 1};
    onDevice([&] {
        prepare(up, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        render(pathTracingSettings(), up, 16);
        const double radiance = read(RENDER_PASS_BEAUTY, up).meanLuminance();
        ASSERT_GT(radiance, 0.0);
        prepare(down, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        render(pathTracingSettings(), down, 512);
        const double reflected = read(RENDER_PASS_BEAUTY, down).meanLuminance();
        // A Lambertian plane reflects albedo / π of its irradiance.
        const double expected = albedo / M_PI * sceneNodesTest::rectangleIrradianceAtCentre(width, depth, height) * radiance;
        EXPECT_NEAR(reflected / expected, 1.0, 0.01);
    });
}

TEST_F(PathTraceKernelsTest, TheBeautyGroupPassesAddUpToTheBeautyPass)
{
    Node* light = ceilingLight(-1, -1, 1, 1, 3, 50.0f);
    Node* floor = rectangle(-10, -10, 10, 10, -1, diffuse(0.7f, 0.5f, 0.3f));
    Node* ball = sphere(1.0f, diffuse(0.2f, 0.6f, 0.9f), 12, 24);
    compile(group({light, floor, ball}), colourEnvironment(0.3f, 0.4f, 0.5f));
    const CameraView view = lookingDownAt({0.5f, -6, 4}, {0, 0, -0.5f}, 60.0f);
    const RenderPassId group[] = {RENDER_PASS_EMIT,
                                  RENDER_PASS_ENVIRONMENT,
                                  RENDER_PASS_DIFFUSE_DIRECT,
                                  RENDER_PASS_DIFFUSE_INDIRECT,
                                  RENDER_PASS_REFLECTION_DIRECT,
                                  RENDER_PASS_REFLECTION_INDIRECT,
                                  RENDER_PASS_REFRACTION,
                                  RENDER_PASS_TRANSMISSION,
                                  RENDER_PASS_SSS};
    RenderPassIdSet passes = renderDeviceTest::passSet({RENDER_PASS_BEAUTY, RENDER_PASS_AMBIENT_LIGHT});
    for (RenderPassId id : group)
        passes.insert(id);
    onDevice([&] {
        prepare(view, passes);
        render(pathTracingSettings(), view, 8);
        const PassFilm beauty = read(RENDER_PASS_BEAUTY, view);
        std::vector<PassFilm> parts;
        for (RenderPassId id : group)
            parts.push_back(read(id, view));
        double direct = 0, indirect = 0, environment = 0;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    double sum = 0;
                    for (const PassFilm& part : parts)
                        sum += part.pixels[part.at(x, y)][size_t(c)];
                    const double whole = beauty.pixels[beauty.at(x, y)][size_t(c)];
                    ASSERT_NEAR(sum, whole, 1e-4 * std::fabs(whole) + 1e-6) << "pixel " << x << ", " << y;
                    direct += parts[2].pixels[parts[2].at(x, y)][size_t(c)];
                    indirect += parts[3].pixels[parts[3].at(x, y)][size_t(c)];
                    environment += parts[1].pixels[parts[1].at(x, y)][size_t(c)];
                }
        // The scene shows each of them.
        EXPECT_GT(direct, 0.0);
        EXPECT_GT(indirect, 0.0);
        EXPECT_GT(environment, 0.0);
    });
}

TEST_F(PathTraceKernelsTest, DirectLightingEqualsPathTracingOnADirectlyLitScene)
{
    // A light over a plane, the light black: no light reaches the plane other than directly.
    compile(group({ceilingLight(-1, -0.5f, 1, 0.5f, 1.5f, 40.0f), rectangle(-5, -5, 5, 5, 0, diffuse(0.6f, 0.6f, 0.6f))}),
            nullptr);
    const CameraView view = lookingDownAt({0, -2.0f, 1.0f}, {0, 0, 0}, 70.0f, 12);
    onDevice([&] {
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        render(pathTracingSettings(24), view, 256);
        const PassFilm direct = read(RENDER_PASS_BEAUTY, view);
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        render(pathTracingSettings(25), view, 256);
        const PassFilm traced = read(RENDER_PASS_BEAUTY, view);
        ASSERT_GT(traced.meanLuminance(), 0.0);
        EXPECT_NEAR(direct.meanLuminance() / traced.meanLuminance(), 1.0, 0.015);
        // Each render draws its own seed: their pixels differ by noise, their quarters by little.
        for (uint32_t quarter = 0; quarter < 4; ++quarter)
        {
            double sums[2] = {0, 0};
            for (uint32_t y = (quarter / 2) * view.height / 2; y < (quarter / 2 + 1) * view.height / 2; ++y)
                for (uint32_t x = (quarter % 2) * view.width / 2; x < (quarter % 2 + 1) * view.width / 2; ++x)
                {
                    sums[0] += direct.luminance(x, y);
                    sums[1] += traced.luminance(x, y);
                }
            EXPECT_NEAR(sums[0] / sums[1], 1.0, 0.05) << "quarter " << quarter;
        }
    });
}

TEST_F(PathTraceKernelsTest, EveryPixelOfAWindowTakesOneSampleAPassAndNoneOutsideIt)
{
    // The paths of a block start a few at a time: neither the film's edge blocks nor a window
    // hold a whole number of such groups, and their last pixels get their samples all the same.
    compile(sphere(1.0f, diffuse(0.5f, 0.5f, 0.5f), 8, 16), colourEnvironment(1.0f, 1.0f, 1.0f));
    CameraView view = furnaceView(40.0f, 16);
    view.width = 37;
    view.height = 21;
    const std::uint32_t windowMin[2] = {3, 2}, windowMax[2] = {29, 18};
    constexpr int passes = 3;
    for (const std::int32_t kernel : {25, 24})
    {
        SCOPED_TRACE(testing::Message() << "kernel " << kernel);
        PassFilm film;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(pathTracingSettings(kernel), view, passes, [&](KernelJob& job, int) {
                for (int axis = 0; axis < 2; ++axis)
                {
                    job.workItem.regionMin[axis] = job.workItem.windowMin[axis] = windowMin[axis];
                    job.workItem.regionMax[axis] = job.workItem.windowMax[axis] = windowMax[axis];
                }
            });
            film = read(RENDER_PASS_BEAUTY, view);
        });
        for (std::uint32_t y = 0; y < view.height; ++y)
            for (std::uint32_t x = 0; x < view.width; ++x)
            {
                const bool inside = x >= windowMin[0] && x <= windowMax[0] && y >= windowMin[1] && y <= windowMax[1];
                ASSERT_EQ(film.weights[film.at(x, y)], inside ? float(passes) : 0.0f) << "pixel " << x << ", " << y;
            }
    }
}

TEST_F(PathTraceKernelsTest, PassRunsRenderTheBytesOfOnePassPerLaunch)
{
    // A lit box on a floor under a sky: light, shadow and bounces reach every pixel differently.
    compile(group({ceilingLight(-1, -0.5f, 1, 0.5f, 2.0f, 30.0f), rectangle(-5, -5, 5, 5, 0, diffuse(0.6f, 0.6f, 0.6f)),
                   box({-0.4f, -0.4f, 0.0f}, {0.4f, 0.4f, 0.7f}, diffuse(0.3f, 0.7f, 0.4f))}),
            colourEnvironment(0.2f, 0.3f, 0.5f));
    // Not a whole number of blocks: the run covers the window's edges as single passes do.
    CameraView view = lookingDownAt({0.3f, -2.5f, 1.6f}, {0, 0, 0.3f}, 60.0f);
    view.width = 37;
    view.height = 21;
    const RenderPassIdSet passes = renderDeviceTest::passSet({RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT,
                                                              RENDER_PASS_DIFFUSE_INDIRECT});
    constexpr int passCount = 9;
    // Host sample rows for some renders, none (the lattice and the device's seed) for others.
    std::vector<std::uint32_t> rows(std::size_t(passCount) * RenderWorkRequest::wordsPerPass);
    std::uint32_t word = 0x2545F491u;
    for (std::uint32_t& value : rows)
        value = word = word * 1664525u + 1013904223u;
    auto filmBytes = [&] {
        std::vector<std::array<float, 4>> bytes;
        for (RenderPassId pass : passes)
        {
            const auto film = download<std::array<float, 4>>(device->filmBuffers().buffer(pass), view);
            bytes.insert(bytes.end(), film.begin(), film.end());
        }
        for (const float alpha : download<float>(device->alphaBuffers().buffer(RENDER_PASS_BEAUTY), view))
            bytes.push_back({alpha, 0, 0, 0});
        return bytes;
    };
    auto jobOf = [&](int pass, bool withRows) {
        KernelJob job = wholeViewJob(view);
        // Past the first sample of a render: every render keeps the device's seed.
        job.weightedSamples = float(pass + 1);
        job.rootSample = std::pow(float(pass) + 1.0f, 0.25f);
        job.sampleBlock = withRows ? rows.data() + std::size_t(RenderWorkRequest::wordsPerPass) * pass : nullptr;
        return job;
    };
    const struct
    {
        std::int32_t kernel;
        bool withRows;
        std::vector<std::uint32_t> runs; // passes per launch, in order
    } cases[] = {
        {25, true, {2, 2, 2, 2, 1}}, {25, true, {3, 1, 5}}, {25, false, {8, 1}}, {24, true, {4, 1, 4}},
        {24, false, {5, 4}},
    };
    onDevice([&] {
        prepare(view, passes);
        ASSERT_EQ(device->samplePassesPerLaunch(), 8u);
        for (const auto& row : cases)
        {
            SCOPED_TRACE(testing::Message() << "kernel " << row.kernel << ", rows " << row.withRows << ", run of "
                                            << row.runs.front());
            KernelSettingsData settings;
            settings.setPayload(pathTracingSettings(row.kernel));
            device->clearFilm(nullptr);
            for (int pass = 0; pass < passCount; ++pass)
            {
                float samples = 0;
                const KernelJob job = jobOf(pass, row.withRows);
                ASSERT_TRUE(row.kernel == 24 ? device->renderDirectLighting(settings, job, nullptr, samples)
                                             : device->renderPathTracing(settings, job, nullptr, samples));
            }
            const auto onePerLaunch = filmBytes();

            device->clearFilm(nullptr);
            cudaStandIn::clearLogs();
            int pass = 0;
            for (const std::uint32_t runPasses : row.runs)
            {
                SamplePassRun run;
                run.sampleRows = row.withRows ? rows.data() + std::size_t(RenderWorkRequest::wordsPerPass) * pass : nullptr;
                for (std::uint32_t i = 0; i < runPasses; ++i)
                {
                    const KernelJob passJob = jobOf(pass + int(i), row.withRows);
                    run.rootValues.push_back(passJob.rootSample);
                    run.weightedSamples.push_back(passJob.weightedSamples);
                }
                float samples = 0;
                ASSERT_TRUE(device->renderSamplePasses(settings, jobOf(pass, row.withRows), run, nullptr, samples));
                EXPECT_EQ(samples, float(runPasses));
                pass += int(runPasses);
            }
            ASSERT_EQ(pass, passCount);
            // One launch per run: the film is small enough for one band.
            EXPECT_EQ(cudaStandIn::launchLog().size(), row.runs.size());
            const auto inRuns = filmBytes();
            ASSERT_EQ(inRuns.size(), onePerLaunch.size());
            EXPECT_EQ(std::memcmp(inRuns.data(), onePerLaunch.data(), inRuns.size() * sizeof inRuns.front()), 0)
                << "every pixel takes the same samples in the same order";
        }
        // More passes than a launch holds are refused.
        KernelSettingsData settings;
        settings.setPayload(pathTracingSettings(25));
        SamplePassRun tooLong;
        tooLong.rootValues.assign(9, 1.0f);
        tooLong.weightedSamples.assign(9, 1.0f);
        float samples = 1;
        EXPECT_FALSE(device->renderSamplePasses(settings, jobOf(0, false), tooLong, nullptr, samples));
        EXPECT_EQ(samples, 0.0f);
    });
}

TEST_F(PathTraceKernelsTest, AStopDuringAPassRunEndsItBetweenBlocks)
{
    compile(group({ceilingLight(-1, -0.5f, 1, 0.5f, 2.0f, 30.0f), rectangle(-5, -5, 5, 5, 0, diffuse(0.6f, 0.6f, 0.6f))}),
            nullptr);
    // 96 x 64 pixels: 12 x 4 blocks of 8 x 16.
    CameraView view = lookingDownAt({0, -2.0f, 1.5f}, {0, 0, 0}, 60.0f);
    view.width = 96;
    view.height = 64;
    constexpr int blocks = 12 * 4;
    constexpr unsigned workers = 4;
    // A stop that comes once the launch has handed out its first blocks (the pool asks before
    // each block it hands out), as a thread told to end mid-launch sees it.
    class StopAfterBlocks : public RenderPassInterrupt
    {
    public:
        bool shouldContinue() override { return !batchAbandoned(); }
        bool batchAbandoned() const override { return ++asked > 3; }
        mutable std::atomic<int> asked{0};
    } stop;
    cudaStandIn::setWorkersPerDevice(workers);
    onDevice([&] {
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        KernelSettingsData settings;
        settings.setPayload(pathTracingSettings(25));
        const KernelJob job = wholeViewJob(view);
        SamplePassRun run;
        for (int pass = 0; pass < 8; ++pass)
        {
            run.rootValues.push_back(std::pow(float(pass) + 1.0f, 0.25f));
            run.weightedSamples.push_back(float(pass + 1));
        }
        cudaStandIn::clearLogs();
        float samples = 0;
        EXPECT_TRUE(device->renderSamplePasses(settings, job, run, &stop, samples)) << "a stop is no failure";
        const std::vector<cudaStandIn::LaunchRecord> launches = cudaStandIn::launchLog();
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_TRUE(launches.front().abandoned);
        // Blocks under way when the stop came finish all their passes; no other block starts.
        const PassFilm film = read(RENDER_PASS_BEAUTY, view);
        int blocksRendered = 0;
        for (uint32_t by = 0; by < view.height; by += 16)
            for (uint32_t bx = 0; bx < view.width; bx += 8)
            {
                const float weight = film.weights[film.at(bx, by)];
                ASSERT_TRUE(weight == 0.0f || weight == 8.0f) << bx << "," << by;
                for (uint32_t y = by; y < by + 16; ++y)
                    for (uint32_t x = bx; x < bx + 8; ++x)
                        ASSERT_EQ(film.weights[film.at(x, y)], weight) << "a block renders its pixels alike";
                blocksRendered += weight > 0.0f ? 1 : 0;
            }
        EXPECT_GE(blocksRendered, 1);
        EXPECT_LE(blocksRendered, 3 + int(workers));
        EXPECT_LT(blocksRendered, blocks);
    });
    cudaStandIn::setWorkersPerDevice(0);
}

TEST_F(PathTraceKernelsTest, ImportanceSamplingABrightEnvironmentSpotBeatsUniformSampling)
{
    // A dim HDR environment with a small bright sun high up, over an upward-facing plane.
    const int width = 32, height = 16;
    std::vector<float> rgba(size_t(width) * height * 4, 0.05f);
    for (int y = 12; y < 14; ++y)
        for (int x = 10; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                rgba[(size_t(y) * width + x) * 4 + size_t(c)] = 2000.0f;
    compile(rectangle(-5, -5, 5, 5, 0, diffuse(0.5f, 0.5f, 0.5f)), imageEnvironment(width, height, rgba));
    CameraView view;
    view.position = {0, 0, 2};
    view.target = {0, 0, 0};
    view.fov = 20.0f;
    auto spread = [&](uint32_t tableWidth, uint32_t tableHeight, double& mean) {
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}), tableWidth, tableHeight);
        // Enough samples that uniform sampling meets the spot often for any seed: with 16, a
        // render that met it rarely showed too little spread or too small a mean about once in 60.
        render(pathTracingSettings(), view, 64);
        const PassFilm film = read(RENDER_PASS_BEAUTY, view);
        mean = film.meanLuminance();
        double squares = 0;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                squares += std::pow(film.luminance(x, y) - mean, 2);
        return squares / (double(view.width) * view.height);
    };
    onDevice([&] {
        double importanceMean = 0, uniformMean = 0;
        const double importance = spread(width, height, importanceMean);
        const double uniform = spread(0, 0, uniformMean);
        EXPECT_GT(importanceMean, 0.0);
        // The spot's edges blend into the background under filtering, which keeps some spread.
        EXPECT_LT(importance * 4.0, uniform) << "variance with the table and without";
        EXPECT_NEAR(uniformMean / importanceMean, 1.0, 0.5) << "both estimate the same light";
    });
}

TEST_F(PathTraceKernelsTest, SamplesWithNonFiniteValuesAreDroppedAndCounted)
{
    compileNonFiniteSkyScene();
    const CameraView view = lookingDownAt({0, -6, 3}, {0, 0, 0}, 50.0f);
    const int batches = 4;
    onDevice([&] {
        EXPECT_EQ(droppedSamples(), 0u);
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        render(pathTracingSettings(), view, batches);
        const PassFilm film = read(RENDER_PASS_BEAUTY, view);
        double landed = 0;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
            {
                const auto& p = film.pixels[film.at(x, y)];
                ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]));
                ASSERT_TRUE(std::isfinite(film.alpha[film.at(x, y)]));
                landed += p[3];
            }
        const uint64_t dropped = droppedSamples();
        EXPECT_GT(dropped, 0u);
        EXPECT_GT(landed, 0.0);
        EXPECT_EQ(uint64_t(landed) + dropped, uint64_t(view.width) * view.height * batches)
            << "every sample either reached the film or was counted";
    });
}

TEST_F(PathTraceLaunchesTest, AFullHdWindowAtMediumPriorityLaunchesThreeBandsOfSixColumnsAndFillsTheFilmOnce)
{
    ASSERT_TRUE(set->bind());
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_MEDIUM);
    ASSERT_TRUE(set->launchPathTracing(view, jobFor(kernelSetTest::windowOf(0, 0, 1919, 1079)), nullptr));
    std::vector<std::array<unsigned, 4>> shapes;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
    {
        ASSERT_EQ(launch.kernel, "do_pathtracing");
        shapes.push_back({launch.grid[0], launch.grid[1], launch.block[0], launch.block[1]});
    }
    std::vector<std::array<unsigned, 4>> expected;
    for (unsigned rows : {22u, 23u, 23u})
        for (int column = 0; column < 6; ++column)
            expected.push_back({40, rows, 8, 16});
    EXPECT_EQ(shapes, expected);
    EXPECT_EQ(pauses.size(), expected.size());
    // The 64 x 48 film lies in the first launch; each of its pixels takes one sample.
    std::vector<kernelFormats::FilmPixel> pixels(64 * 48);
    ASSERT_TRUE(bound->device.copyPitchedMemory(pixels.data(), 64 * 16, film->buffer(RENDER_PASS_BEAUTY), false));
    for (const kernelFormats::FilmPixel& pixel : pixels)
        ASSERT_EQ(pixel.w, 1.0f);
}

TEST_F(PathTraceKernelsTest, EmitterTablesThatPointOutsideThemselvesSampleNothing)
{
    compile(group({ceilingLight(-1, -1, 1, 1, 2, 40.0f), rectangle(-5, -5, 5, 5, 0, diffuse(0.6f, 0.6f, 0.6f))}),
            nullptr);
    ASSERT_GT(emitters.emitterCount, 0);
    const CameraView view = lookingDownAt({0, -2.0f, 1.0f}, {0, 0, 0}, 60.0f, 8);
    // Integers stored bit for bit in the float tables.
    auto bits = [](std::uint32_t value) {
        float stored;
        std::memcpy(&stored, &value, 4);
        return stored;
    };
    const struct
    {
        const char* what;
        std::vector<float> cdf;
        std::vector<Float2> records;
        int32_t counts[2];
    } cases[] = {
        {"a mesh distribution ending past the table", {0.0f, bits(3), bits(1u << 30)}, {{bits(0), bits(1)}}, {1, 1}},
        {"an instance naming no mesh start", {0.0f, bits(3), bits(4), 0.0f}, {{bits(0), bits(7)}}, {1, 1}},
        {"counts beyond the tables", {0.0f}, {{0, 0}}, {40, 7}},
        {"a triangle record cut short", {0.0f}, {{0, 0}, {1, 1}}, {1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        emitters.cdf.ref = RefPtr<RefVector<float>>(new RefVector<float>(c.cdf));
        emitters.emitters.ref = RefPtr<RefVector<Float2>>(new RefVector<Float2>(c.records));
        emitters.emitterCount = c.counts[0];
        emitters.emitterMeshCount = c.counts[1];
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(pathTracingSettings(), view, 2);
            const PassFilm film = read(RENDER_PASS_BEAUTY, view);
            for (uint32_t y = 0; y < view.height; ++y)
                for (uint32_t x = 0; x < view.width; ++x)
                    EXPECT_EQ(film.weights[film.at(x, y)], 2.0f);
        });
    }
}

TEST_F(PathTraceKernelsTest, DaylightReachesAPlaneAsSkyAndSunInTheirLightingPasses)
{
    compile(rectangle(-50, -50, 50, 50, 0, diffuse(0.5f, 0.5f, 0.5f)), nullptr);
    const CameraView view = lookingDownAt({0, -1, 2}, {0, 0, 0}, 40.0f, 8);
    onDevice([&] {
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY, RENDER_PASS_AMBIENT_LIGHT, RENDER_PASS_SUNLIGHT}));
        // The sky's zenith is +y; the plane faces +z and sees the sun, which leans towards +z.
        const EnvironmentSettingsFields defaults;
        useDaylight({0.3f, 1.0f, 0.2f}, defaults.model, defaults.skyColor, defaults.sunsetColor);
        render(pathTracingSettings(), view, 8);
        const PassFilm beauty = read(RENDER_PASS_BEAUTY, view);
        const PassFilm sky = read(RENDER_PASS_AMBIENT_LIGHT, view);
        const PassFilm sun = read(RENDER_PASS_SUNLIGHT, view);
        EXPECT_GT(sky.meanLuminance(), 0.0);
        EXPECT_GT(sun.meanLuminance(), 0.0);
        // Every pixel shows the plane: all its light comes from the sky or the sun.
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                EXPECT_NEAR(sky.luminance(x, y) + sun.luminance(x, y), beauty.luminance(x, y),
                            1e-4 * beauty.luminance(x, y));
    });
}

TEST_F(PathTraceKernelsTest, PmcChainsDropNonFiniteSamplesAndKeepTheFilmFinite)
{
    compileNonFiniteSkyScene();
    const CameraView view = lookingDownAt({0, -6, 3}, {0, 0, 0}, 50.0f);
    onDevice([&] {
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        KernelSettingsData settings;
        settings.setPayload(pathTracingSettings(NT_KERN_PMC));
        bool filmChanged = false;
        ASSERT_TRUE(device->setKernel(settings, filmChanged));
        // Through the seeding and on into the chains.
        for (int batch = 0; batch < 20; ++batch)
        {
            KernelJob job;
            job.noInstances = noInstances;
            job.workItem.regionMax[0] = job.workItem.windowMax[0] = view.width - 1;
            job.workItem.regionMax[1] = job.workItem.windowMax[1] = view.height - 1;
            job.workItem.windowSize[0] = float(view.width);
            job.workItem.windowSize[1] = float(view.height);
            job.weightedSamples = float(batch);
            float samples = 0;
            ASSERT_TRUE(device->renderPmc(settings, job, nullptr, samples));
        }
        const PassFilm film = read(RENDER_PASS_BEAUTY, view);
        double weights = 0;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
            {
                const auto& p = film.pixels[film.at(x, y)];
                ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]));
                ASSERT_TRUE(std::isfinite(film.alpha[film.at(x, y)]));
                weights += p[3];
            }
        EXPECT_GT(droppedSamples(), 0u);
        EXPECT_NEAR(weights, double(view.width) * view.height * 20, 1.0) << "every launch weighs every pixel";
    });
}
