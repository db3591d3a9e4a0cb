// The render thread's launches on a device: sample batches and their seeds, the alpha buffer
// tone mapping reads per pass, info passes run to the end, stopped or failed, picking with its
// clamped record count and auto focus, and the line each failure writes.
#include "cuda/CudaKernelSet.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/RenderPassBuffers.h"
#include "render/KernelCamera.h"
#include "render/RenderPassIdSet.h"
#include "render/RenderPassInterrupt.h"
#include "render/RenderPassesInfoTask.h"
#include "render/RenderResult.h"

#include <atomic>
#include <cstring>

using ::testing::IsEmpty;

namespace renderDeviceLaunchesTest {

std::size_t launchesOf(const char* entry)
{
    std::size_t count = 0;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        count += launch.kernel == entry ? 1 : 0;
    return count;
}

// Answers false once the info kernel has been launched `launches` times, however often it is
// asked in between.
class StopAfterLaunches : public RenderPassInterrupt
{
public:
    explicit StopAfterLaunches(std::size_t launches) : launches(launches) {}
    bool shouldContinue() override { return launchesOf("do_info") < launches; }

private:
    std::size_t launches;
};

// The stand-in pick kernel: one hit at 2.5 for pixel (400, 300), none elsewhere.
std::atomic<int> pickedX{-1}, pickedY{-1};

void pickAtCentre(cudaStandIn::BlockContext& block, void* const* arguments)
{
    const auto buffer = cudaStandIn::argument<DeviceMemory>(arguments, 0).ptr;
    pickedX = cudaStandIn::argument<std::int32_t>(arguments, 1);
    pickedY = cudaStandIn::argument<std::int32_t>(arguments, 2);
    auto* bytes = block.deviceArray<std::uint8_t>(buffer, CudaRenderDevice::pickBufferBytes);
    if (bytes == nullptr)
        return;
    const std::uint32_t count = pickedX == 400 && pickedY == 300 ? 1 : 0;
    std::memcpy(bytes, &count, 4);
    const float distance = 2.5f;
    std::memcpy(bytes + 4 + 8, &distance, 4);
}

} // namespace renderDeviceLaunchesTest

using namespace renderDeviceTest;
using namespace renderDeviceLaunchesTest;

class CudaRenderDeviceLaunchesTest : public RenderDeviceTest
{
protected:
    void withBoundDevice(const std::function<void(CudaRenderDevice&)>& work)
    {
        device = makeDevice();
        ASSERT_NE(device, nullptr);
        onRenderThread(*device, [&] {
            ASSERT_TRUE(device->bind());
            work(*device);
            EXPECT_TRUE(device->unbind());
        });
    }

    static KernelJob jobFor(std::uint32_t width, std::uint32_t height, float samplesSoFar)
    {
        KernelJob job;
        job.workItem.regionMax[0] = job.workItem.windowMax[0] = width - 1;
        job.workItem.regionMax[1] = job.workItem.windowMax[1] = height - 1;
        job.workItem.windowSize[0] = float(width);
        job.workItem.windowSize[1] = float(height);
        job.weightedSamples = samplesSoFar;
        return job;
    }

    std::unique_ptr<CudaRenderDevice> device;
};

