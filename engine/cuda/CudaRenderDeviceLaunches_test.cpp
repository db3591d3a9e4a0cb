// The render thread's launches on a device: sample batches and their seeds, the alpha buffer
// tone mapping reads per pass, info passes run to the end, stopped or failed, picking with its
// clamped record count and auto focus on a compiled scene, and the line each failure writes.
#include "cuda/CudaKernelSet.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/RenderPassBuffers.h"
#include "cuda/standin/kernels/ImageKernelTestSupport.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "image/RenderPassIdSet.h"
#include "image/RenderResult.h"
#include "render/CameraSettingsData.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelCamera.h"
#include "render/RenderPassInterrupt.h"
#include "render/RenderPassesInfoTask.h"

#include <atomic>
#include <cstring>

using ::testing::IsEmpty;

namespace renderDeviceLaunchesTest {

// Counts launches of one kernel since the log was last cleared, so a test has to clear the logs
// before the step it wants to measure.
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
    // With a limit of 2 the answer is true after the first launch (1 < 2) and false after the
    // second. It reads the shared launch log, so launches left over from an earlier case would
    // make it stop too soon.
    bool shouldContinue() override { return launchesOf("do_info") < launches; }

private:
    std::size_t launches;
};

// A thin-lens camera at the position looking at the target, for a film of that size.
KernelCamera lookingAt(const Zizuza::Vec3<float>& position, const Zizuza::Vec3<float>& target, std::uint32_t width,
                       std::uint32_t height)
{
    CameraSettingsData settings;
    settings.nodeType = NT_CAM_THINLENS;
    settings.fov = 40.0f;
    settings.pixelAspectRatio = 1.0f;
    settings.apertureAspectRatio = 1.0f;
    settings.apertureEdge = 1.0f;
    // Deliberately different from the distance of 4 that the auto focus test expects, so a focus
    // that was never updated cannot pass for a measured one.
    settings.focalDepth = 1.0f;
    settings.scale = 1.0f;
    settings.position = position;
    settings.target = target;
    settings.up = {0, 1, 0};
    KernelCamera camera;
    camera.setFromSettings(settings);
    camera.setResolution(width, height);
    return camera;
}

// Uploads one scene array to a texture slot of data context 0. An absent or empty array counts as
// success without an upload, so a scene that lacks, say, UV data can still chain these calls with
// &&.
template <typename T>
bool uploadArray(CudaRenderDevice& device, int texture, const VersionedRef<RefVector<T>>& array)
{
    return !array.ref || array.ref->empty() ||
           device.setDataTexture(0, texture, array.ref->data(), array.ref->size() * sizeof(T));
}

// Launches per kernel name since the logs were cleared. Comparing the whole map also catches
// kernels that were not expected to run, which checking single counts would miss.
std::map<std::string, std::size_t> launchCounts()
{
    std::map<std::string, std::size_t> counts;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        ++counts[launch.kernel];
    return counts;
}

// The block of the neutral imager for one tone mapping.
ImagerParams::Block neutralBlock(bool hdrOutput)
{
    ImagerSettingsData settings;
    settings.setPayload(imageKernelTest::neutralImager());
    ImagerParams params;
    params.update(settings, false, 0);
    // The first flag decides the output format: the tests below get one launch and an LDR_RGBA
    // image for false, four launches and HDR_RGBA for true.
    return params.prepare(0, hdrOutput, true, KernelSettingsData());
}

} // namespace renderDeviceLaunchesTest

using namespace renderDeviceTest;
using namespace renderDeviceLaunchesTest;

class CudaRenderDeviceLaunchesTest : public RenderDeviceTest
{
protected:
    // A job covering the whole film. The maxima are inclusive, so 64 x 48 gives 63 and 47; both
    // sizes must be at least 1, because the unsigned subtraction would wrap at 0.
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
};

