// The CUDA render thread: how it prepares tone mapping for each pass and kernel, and its life on
// a device of the CPU driver.
#include "cuda/CudaRenderThread.h"

#include "cuda/CudaRenderDeviceTestSupport.h"
#include "nodes/NodeTypes.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"
#include "render/RenderEngine.h"
#include "render/RenderPassSettingsData.h"
#include "render/RenderTarget.h"

#include <gtest/gtest.h>

namespace cudaRenderThreadTest {

// Pins the flags word by channel number, because toneMapSetup passes the same values on to the
// imager for info kernels: channel 3 gives 0x23 here and again in the Z depth case below.
TEST(CudaRenderThreadInfoFlags, FollowTheChannelTableAndMarkUnknownChannelsAsInfoImages)
{
    // The position in this array is the channel number, so channel 2 expects 0x22 and channel 4
    // expects 0x20. Inserting a value shifts the expectation of each channel after it.
    const std::int32_t expected[] = {0x21, 0x21, 0x22, 0x23, 0x20, 0x23, 0x21, 0x20,
                                     0x21, 0x20, 0x20, 0x21, 0x20, 0x20, 0x20};
    for (std::int32_t channel = 0; channel < 15; ++channel)
        EXPECT_EQ(CudaRenderThread::infoFlags(channel), expected[channel]) << channel;
    // 15 is the first number past the table and -1 the first before it. Both must give plain 0x20,
    // so the lookup has to check both ends of its range.
    EXPECT_EQ(CudaRenderThread::infoFlags(15), 0x20);
    EXPECT_EQ(CudaRenderThread::infoFlags(-1), 0x20);
}

TEST(CudaRenderThreadToneMapSetup, ExposureVignettingAndPostProcessingPerPassAndKernel)
{
    // Exposure 2 and vignetting 0.5 differ from the neutral 1 and 0, so a case shows whether the
    // setup kept the imager's value or replaced it.
    ImagerSettingsData imagerSettings;
    imagerSettings.exposure = 2.0f;
    imagerSettings.gamma = 2.2f;
    imagerSettings.vignetting = 0.5f;
    ImagerParams imager;
    imager.update(imagerSettings, false, 0);

    KernelSettingsData pathTracing;
    pathTracing.nodeType = NT_KERN_PATHTRACING;
    KernelSettingsData info;
    info.nodeType = NT_KERN_INFO;
    // The three ranges differ so that each channel proves which one it divides by: 1/10 gives 0.1
    // for channel 3, 1/4 gives 0.25 for channel 5 and 1/2 gives 0.5 for channel 11.
    info.info.zDepthMax = 10.0f;
    info.info.uvMax = 4.0f;
    info.info.maxSpeed = 2.0f;

    RenderPassWipeData beautyOnly;
    RenderPassWipeData withPostProcPass;
    // The presence of this pass in the set moves post-processing away from the beauty pass, which
    // is why the same beauty case appears twice with opposite results.
    withPostProcPass.passes.insert(RENDER_PASS_POST_PROC);

    using T = CudaRenderThread::TonemapType;
    struct Case
    {
        const char* name;
        const KernelSettingsData& kernel;
        std::int32_t channel;
        const RenderPassWipeData& passes;
        RenderPassId pass;
        std::uint32_t type;
        std::int32_t flags;
        float exposure;
        float vignetting;
        bool withPostProcessing;
    };
    // Info cases start from exposure 1 and not from the imager's 2, as the normals case shows.
    // Path tracing cases keep 2 except for the three shadow passes, which go back to 1. Vignetting
    // stays at 0.5 for the beauty pass alone.
    const Case cases[] = {
        {"Z depth shows a tenth", info, 3, beautyOnly, RENDER_PASS_BEAUTY, T::LDR_TONEMAP, 0x23, 0.1f, 0.5f, true},
        {"texture coordinates", info, 5, beautyOnly, RENDER_PASS_BEAUTY, T::HDR_TONEMAP, 0x23, 0.25f, 0.5f, true},
        {"motion vectors", info, 11, beautyOnly, RENDER_PASS_BEAUTY, T::LDR_TONEMAP, 0x21, 0.5f, 0.5f, true},
        {"linear output keeps unit exposure", info, 3, beautyOnly, RENDER_PASS_BEAUTY, T::HDR_TONEMAP_LINEAR, 0x23,
         1.0f, 0.5f, true},
        {"normals are unscaled", info, 0, beautyOnly, RENDER_PASS_BEAUTY, T::LDR_TONEMAP, 0x21, 1.0f, 0.5f, true},
        {"beauty", pathTracing, 0, beautyOnly, RENDER_PASS_BEAUTY, T::LDR_TONEMAP, 0, 2.0f, 0.5f, true},
        {"beauty beside its post-processing pass", pathTracing, 0, withPostProcPass, RENDER_PASS_BEAUTY,
         T::LDR_TONEMAP, 0, 2.0f, 0.5f, false},
        {"post-processing pass", pathTracing, 0, withPostProcPass, RENDER_PASS_POST_PROC, T::LDR_TONEMAP, 0, 2.0f,
         0.0f, true},
        {"layer shadows at unit exposure", pathTracing, 0, beautyOnly, RENDER_PASS_LAYER_SHADOWS, T::HDR_TONEMAP, 0,
         1.0f, 0.0f, false},
        {"black shadows", pathTracing, 0, beautyOnly, RENDER_PASS_LAYER_BLACK_SHADOWS, T::LDR_TONEMAP, 0, 1.0f, 0.0f,
         false},
        {"colour shadows", pathTracing, 0, beautyOnly, RENDER_PASS_LAYER_COLOR_SHADOWS, T::LDR_TONEMAP, 0, 1.0f, 0.0f,
         false},
        {"lighting pass", pathTracing, 0, beautyOnly, RENDER_PASS_DIFFUSE_DIRECT, T::LDR_TONEMAP, 0, 2.0f, 0.0f,
         false},
    };
    for (const Case& c : cases)
    {
        // Each case works on its own copy, because the channel is written into it and the two
        // kernels above are shared by several cases.
        KernelSettingsData kernel;
        kernel.setPayload(c.kernel.payload());
        kernel.info.infoChannel = c.channel;
        const CudaRenderThread::ToneMapSetup setup =
            CudaRenderThread::toneMapSetup(imager, kernel, c.passes, c.pass, c.type);
        EXPECT_EQ(setup.imager.flags, kernel.nodeType == NT_KERN_INFO ? c.flags : 0) << c.name;
        // The exposure may come from a division such as 1/10, so it is compared with a tolerance.
        // Vignetting is either passed through or zero and must match exactly.
        EXPECT_FLOAT_EQ(setup.imager.exposure, c.exposure) << c.name;
        EXPECT_EQ(setup.imager.vignetting, c.vignetting) << c.name;
        EXPECT_EQ(setup.withPostProcessing, c.withPostProcessing) << c.name;
        // Both HDR types ask for HDR output, but the linear one also switches tone mapping off.
        // The three types therefore give the pairs 1 and 1, 1 and 0, and 0 and 1 for these two
        // fields.
        EXPECT_EQ(setup.imager.hdrOutput, c.type != T::LDR_TONEMAP ? 1 : 0) << c.name;
        EXPECT_EQ(setup.imager.applyToneMapping, c.type != T::HDR_TONEMAP_LINEAR ? 1 : 0) << c.name;
    }
}

TEST(CudaRenderThreadToneMapSetup, ARangeThatIsNotPositiveLeavesTheExposure)
{
    ImagerParams imager;
    RenderPassWipeData passes;
    // Dividing by these ranges would give an infinite or a negative exposure. Channel 3 is used
    // because it scales by zDepthMax, so the guard is really reached.
    for (float range : {0.0f, -3.0f})
    {
        KernelSettingsData info;
        info.nodeType = NT_KERN_INFO;
        info.info.infoChannel = 3;
        info.info.zDepthMax = range;
        const CudaRenderThread::ToneMapSetup setup = CudaRenderThread::toneMapSetup(
            imager, info, passes, RENDER_PASS_BEAUTY, CudaRenderThread::LDR_TONEMAP);
        EXPECT_EQ(setup.imager.exposure, 1.0f) << range;
    }
}

// A render thread that is never started, with its device operations open to the test, which
// calls them on the device's render thread as the loop would.
class ProbeThread : public CudaRenderThread
{
public:
    using CudaRenderThread::CudaRenderThread;
    using CudaRenderThread::pickWhitePoint;
    using CudaRenderThread::renderSamples;
    using RenderThread::applyRenderData;
    using RenderThread::kernelData;