TEST_F(CudaRenderDeviceLaunchesTest, ANewRenderDrawsANewSeed)
{
    for (const char* entry : {"do_pathtracing", "do_directlighting", "do_info", "do_wireframe"})
        requiredKernels.standIn(entry, [](cudaStandIn::BlockContext&, void* const*) {});
    using Batch = bool (CudaRenderDevice::*)(const KernelSettingsData&, KernelJob, RenderPassInterrupt*, float&);
    const struct
    {
        Batch batch;
        const char* entry;
        const char* failureLine;
    } kinds[] = {
        {&CudaRenderDevice::renderPathTracing, "do_pathtracing", "device 0: path tracing failed"},
        {&CudaRenderDevice::renderDirectLighting, "do_directlighting", "device 0: direct lighting failed"},
        {&CudaRenderDevice::renderInfoChannels, "do_info", "device 0: info kernel failed"},
    };
    withBoundDevice([&](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(64, 48, false, passSet({RENDER_PASS_BEAUTY}), false));
        KernelSettingsData settings;
        settings.info.infoChannel = 1;
        for (const auto& kind : kinds)
        {
            for (float samplesSoFar : {0.0f, 3.0f, std::nanf("")})
            {
                cudaStandIn::clearLogs();
                const std::uint32_t seed = device.randomSeed;
                float samples = 0;
                EXPECT_TRUE((device.*kind.batch)(settings, jobFor(64, 48, samplesSoFar), nullptr, samples));
                EXPECT_EQ(samples, 1.0f);
                EXPECT_EQ(device.randomSeed != seed, samplesSoFar == 0.0f) << kind.entry << " " << samplesSoFar;
                EXPECT_EQ(launchesOf(kind.entry), 1u) << kind.entry;
            }
            clearLines();
            cudaStandIn::failLaunch(kind.entry, 1);
            float samples = 1;
            EXPECT_FALSE((device.*kind.batch)(settings, jobFor(64, 48, 1), nullptr, samples));
            EXPECT_EQ(samples, 0.0f);
            EXPECT_EQ(countLinesContaining(kind.failureLine), 1) << kind.failureLine;
            cudaStandIn::clearFaults();
        }
    });
}

TEST_F(CudaRenderDeviceLaunchesTest, ToneMappingReadsThePassesOwnAlpha)
{
    withBoundDevice([](CudaRenderDevice& device) {
        const RenderPassIdSet passes =
            passSet({RENDER_PASS_BEAUTY, RENDER_PASS_ENVIRONMENT, RENDER_PASS_LAYER_SHADOWS,
                     RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_LAYER_COLOR_SHADOWS, RENDER_PASS_LAYER_REFLECTIONS,
                     RENDER_PASS_SUNLIGHT, RENDER_PASS_POST_PROC});
        ASSERT_TRUE(device.setFilm(32, 16, true, passes, false));
        const std::uint64_t beauty = device.alphaBuffers().buffer(RENDER_PASS_BEAUTY).ptr;
        const std::uint64_t shadows = device.alphaBuffers().buffer(RENDER_PASS_LAYER_SHADOWS).ptr;
        ASSERT_NE(beauty, 0u);
        ASSERT_NE(shadows, 0u);
        const struct
        {
            RenderPassId pass;
            std::uint64_t alpha;
        } cases[] = {
            {RENDER_PASS_BEAUTY, beauty},          {RENDER_PASS_ENVIRONMENT, 0},
            {RENDER_PASS_LAYER_SHADOWS, shadows},  {RENDER_PASS_LAYER_BLACK_SHADOWS, shadows},
            {RENDER_PASS_LAYER_COLOR_SHADOWS, 0},  {RENDER_PASS_LAYER_REFLECTIONS, 0},
            {RENDER_PASS_SUNLIGHT, beauty},        {RENDER_PASS_POST_PROC, beauty},
        };
        for (const auto& c : cases)
            EXPECT_EQ(device.alphaBufferFor(c.pass).ptr, c.alpha) << renderPassName(c.pass);

        ASSERT_TRUE(device.setFilm(32, 16, false, passes, false));
        EXPECT_TRUE(device.alphaBufferFor(RENDER_PASS_SUNLIGHT).empty());
    });
}