// Runs the three single-launch batches through one table of member pointers, as they share the
// same signature and the same rules for seed, sample count and failure line.
TEST_F(CudaRenderDeviceLaunchesTest, ANewRenderDrawsANewSeed)
{
    // Kernels with empty bodies are enough here: only the launch itself and the device's
    // bookkeeping are checked, not pixels.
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
            // Only 0 means a new render. NaN compares unequal to 0 and must keep the seed just as
            // 3 does.
            for (float samplesSoFar : {0.0f, 3.0f, std::nanf("")})
            {
                // Cleared per round, so the count of exactly one launch below refers to this batch
                // alone.
                cudaStandIn::clearLogs();
                const std::uint32_t seed = device.randomSeed;
                float samples = 0;
                EXPECT_TRUE((device.*kind.batch)(settings, jobFor(64, 48, samplesSoFar), nullptr, samples));
                EXPECT_EQ(samples, 1.0f);
                // Compares two truths: the seed must have changed when the count is 0, and must
                // not have changed otherwise.
                EXPECT_EQ(device.randomSeed != seed, samplesSoFar == 0.0f) << kind.entry << " " << samplesSoFar;
                EXPECT_EQ(launchesOf(kind.entry), 1u) << kind.entry;
            }
            clearLines();
            cudaStandIn::failLaunch(kind.entry, 1);
            // Starts at 1 so that the reset to 0 on failure is visible.
            float samples = 1;
            EXPECT_FALSE((device.*kind.batch)(settings, jobFor(64, 48, 1), nullptr, samples));
            EXPECT_EQ(samples, 0.0f);
            EXPECT_EQ(countLinesContaining(kind.failureLine), 1) << kind.failureLine;
            cudaStandIn::clearFaults();
        }
    });
}

// Compares device addresses to see which alpha buffer each pass is given, with 0 standing for an
// empty one.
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
        // Both addresses must be real, otherwise the rows that expect 0 could not be told apart
        // from those that expect a buffer.
        ASSERT_NE(beauty, 0u);
        ASSERT_NE(shadows, 0u);
        const struct
        {
            RenderPassId pass;
            // Both shadow layers expect the same address: the black shadow pass resolves to the
            // buffer of the shadow layer.
            std::uint64_t alpha;
        } cases[] = {
            {RENDER_PASS_BEAUTY, beauty},          {RENDER_PASS_ENVIRONMENT, 0},
            {RENDER_PASS_LAYER_SHADOWS, shadows},  {RENDER_PASS_LAYER_BLACK_SHADOWS, shadows},
            {RENDER_PASS_LAYER_COLOR_SHADOWS, 0},  {RENDER_PASS_LAYER_REFLECTIONS, 0},
            {RENDER_PASS_SUNLIGHT, beauty},        {RENDER_PASS_POST_PROC, beauty},
        };
        for (const auto& c : cases)
            EXPECT_EQ(device.alphaBufferFor(c.pass).ptr, c.alpha) << renderPassName(c.pass);

        // With the film set up without alpha, a pass that falls back to the beauty alpha gets an
        // empty buffer too.
        ASSERT_TRUE(device.setFilm(32, 16, false, passes, false));
        EXPECT_TRUE(device.alphaBufferFor(RENDER_PASS_SUNLIGHT).empty());
    });
}