    // What a first complete snapshot brings for the launches: subsampling 1.
    void applyFirstSnapshot()
    {
        RenderTargetData snapshot;
        snapshot.changeLevel = 1;
        snapshot.options.subsampling = 1;
        // The snapshot is first handed over and then applied, both on the calling thread, since no
        // loop is running here that would pick it up.
        setRenderData(snapshot);
        applyRenderData();
    }
};

// Counts launches since the logs were last cleared, so a test has to call clearLogs before the
// part it wants to measure.
std::size_t launchesOf(const std::string& entry)
{
    std::size_t count = 0;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        count += launch.kernel == entry ? 1 : 0;
    return count;
}

class CudaRenderThreadTest : public renderDeviceTest::RenderDeviceTest
{
protected:
    // The maxima are inclusive while the window size is a plain extent: a film of 64 x 48 gives
    // maxima 63 and 47 and a size of 64 x 48. Both sides must be at least 1, as 0 - 1 wraps around
    // in unsigned arithmetic.
    static RenderWorkItem wholeFilm(std::uint32_t width, std::uint32_t height)
    {
        RenderWorkItem item;
        item.regionMax[0] = item.windowMax[0] = width - 1;
        item.regionMax[1] = item.windowMax[1] = height - 1;
        item.windowSize[0] = float(width);
        item.windowSize[1] = float(height);
        return item;
    }
};

TEST_F(CudaRenderThreadTest, IsNamedAfterItsDeviceIndex)
{
    // The devices are set up before the driver is initialised. Four of them are needed for handle
    // 3 to exist.
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0), cudaStandIn::defaultDevice(1),
                             cudaStandIn::defaultDevice(2), cudaStandIn::defaultDevice(3)});
    ASSERT_TRUE(initCudaDriver());
    CudaRenderDevice fourth(3, 3);
    RenderEngine engine;
    RenderTarget target(engine);
    const ProbeThread thread(fourth, target);
    EXPECT_EQ(thread.getThreadName(), "CUDA thread 3");
    EXPECT_EQ(&thread.renderDevice(), &fourth);
}