TEST_F(CudaRenderDeviceLaunchesTest, AnInfoPassRunsStopsOrFails)
{
    for (const char* entry : {"do_info", "do_wireframe"})
        requiredKernels.standIn(entry, [](cudaStandIn::BlockContext&, void* const*) {});
    withBoundDevice([this](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(64, 48, true, passSet({RENDER_PASS_BEAUTY}), true));
        KernelSettingsData kernel;
        kernel.alphaChannel = 1;
        kernel.keepEnvironment = 1;
        ImagerParams::Block imager{};
        CudaRenderDevice::InfoPassRequest request;
        request.kernel = &kernel;
        request.imager = &imager;
        request.width = 64;
        request.height = 48;
        const RenderPassId zDepth = RenderPassId(RENDER_PASS_INFO_OFFSET + 1);

        const struct
        {
            int interruptAfter; // 0: never
            bool failSecondLaunch;
            bool cancelled;
            std::int32_t status;
            std::size_t infoLaunches;
            bool tonemapped;
        } cases[] = {
            {0, false, false, RenderPassesInfoTask::FINISHED, 4, true},
            {2, false, false, RenderPassesInfoTask::STOPPED, 2, false},
            {0, false, true, RenderPassesInfoTask::STOPPED, 1, false},
            {0, true, false, RenderPassesInfoTask::FAILED, 2, false},
        };
        for (const auto& c : cases)
        {
            cudaStandIn::clearLogs();
            clearLines();
            if (c.failSecondLaunch)
                cudaStandIn::failLaunch("do_info", 2);
            RefPtr<RenderPassesInfoTask> task(new RenderPassesInfoTask(zDepth, 4, 1));
            task->cancelled = c.cancelled;
            StopAfterLaunches interrupt(c.interruptAfter == 0 ? 1000 : std::size_t(c.interruptAfter));
            EXPECT_EQ(device.renderInfoPass(*task, request, &interrupt), !c.failSecondLaunch);
            EXPECT_EQ(task->status, c.status);
            EXPECT_EQ(launchesOf("do_info"), c.infoLaunches);
            const std::size_t tonemaps = launchesOf("do_simpletonemap") + launchesOf("do_cameratonemap");
            EXPECT_EQ(tonemaps != 0, c.tonemapped);
            EXPECT_EQ(countLinesContaining("CUDA device 0: Failed to info channel for info pass"),
                      c.failSecondLaunch ? 1 : 0);
            if (c.tonemapped)
            {
                EXPECT_EQ(task->result->samples, 4.0f);
                EXPECT_TRUE(task->result->alphaChannel);
                EXPECT_TRUE(task->result->keepEnvironment);
                EXPECT_EQ(task->result->width(), 64u);
                EXPECT_EQ(task->result->height(), 48u);
            }
            cudaStandIn::clearFaults();
        }
    });
}

TEST_F(CudaRenderDeviceLaunchesTest, PickRecordsAreClampedToTheBuffer)
{
    const struct
    {
        std::uint32_t count;
        std::size_t records;
    } cases[] = {{0, 0}, {2, 2}, {64, 64}, {65, 64}, {0xFFFFFFFFu, 64}};
    for (const auto& c : cases)
    {
        std::array<std::uint8_t, CudaRenderDevice::pickBufferBytes> content{};
        std::memcpy(content.data(), &c.count, 4);
        for (std::uint32_t i = 0; i < CudaRenderDevice::maxPickRecords; ++i)
        {
            const float distance = float(i + 1);
            std::memcpy(content.data() + 4 + i * sizeof(PickRecord) + 8, &distance, 4);
        }
        const std::vector<PickRecord> records = CudaRenderDevice::pickRecordsOf(content);
        ASSERT_EQ(records.size(), c.records) << c.count;
        if (!records.empty())
        {
            EXPECT_EQ(records.back().distance, float(records.size()));
        }
    }
}

TEST_F(CudaRenderDeviceLaunchesTest, PickFailuresLeaveAnEmptyList)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        std::vector<PickRecord> hits(3);
        // Nothing uploaded: the ray meets no surface.
        EXPECT_TRUE(device.pick(10, 10, true, hits, 0.01f));
        EXPECT_THAT(hits, IsEmpty());
        device.unbind();
        ASSERT_TRUE(device.bind());

        const struct
        {
            std::function<void()> inject;
            const char* line;
        } cases[] = {
            {[] { cudaStandIn::failCall("cuMemAlloc", 1, CUDA_ERROR_OUT_OF_MEMORY); },
             "device 0: failed to allocate pick data"},
            {[] { cudaStandIn::failLaunch("do_pick", 1); }, "device 0: picking failed"},
            {[] { cudaStandIn::failCall("cuMemcpyDtoH", 1, CUDA_ERROR_UNKNOWN); },
             "device 0: failed to fetch pick data"},
        };
        for (const auto& c : cases)
        {
            clearLines();
            hits.resize(2);
            c.inject();
            EXPECT_FALSE(device.pick(10, 10, false, hits, 0.01f)) << c.line;
            EXPECT_THAT(hits, IsEmpty());
            EXPECT_EQ(countLinesContaining(c.line), 1) << c.line;
            cudaStandIn::clearFaults();
        }
    });
}