// Takes a task of four samples through each way it can end, and checks the status, the number of
// launches made and whether tone mapping was reached.
TEST_F(CudaRenderDeviceLaunchesTest, AnInfoPassRunsStopsOrFails)
{
    for (const char* entry : {"do_info", "do_wireframe"})
        requiredKernels.standIn(entry, [](cudaStandIn::BlockContext&, void* const*) {});
    withBoundDevice([this](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(64, 48, true, passSet({RENDER_PASS_BEAUTY}), true));
        KernelSettingsData kernel;
        // Both flags differ from zero so that the checks on the finished result show they were
        // carried over from the kernel settings.
        kernel.alphaChannel = 1;
        kernel.keepEnvironment = 1;
        ImagerParams::Block imager{};
        CudaRenderDevice::InfoPassRequest request;
        request.kernel = &kernel;
        request.imager = &imager;
        request.width = 64;
        request.height = 48;
        // The pass identifier lies one above the offset, so the launch uses info channel 1.
        const RenderPassId zDepth = RenderPassId(RENDER_PASS_INFO_OFFSET + 1);

        const struct
        {
            int interruptAfter; // 0: never
            bool failSecondLaunch;
            bool cancelled;
            std::int32_t status;
            // Four launches for a full run, two when the interrupt stops after the second or that
            // launch fails, and one for a task cancelled beforehand, as the flag is looked at only
            // after a launch.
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
            // The interrupt counts launches in this log, so it has to be empty before the pass
            // starts.
            cudaStandIn::clearLogs();
            clearLines();
            if (c.failSecondLaunch)
                cudaStandIn::failLaunch("do_info", 2);
            RefPtr<RenderPassesInfoTask> task(new RenderPassesInfoTask(zDepth, 4, 1));
            task->cancelled = c.cancelled;
            // The limit of 1000 lies far above the four launches of a task, so the interrupt is
            // asked every time but never stops it.
            StopAfterLaunches interrupt(c.interruptAfter == 0 ? 1000 : std::size_t(c.interruptAfter));
            // Stopping and cancelling still return true; only the failed launch gives false.
            EXPECT_EQ(device.renderInfoPass(*task, request, &interrupt), !c.failSecondLaunch);
            EXPECT_EQ(task->status, c.status);
            EXPECT_EQ(launchesOf("do_info"), c.infoLaunches);
            // Either of the two tone mapping kernels may serve the request, so their launches are
            // added up and only zero or non-zero matters.
            const std::size_t tonemaps = launchesOf("do_simpletonemap") + launchesOf("do_cameratonemap");
            EXPECT_EQ(tonemaps != 0, c.tonemapped);
            EXPECT_EQ(countLinesContaining("CUDA device 0: Failed to info channel for info pass"),
                      c.failSecondLaunch ? 1 : 0);
            // The result is filled in after tone mapping, so its fields mean something only in the
            // finished case.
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

// Feeds hand-made buffers to the static decoder, so no device is needed. Counts up to 64 are taken
// as they are; 65 and the largest 32-bit value both come down to 64.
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
        // Fills every slot regardless of the count, so the decoder must cut off by the count and
        // not by the content.
        for (std::uint32_t i = 0; i < CudaRenderDevice::maxPickRecords; ++i)
        {
            const float distance = float(i + 1);
            // Skips the 4-byte count and the records before this one, then writes the distance 8
            // bytes into the record. Record 0 thus has its distance at byte 12.
            std::memcpy(content.data() + 4 + i * sizeof(PickRecord) + 8, &distance, 4);
        }
        const std::vector<PickRecord> records = CudaRenderDevice::pickRecordsOf(content);
        ASSERT_EQ(records.size(), c.records) << c.count;
        if (!records.empty())
        {
            // Slot i holds the distance i + 1, so with 2 records the last one must read 2, and
            // with 64 it must read 64. A wrong offset or stride would show up here.
            EXPECT_EQ(records.back().distance, float(records.size()));
        }
    }
}

// Checks that a pick which meets nothing succeeds with an empty list, and that each of the three
// failing steps also empties the list and writes its own line.
TEST_F(CudaRenderDeviceLaunchesTest, PickFailuresLeaveAnEmptyList)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        // Filled beforehand, because an empty list would prove nothing about the clearing.
        std::vector<PickRecord> hits(3);
        // Nothing uploaded: the ray meets no surface.
        EXPECT_TRUE(device.pick(10, 10, true, hits, 0.01f));
        EXPECT_THAT(hits, IsEmpty());
        // The pick above has already allocated the buffer that is kept between picks. Binding anew
        // makes the next pick allocate again, without which the first fault below would never be
        // met.
        device.unbind();
        ASSERT_TRUE(device.bind());

        const struct
        {
            // The order matters: the allocation fault comes first, while there is no buffer yet.
            // The launch case then allocates it successfully, and the download case finds it in
            // place.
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
    // A 2 x 2 grid one unit behind the origin; a camera 3 in front of the origin meets it at 4.
    const sceneTest::MeshAttributes mesh = sceneTest::grid(2, 2, -1, -1);
    RefPtr<MeshSceneGraphNode> node = sceneTest::meshNode(mesh);
    RefPtr<TransformSceneGraphNode> placed = sceneTest::transformNode(node.get(), {sceneTest::translation(0, 0, -1)});
    RefPtr<GroupSceneGraphNode> root = sceneTest::groupNode({placed.get()});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);
    withBoundDevice([&](CudaRenderDevice& device) {
        const GeometryData& data = compiled.data;
        // The slots follow the order of the arrays: nodes, primitive references, instance
        // transforms, primitive data and UV data in 1 to 5. The pick can only hit the grid if all
        // that exist are uploaded.
        ASSERT_TRUE(uploadArray(device, 1, data.bvhNodes) && uploadArray(device, 2, data.primitiveRefs) &&
                    uploadArray(device, 3, data.instanceTransforms) && uploadArray(device, 4, data.primitiveData) &&
                    uploadArray(device, 5, data.uvData));
        const struct
        {
            Zizuza::Vec3<float> target;
            bool autoFocus;
            float expectedFocus; // 0: the block's own
        } cases[] = {
            {{0, 0, 0}, true, 4.0f},
            {{0, 0, 0}, false, 0.0f},
            {{0, 0, 6}, true, 0.0f}, // looking away: a miss
        };
        for (const auto& c : cases)
        {
            // 801 x 601 picks at pixel (400, 300), the middle of the film.
            const KernelCamera camera = lookingAt({0, 0, 3}, c.target, 801, 601);
            // With auto focus on, the upload itself picks at the centre pixel and puts the hit
            // distance into the camera it writes to the device.
            ASSERT_TRUE(device.uploadCamera(camera, 801, 601, c.autoFocus, false));
            std::vector<std::uint8_t> uploaded(KernelCamera::kernelImageSize);
            const ModuleGlobal& global = device.moduleGlobal(CudaRenderDevice::CAMERA);
            // Reads the camera back from the module's global, so the comparison covers what
            // kernels would see and not just the host copy.
            ASSERT_TRUE(device.copyMemory(uploaded.data(), DeviceMemory{global.ptr, global.size}, false));
            std::vector<std::uint8_t> expected(camera.kernelImage(), camera.kernelImage() + uploaded.size());
            float focus = 0;
            // The focus distance sits at byte 448 of the kernel's camera image.
            std::memcpy(&focus, uploaded.data() + 448, 4);
            if (c.expectedFocus > 0)
            {
                EXPECT_NEAR(focus, c.expectedFocus, 1e-4f);
                // The measured focus has passed its tolerance check and is now copied into the
                // expectation, so every other byte can be compared exactly. Where no new focus is
                // expected, the upload must equal the camera's own image in full.
                std::memcpy(expected.data() + 448, &focus, 4);
            }
            EXPECT_EQ(uploaded, expected) << c.autoFocus << " " << c.target.z;
        }
    });
}