TEST_F(CudaRenderThreadTest, SamplesGoToTheLaunchOfTheKernelTypeAndOtherKernelsRenderNothing)
{
    struct Case
    {
        std::int32_t kernelType;
        const char* entry; // null: no launch
        const char* failureLine;
    };
    const Case cases[] = {
        {NT_KERN_PATHTRACING, "do_pathtracing", "device 0: path tracing failed"},
        {NT_KERN_DIRECTLIGHTING, "do_directlighting", "device 0: direct lighting failed"},
        {NT_KERN_INFO, "do_info", "device 0: info kernel failed"},
        {NT_KERN_PMC, nullptr, "device 0: PMC failed"},
        {NT_KERN_MATPREVIEW, nullptr, nullptr},
        {0, nullptr, nullptr},
    };
    // Empty kernel bodies are enough, since the test looks at launches, status and sample counts
    // and not at pixels.
    for (const char* entry : {"do_pathtracing", "do_directlighting", "do_info"})
        requiredKernels.standIn(entry, [](cudaStandIn::BlockContext&, void* const*) {});
    withBoundDevice([&](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(64, 48, false, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}), false));
        RenderEngine engine;
        RenderTarget target(engine);
        ProbeThread thread(device, target);
        thread.applyFirstSnapshot();
        for (const Case& c : cases)
        {
            // The kernel type is changed directly in the applied data, which saves a new snapshot
            // for each case.
            thread.kernelData().nodeType = c.kernelType;
            // A launch that fails tells which batch ran; one that succeeds adds one sample.
            for (bool failing : {false, true})
            {
                clearLines();
                cudaStandIn::clearLogs();
                if (failing && c.entry != nullptr)
                    cudaStandIn::failLaunch(c.entry, 1);
                // Starts at a value no case expects, which proves that renderSamples writes the
                // count even when it fails or launches nothing.
                float samples = -1.0f;
                const int status = thread.renderSamples(wholeFilm(64, 48), nullptr, samples, 1.0f);
                // A fault that was not used up must not reach the next round, so it is cleared
                // before the checks.
                cudaStandIn::clearFaults();
                // A kernel with an entry fails just when told to. PMC has a failure line but no
                // entry, so it fails in both rounds; the last two kernels have neither and succeed
                // with zero samples.
                const bool fails = c.failureLine != nullptr && (failing || c.entry == nullptr);
                EXPECT_EQ(status, fails ? 4 : 0) << c.kernelType << " failing " << failing;
                EXPECT_EQ(samples, c.entry != nullptr && !fails ? 1.0f : 0.0f) << c.kernelType;
                EXPECT_EQ(countLinesContaining(c.failureLine != nullptr ? c.failureLine : "failed"), fails ? 1 : 0)
                    << c.kernelType << " failing " << failing;
                // The launch is expected in the log in the failing round too, which shows that the
                // batch got as far as the driver.
                if (c.entry != nullptr)
                    EXPECT_GE(launchesOf(c.entry), 1u) << c.kernelType;
                else
                    EXPECT_THAT(cudaStandIn::launchLog(), ::testing::IsEmpty()) << c.kernelType;
            }
        }
    });
}

TEST_F(CudaRenderThreadTest, TheWhitePointIsWhiteBeforeTheFirstSampleAndForInfoAndPreviewKernels)
{
    withBoundDevice([&](CudaRenderDevice& device) {
        RenderEngine engine;
        RenderTarget target(engine);
        ProbeThread thread(device, target);
        cudaStandIn::clearLogs();
        for (std::int32_t kernelType : {NT_KERN_PATHTRACING, NT_KERN_INFO, NT_KERN_MATPREVIEW})
        {
            thread.kernelData().nodeType = kernelType;
            // Starts from a colour that is not white, so the checks below fail if pickWhitePoint
            // leaves its argument untouched.
            Zizuza::Vec3<float> colour{0.2f, 0.3f, 0.4f};
            EXPECT_EQ(thread.pickWhitePoint(3, 4, colour), 0) << kernelType;
            EXPECT_EQ(colour.x, 1.0f);
            EXPECT_EQ(colour.y, 1.0f);
            EXPECT_EQ(colour.z, 1.0f);
        }
        // White has to come from the early exit and not from a kernel that happened to return it.
        EXPECT_EQ(launchesOf("do_pick_white_point"), 0u);
    });
}

} // namespace cudaRenderThreadTest