TEST_F(CudaRenderDeviceLaunchesTest, AutoFocusTakesTheCentreHitsDistance)
{
    if (!requiredKernels.standIn("do_pick", pickAtCentre, {sizeof(DeviceMemory), 4, 4, 4}))
    {
        GTEST_SKIP() << "the pick kernel is registered: the scene's own tests pick";
    }
    withBoundDevice([](CudaRenderDevice& device) {
        KernelCamera camera;
        std::array<std::uint8_t, KernelCamera::kernelImageSize> image;
        std::memcpy(image.data(), camera.kernelImage(), image.size());
        float focus = 0;
        const struct
        {
            std::uint32_t width, height;
            bool autoFocus;
            float expectedFocus;
        } cases[] = {{801, 601, true, 2.5f}, {801, 601, false, -1.0f}, {640, 480, true, -1.0f}};
        for (const auto& c : cases)
        {
            pickedX = pickedY = -1;
            ASSERT_TRUE(device.uploadCamera(camera, c.width, c.height, c.autoFocus, false));
            std::vector<std::uint8_t> uploaded(KernelCamera::kernelImageSize);
            const ModuleGlobal& global = device.moduleGlobal(CudaRenderDevice::CAMERA);
            ASSERT_TRUE(device.copyMemory(uploaded.data(), DeviceMemory{global.ptr, global.size}, false));
            std::memcpy(&focus, uploaded.data() + 448, 4);
            std::array<std::uint8_t, KernelCamera::kernelImageSize> expected = image;
            if (c.expectedFocus > 0)
                std::memcpy(expected.data() + 448, &c.expectedFocus, 4);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), uploaded.begin())) << c.width;
            EXPECT_EQ(pickedX, c.autoFocus ? int(c.width / 2) : -1);
            EXPECT_EQ(pickedY, c.autoFocus ? int(c.height / 2) : -1);
        }
    });
}

TEST_F(CudaRenderDeviceLaunchesTest, WhitePointAndPostProcessingFailuresAreReported)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(32, 16, false, passSet({RENDER_PASS_BEAUTY}), false));
        ASSERT_TRUE(device.setPostProcessing(32, 16));
        ImagerParams::Block imager{};
        float colour[3] = {-1, -1, -1};
        EXPECT_TRUE(device.pickWhitePoint(imager, 4, 4, 32, 16, colour));

        cudaStandIn::failLaunch("do_pick_white_point", 1);
        EXPECT_FALSE(device.pickWhitePoint(imager, 4, 4, 32, 16, colour));
        EXPECT_EQ(countLinesContaining("device 0: white point picking failed"), 1);

        PostProcSettingsFields settings;
        settings.enabled = 1;
        settings.bloomPower = 1.0f;
        EXPECT_TRUE(device.runPostProcessing(imager, settings, 32, 16, 0, false));
        cudaStandIn::failLaunch("do_postprocconvert", 1);
        EXPECT_FALSE(device.runPostProcessing(imager, settings, 32, 16, 0, false));
        EXPECT_EQ(countLinesContaining("device 0: failed to run post-processing"), 1);

        RenderResult result;
        cudaStandIn::failLaunch("do_simpletonemap", 1);
        cudaStandIn::failLaunch("do_cameratonemap", 1);
        EXPECT_FALSE(device.runToneMapping(imager, 32, 16, 1, RENDER_PASS_BEAUTY, false, result));
        EXPECT_EQ(countLinesContaining("device 0: railed to run tone mapping"), 1);
        cudaStandIn::clearFaults();
    });
}