// Each operation first succeeds or is prepared for, then has its kernel launch fail, and must
// return false with one line in the log.
TEST_F(CudaRenderDeviceLaunchesTest, WhitePointAndPostProcessingFailuresAreReported)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(32, 16, false, passSet({RENDER_PASS_BEAUTY}), false));
        // The white point pick and post-processing both use these buffers, so they have to exist
        // before either is called.
        ASSERT_TRUE(device.setPostProcessing(32, 16));
        ImagerParams::Block imager{};
        float colour[3] = {-1, -1, -1};
        EXPECT_TRUE(device.pickWhitePoint(imager, 4, 4, 32, 16, colour));

        cudaStandIn::failLaunch("do_pick_white_point", 1);
        EXPECT_FALSE(device.pickWhitePoint(imager, 4, 4, 32, 16, colour));
        EXPECT_EQ(countLinesContaining("device 0: white point picking failed"), 1);
        cudaStandIn::clearFaults();

        PostProcSettingsFields settings;
        settings.enabled = 1;
        settings.bloomPower = 1.0f;
        EXPECT_TRUE(device.runPostProcessing(imager, settings, 32, 16, 0, false));
        cudaStandIn::failLaunch("do_postprocconvert", 1);
        EXPECT_FALSE(device.runPostProcessing(imager, settings, 32, 16, 0, false));
        EXPECT_EQ(countLinesContaining("device 0: failed to run post-processing"), 1);
        cudaStandIn::clearFaults();

        RenderResult result;
        // Both tone mapping kernels are set to fail, so the test does not depend on which one the
        // empty imager block selects.
        cudaStandIn::failLaunch("do_simpletonemap", 1);
        cudaStandIn::failLaunch("do_cameratonemap", 1);
        EXPECT_FALSE(device.runToneMapping(imager, 32, 16, 1, RENDER_PASS_BEAUTY, false, result));
        EXPECT_EQ(countLinesContaining("device 0: railed to run tone mapping"), 1);
        cudaStandIn::clearFaults();
    });
}

// Checks the number of kernel launches as well as the images: tone mapping for both output
// formats, then a complete post-processing run.
TEST_F(CudaRenderDeviceLaunchesTest, ToneMappingAndPostProcessingRunTheirKernels)
{
    withBoundDevice([](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(64, 48, true, passSet({RENDER_PASS_BEAUTY, RENDER_PASS_ENVIRONMENT}), false));
        ASSERT_TRUE(device.setPostProcessing(64, 48));
        const struct
        {
            bool hdr;
            // A low dynamic range image is done in one slice, a high dynamic range one in four,
            // and each slice is launched and downloaded separately.
            std::size_t launches;
            ImageType type;
        } cases[] = {{false, 1, LDR_RGBA}, {true, 4, HDR_RGBA}};
        for (const auto& c : cases)
        {
            const ImagerParams::Block imager = neutralBlock(c.hdr);
            RenderResult image;
            cudaStandIn::clearLogs();
            ASSERT_TRUE(device.runToneMapping(imager, 64, 48, 1, RENDER_PASS_BEAUTY, true, image));
            EXPECT_EQ(launchesOf("do_cameratonemap"), c.launches);
            EXPECT_EQ(cudaStandIn::calls("cuMemcpy2D").size(), c.launches) << "one download per slice";
            EXPECT_EQ(image.type(), c.type);
            EXPECT_EQ(image.width(), 64u);
            EXPECT_EQ(image.height(), 48u);
        }

        // Without glare rays: conversion, hot pixels and ten bloom steps for each channel.
        PostProcSettingsFields settings;
        settings.enabled = 1;
        settings.bloomPower = 1.0f;
        settings.glarePower = 1.0f;
        settings.glareRayAmount = 0;
        // The map below is compared as a whole, so launches from the tone mapping cases must be
        // gone first.
        cudaStandIn::clearLogs();
        // The film was set up with alpha and an environment pass, so asking for the environment
        // here finds both buffers.
        ASSERT_TRUE(device.runPostProcessing(neutralBlock(false), settings, 64, 48, 0, true));
        // Three channels with ten steps each make 30 additions. Each step blurs twice in x and
        // twice in y, giving 60 of either, while conversion and hot pixel removal run once per
        // channel.
        const std::map<std::string, std::size_t> expected = {
            {"do_postprocconvert", 3}, {"do_postprochotpixel", 3}, {"do_postprocblurx", 60},
            {"do_postprocblury", 60},  {"do_postprocadd", 30}};
        EXPECT_EQ(launchCounts(), expected);
    });
}
