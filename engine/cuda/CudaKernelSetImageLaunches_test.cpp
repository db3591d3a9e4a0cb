// The kernel set's image and utility launches against the CPU driver: their launch sequences,
// the checks before any launch, failures injected into bindings, launches and downloads, and
// the texture bindings undone on every way out.
#include "cuda/CudaKernelSet.h"

#include "cuda/KernelSetTestSupport.h"
#include "image/BlendableImage.h"

#include <gtest/gtest.h>

using namespace kernelSetTest;

namespace kernelSetImageTest {

// Kept an aggregate so that log records and the expected lists can be written as brace
// initialisers. Equality covers the kernel name and the x and y sizes of grid and block.
struct Launch
{
    std::string kernel;
    std::uint32_t gridX, gridY, blockX, blockY;
    bool operator==(const Launch& other) const
    {
        return kernel == other.kernel && gridX == other.gridX && gridY == other.gridY && blockX == other.blockX &&
               blockY == other.blockY;
    }
};

// gtest finds this operator by argument-dependent lookup, so it has to stay in the namespace of
// Launch; without it a failed comparison prints raw bytes.
std::ostream& operator<<(std::ostream& out, const Launch& launch)
{
    return out << launch.kernel << " grid " << launch.gridX << "x" << launch.gridY << " block " << launch.blockX
               << "x" << launch.blockY;
}

// Returns everything launched since the last clearLogs, in launch order. A test that runs several
// launches has to clear the log between them or it compares the earlier ones too.
std::vector<Launch> launches()
{
    std::vector<Launch> result;
    for (const cudaStandIn::LaunchRecord& record : cudaStandIn::launchLog())
        result.push_back({record.kernel, record.grid[0], record.grid[1], record.block[0], record.block[1]});
    return result;
}

std::vector<std::string> kernelNames()
{
    std::vector<std::string> names;
    for (const cudaStandIn::LaunchRecord& record : cudaStandIn::launchLog())
        names.push_back(record.kernel);
    return names;
}

// One channel's conversion, hot-pixel filter and ten bloom steps.
std::vector<std::string> bloomSequence()
{
    // Two launches, then ten steps of five, make 52 for a channel. Three channels give the 156
    // that the post-processing tests count with.
    std::vector<std::string> names = {"do_postprocconvert", "do_postprochotpixel"};
    for (int step = 0; step < 10; ++step)
        for (const char* name :
             {"do_postprocblurx", "do_postprocblury", "do_postprocblurx", "do_postprocblury", "do_postprocadd"})
            names.push_back(name);
    return names;
}

} // namespace kernelSetImageTest

using namespace kernelSetImageTest;

class KernelSetImageTest : public KernelSetFixture
{
protected:
    // The base fixture comes first because it provides the set and the device used here. The log
    // is cleared last, so that launches and driver calls counted by a test are its own and not
    // those of binding and allocating.
    void SetUp() override
    {
        KernelSetFixture::SetUp();
        ASSERT_TRUE(set->bind());
        filmMemory = bound->device.allocPitchedMemory(16, 64, 48);
        weights = bound->device.allocPitchedMemory(16, 64, 48);
        // Four elements for each of the 64 film columns, since float output stores four floats per
        // pixel. A 60-pixel request fills 240 of the 256 elements in a row.
        output = bound->device.allocPitchedMemory(4, 64 * 4, 48);
        ASSERT_FALSE(output.empty());
        cudaStandIn::clearLogs();
    }

    // Undoes SetUp in reverse: the buffers go back through bound->device before the base fixture
    // is torn down.
    void TearDown() override
    {
        for (DeviceMemory& memory : memories)
            bound->device.freeMemory(memory);
        for (PitchedDeviceMemory* memory : {&filmMemory, &weights, &output})
            bound->device.freePitchedMemory(*memory);
        KernelSetFixture::TearDown();
    }

    // Allocates a linear buffer that TearDown frees, so a test must not free it itself. The handle
    // is returned by value because a later call can grow the vector and would invalidate a
    // reference into it.
    DeviceMemory memory(std::uint64_t bytes)
    {
        memories.push_back(bound->device.allocMemory(bytes));
        return memories.back();
    }

    // The request points at the fixture's own parameter block, so it stays valid after this
    // returns, but the next call rewrites that block for earlier requests as well. The output is
    // 60 wide on a 64-wide film, which leaves the last block or slice only partly filled.
    CudaKernelSet::TonemapRequest tonemapRequest(bool floatOutput, bool simple)
    {
        imager = ImagerParams::Block{};
        imager.flags = simple ? ImagerParams::unitExposureFlag : 0;
        imager.applyToneMapping = 1;
        imager.hdrOutput = floatOutput ? 1 : 0;
        CudaKernelSet::TonemapRequest request;
        request.imager = &imager;
        request.film = filmMemory;
        request.weights = weights;
        request.output = output;
        request.outputWidth = 60;
        request.outputHeight = 48;
        return request;
    }

    // True when none of the three texture references still holds pitched memory. It is meant to be
    // asked after successful and failed launches alike.
    bool bindingsUndone() const
    {
        return set->filmTexture.pitchedMemory.empty() && set->weightsTexture.pitchedMemory.empty() &&
               set->alphaTexture.pitchedMemory.empty();
    }

    PitchedDeviceMemory filmMemory, weights, output;
    std::vector<DeviceMemory> memories;
    // Held by address in the tone map and post-processing requests, so it has to outlive them.
    // Tests that never call tonemapRequest use it zeroed.
    ImagerParams::Block imager{};
};

TEST_F(KernelSetImageTest, ColourTablesRunOneBlockEach)
{
    const std::array<DeviceMemory, 3> transfer = {memory(680), memory(680), memory(680)};
    std::array<DeviceMemory, 7> colours;
    for (DeviceMemory& table : colours)
        table = memory(128);
    EXPECT_TRUE(set->launchInitSpectrum1(memory(900 * 16), 900, 340, transfer));
    EXPECT_TRUE(set->launchInitSpectrum2(memory(4096), memory(4096), 32, colours));
    // The element count becomes the block width, 340 and 32, with a single block in the grid.
    EXPECT_EQ(launches(), (std::vector<Launch>{{"initSpectrum1", 1, 1, 340, 1}, {"initSpectrum2", 1, 1, 32, 1}}));
}

TEST_F(KernelSetImageTest, PickChecksItsBufferAndUploadsItsOwnParameters)
{
    const DeviceMemory matrices = memory(256);
    // 3072 bytes is not the size the pick expects. The call has to fail with one log line and
    // leave the launch log empty, so the check comes before the launch.
    EXPECT_FALSE(set->launchPick(memory(3072), matrices, 3, 4, 1, 0.25f));
    EXPECT_EQ(countLinesContaining("Allocated CUDA pick data has incorrect size"), 1);
    EXPECT_TRUE(cudaStandIn::launchLog().empty());

    const bool picked = set->launchPick(memory(CudaKernelSet::pickBufferBytes), matrices, 3, 4, 1, 0.25f);
    EXPECT_TRUE(picked || !standIns.standsIn("do_pick"));
    EXPECT_EQ(launches(), (std::vector<Launch>{{"do_pick", 1, 1, 1, 1}}));
    const KernelParamsImage image = uploadedParams();
    EXPECT_EQ(kernelParam<float>(image, kernelParams::rayEpsilon), 0.25f);
    EXPECT_EQ(kernelParam<std::uint64_t>(image, kernelParams::instanceMatrices), matrices.ptr);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kernelParams::noInstances), 1u);
    std::size_t nonZero = 0;
    for (std::uint8_t byte : image)
        nonZero += byte != 0 ? 1 : 0;
    // An upper bound, not an exact count: four bytes for the float, eight for the pointer and one
    // for the instance count of 1. Bytes inside those values may be zero themselves, as two of the
    // four in 0.25f are, hence the less-or-equal.
    EXPECT_LE(nonZero, 4u + 8u + 1u) << "everything else is zero";
}

TEST_F(KernelSetImageTest, WhitePointPickBindsTheFilmOnlyForItsLaunch)
{
    const bool picked = set->launchWhitePointPick(memory(12), 5, 6, imager, filmMemory, memory(64), 64, 48);
    EXPECT_TRUE(picked || !standIns.standsIn("do_pick_white_point"));
    EXPECT_EQ(launches(), (std::vector<Launch>{{"do_pick_white_point", 1, 1, 1, 1}}));
    EXPECT_TRUE(bindingsUndone());

    // Drops the successful launch from the log, so that the empty log expected below speaks for
    // the failing call alone.
    cudaStandIn::clearLogs();
    cudaStandIn::failCall("cuTexRefSetAddress2D", 1, CUDA_ERROR_INVALID_VALUE);
    EXPECT_FALSE(set->launchWhitePointPick(memory(12), 5, 6, imager, filmMemory, memory(64), 64, 48));
    EXPECT_EQ(countLinesContaining("device 0: failed to set up film for white point picking"), 1);
    EXPECT_TRUE(cudaStandIn::launchLog().empty());
}

TEST_F(KernelSetImageTest, TonemapLaunchesOneSliceForBytesAndFourForFloats)
{
    // Blocks are 8 by 16 pixels. Byte output covers 60 columns with 8 blocks and 48 rows with 3,
    // in one launch. Float output goes in slices of 2 blocks, or 16 pixels, so 60 pixels take four
    // launches. Three slices download 16 * 4 = 64 floats per row and the last one 12 * 4 = 48.
    const struct
    {
        bool floatOutput;
        bool simple;
        std::vector<Launch> expected;
        std::vector<std::uint32_t> downloadWidths; // elements
    } rows[] = {
        {false, true, {{"do_simpletonemap", 8, 3, 8, 16}}, {60}},
        {false, false, {{"do_cameratonemap", 8, 3, 8, 16}}, {60}},
        {true,
         false,
         {{"do_cameratonemap", 2, 3, 8, 16},
          {"do_cameratonemap", 2, 3, 8, 16},
          {"do_cameratonemap", 2, 3, 8, 16},
          {"do_cameratonemap", 2, 3, 8, 16}},
         {64, 64, 64, 48}},
    };
    for (const auto& row : rows)
    {
        cudaStandIn::clearLogs();
        BlendableImage destination;
        CudaKernelSet::TonemapRequest request = tonemapRequest(row.floatOutput, row.simple);
        EXPECT_TRUE(set->launchTonemap(request, destination));
        EXPECT_EQ(launches(), row.expected);
        EXPECT_EQ(destination.type(), row.floatOutput ? HDR_RGBA : LDR_RGBA);
        EXPECT_EQ(destination.width(), 60u);
        EXPECT_EQ(destination.height(), 48u);
        EXPECT_FALSE(destination.isLinear());
        const std::vector<cudaStandIn::CallRecord> downloads = cudaStandIn::calls("cuMemcpy2D");
        ASSERT_EQ(downloads.size(), row.downloadWidths.size());
        // Both output kinds use four-byte elements: a full float slice is 64 * 4 = 256 bytes wide,
        // the last one 192, and the byte image 60 * 4 = 240.
        for (std::size_t i = 0; i < downloads.size(); ++i)
            EXPECT_NE(downloads[i].arguments.find("WidthInBytes=" + std::to_string(row.downloadWidths[i] * 4)),
                      std::string::npos)
                << downloads[i].arguments;
        EXPECT_TRUE(bindingsUndone());
    }
}

TEST_F(KernelSetImageTest, TonemapFailuresUndoTheirBindings)
{
    // Pitched memory is not tracked by the fixture's list, so this test frees it itself at the
    // end.
    PitchedDeviceMemory alphaFilm = bound->device.allocPitchedMemory(4, 64, 48);
    // The use number picks the binding that fails, which fixes their order as film, weights, alpha
    // film. The download row has to stay last, because the launch count after the loop reads the
    // log that this row leaves: one slice launched and downloaded, a second launched whose
    // download failed.
    const struct
    {
        const char* call;
        unsigned use;
        const char* line;
    } rows[] = {
        {"cuTexRefSetAddress2D", 1, "device 0: failed to set up film for tone mapping"},
        {"cuTexRefSetAddress2D", 2, "device 0: failed to set up weights for tone mapping"},
        {"cuTexRefSetAddress2D", 3, "device 0: failed to set up a-film for tone mapping"},
        {"cuMemcpy2D", 2, "device 0: failed to download tone map result"},
    };
    for (const auto& row : rows)
    {
        cudaStandIn::clearLogs();
        clearLines();
        cudaStandIn::failCall(row.call, row.use, CUDA_ERROR_INVALID_VALUE);
        BlendableImage destination;
        CudaKernelSet::TonemapRequest request = tonemapRequest(true, false);
        // tonemapRequest leaves the alpha film unset; the third row needs it for a third binding
        // to fail.
        request.alphaFilm = alphaFilm;
        EXPECT_FALSE(set->launchTonemap(request, destination)) << row.line;
        EXPECT_EQ(countLinesContaining(row.line), 1) << row.line;
        EXPECT_TRUE(bindingsUndone()) << row.line;
        // Removes the injected fault so that it cannot reach into the next row.
        cudaStandIn::clearFaults();
    }
    // The failed second download skipped the last two slices.
    EXPECT_EQ(cudaStandIn::launchLog().size(), 2u);

    cudaStandIn::clearLogs();
    // Here the kernel itself fails rather than a driver call around it. The result must not be
    // downloaded, and the textures must still be released.
    cudaStandIn::failLaunch("do_cameratonemap", 1);
    BlendableImage destination;
    EXPECT_FALSE(set->launchTonemap(tonemapRequest(false, false), destination));
    EXPECT_TRUE(cudaStandIn::calls("cuMemcpy2D").empty());
    EXPECT_TRUE(bindingsUndone());
    cudaStandIn::clearFaults();
    bound->device.freePitchedMemory(alphaFilm);
}

class KernelSetPostProcessTest : public KernelSetImageTest
{
protected:
    // Each call allocates new work buffers of four bytes per pixel, which live until TearDown. The
    // width is widened to 64 bits before multiplying, so the byte count cannot wrap in 32 bits.
    CudaKernelSet::PostProcessRequest postRequest(std::uint32_t width, std::uint32_t height, std::int32_t stereo,
                                                  std::int32_t rays)
    {
        CudaKernelSet::PostProcessRequest request;
        request.imager = &imager;
        request.settings.enabled = 1;
        request.settings.bloomPower = 1.0f;
        request.settings.glarePower = 0.5f;
        request.settings.glareRayAmount = rays;
        request.settings.glareAngle = 15.0f;
        request.settings.glareBlur = 0.1f;
        request.filmWidth = width;
        request.filmHeight = height;
        request.stereoOutput = stereo;
        request.film = filmMemory;
        request.environment = filmMemory;
        request.alpha = weights;
        for (DeviceMemory& work : request.work)
            work = memory(std::uint64_t{width} * height * 4);
        return request;
    }
};

TEST_F(KernelSetPostProcessTest, GlareAmountZeroRunsConversionHotPixelAndBloomOnly)
{
    EXPECT_TRUE(set->postProcess(postRequest(64, 48, 0, 0)));
    std::vector<std::string> expected;
    for (int channel = 0; channel < 3; ++channel)
    {
        const std::vector<std::string> bloom = bloomSequence();
        expected.insert(expected.end(), bloom.begin(), bloom.end());
    }
    EXPECT_EQ(kernelNames(), expected);
    // The expected value borrows the launch's own kernel name, so only the geometry is compared:
    // 64 / 8 = 8 and 48 / 16 = 3 blocks for every launch.
    for (const Launch& launch : launches())
        EXPECT_EQ(launch, (Launch{launch.kernel, 8, 3, 8, 16}));
    // One fill for the whole call, not one for each of the three channels.
    EXPECT_EQ(cudaStandIn::calls("cuMemsetD8").size(), 1u) << "the sum buffer starts at zero";
}

TEST_F(KernelSetPostProcessTest, GlareRaysAddTheirDirections)
{
    EXPECT_TRUE(set->postProcess(postRequest(64, 48, 0, 2)));
    const std::vector<std::string> names = kernelNames();
    // Each ray adds 32 launches to a channel's 52: conversion, hot-pixel filter and ten steps of
    // three. Two rays on three channels make 3 * 116 = 348. The assertion also guards the indexing
    // below, which reaches 83.
    ASSERT_EQ(names.size(), 3u * (52 + 2 * 32));
    // After the first channel's bloom: conversion again, then ten steps of two directions and a sum.
    EXPECT_EQ(names[52], "do_postprocconvert");
    EXPECT_EQ(names[53], "do_postprochotpixel");
    for (int step = 0; step < 10; ++step)
    {
        // Only the prefix is compared, so the test does not fix which glare kernel serves which
        // direction.
        EXPECT_TRUE(names[54 + 3 * step].find("do_postprocglare") == 0) << names[54 + 3 * step];
        EXPECT_TRUE(names[55 + 3 * step].find("do_postprocglare") == 0);
        EXPECT_EQ(names[56 + 3 * step], "do_postprocadd");
    }
}

TEST_F(KernelSetPostProcessTest, StereoModesSplitTheFilmIntoTiles)
{
    // Grids round up: 50 columns need 7 blocks of 8, and 100 need 13. With 101 columns the halves
    // differ by one, yet 50 and 51 both round to 7.
    const struct
    {
        std::uint32_t width, height;
        std::int32_t stereo;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tileGrids;
    } rows[] = {
        {100, 32, 3, {{7, 2}, {7, 2}}},   // halves of 50 columns
        {100, 32, 5, {{13, 1}, {13, 1}}}, // halves of 16 rows
        {100, 32, 1, {{13, 2}}},
        {101, 32, 3, {{7, 2}, {7, 2}}},   // 50 and 51 columns
    };
    for (const auto& row : rows)
    {
        cudaStandIn::clearLogs();
        EXPECT_TRUE(set->postProcess(postRequest(row.width, row.height, row.stereo, 0)));
        const std::vector<Launch> all = launches();
        ASSERT_EQ(all.size(), 156u * row.tileGrids.size());
        // Tiles run one after the other, each with all its three channels, so tile n starts at
        // launch n * 156. Only that first launch is checked for its grid.
        for (std::size_t tile = 0; tile < row.tileGrids.size(); ++tile)
        {
            const Launch& first = all[tile * 156];
            EXPECT_EQ(first.kernel, "do_postprocconvert");
            EXPECT_EQ(first.gridX, row.tileGrids[tile].first) << row.stereo;
            EXPECT_EQ(first.gridY, row.tileGrids[tile].second) << row.stereo;
        }
    }
}

TEST_F(KernelSetPostProcessTest, OffOrEmptyOrInvalidTiles)
{
    CudaKernelSet::PostProcessRequest off = postRequest(64, 48, 0, 0);
    off.settings.enabled = 0;
    EXPECT_TRUE(set->postProcess(off));
    CudaKernelSet::PostProcessRequest noWork = postRequest(64, 48, 0, 0);
    // Clears the request's handle only; the buffer is still in the fixture's list and gets freed
    // there. A missing work buffer counts as nothing to do, not as a failure, just like the
    // disabled setting above.
    noWork.work[1] = {};
    EXPECT_TRUE(set->postProcess(noWork));
    EXPECT_TRUE(cudaStandIn::launchLog().empty());

    // A film one pixel wide has no left half in side-by-side stereo.
    EXPECT_FALSE(set->postProcess(postRequest(1, 48, 3, 0)));
    EXPECT_EQ(countLinesContaining("invalid post-processing tile (0, 0) x"), 1);
    EXPECT_EQ(cudaStandIn::launchLog().size(), 156u) << "the valid right half still runs";

    // A refused launch skips the tile's remaining launches; a kernel failing on the device
    // shows at the tile's synchronisation.
    cudaStandIn::clearLogs();
    // The fourth launch is refused by the driver and never enters the log, which leaves three. The
    // tile is given up before its synchronisation, so no synchronise call may appear.
    cudaStandIn::failCall("cuLaunchKernel", 4, CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES);
    EXPECT_FALSE(set->postProcess(postRequest(64, 48, 0, 0)));
    EXPECT_EQ(cudaStandIn::launchLog().size(), 3u);
    EXPECT_TRUE(cudaStandIn::calls("cuCtxSynchronize").empty());

    // A kernel failing on the device ends the context's use: the launches after it are refused.
    cudaStandIn::clearLogs();
    // The first vertical blur is again the fourth launch, but now it is accepted and fails while
    // running.
    cudaStandIn::failLaunch("do_postprocblury", 1);
    EXPECT_FALSE(set->postProcess(postRequest(64, 48, 0, 0)));
    EXPECT_LT(cudaStandIn::launchLog().size(), 156u);
    // 719 is the driver's code for a kernel that failed while running. More than one call may
    // report it, so the count is a minimum.
    EXPECT_GE(countLinesContaining("CUDA error 719"), 1);
    cudaStandIn::clearFaults();
}

TEST_F(KernelSetImageTest, EnvironmentTableNeedsItsSizeAndRunsItsKernels)
{
    // For a 2 x 2 environment 257 floats are refused and the 258 used further down are accepted,
    // so this sits one element below the limit.
    EXPECT_FALSE(set->launchEnvironmentCdf(2, 2, memory(257 * 4)));
    EXPECT_EQ(countLinesContaining("Data block for environment sampling function too small."), 1);
    // A zero width is refused even with a block that has room to spare.
    EXPECT_FALSE(set->launchEnvironmentCdf(0, 2, memory(1024)));
    EXPECT_TRUE(cudaStandIn::launchLog().empty());

    // Rows' values first, then the pixels' weights, which the prefix sum turns into offsets.
    const DeviceMemory table = memory(258 * 4);
    // The first two elements belong to the two rows, so the four pixels' weights 1, 2, 3, 4 start
    // at index 2.
    std::vector<float> values(258, 0.0f);
    values[2] = 1.0f;
    values[3] = 2.0f;
    values[4] = 3.0f;
    values[5] = 4.0f;
    ASSERT_TRUE(bound->device.copyMemory(values.data(), table, true));
    // A black 2 x 2 environment, for environment kernels that read its size from the module.
    ModuleGlobal environment{"cu_environment", "environment"};
    ASSERT_TRUE(bound->device.initGlobal(environment));
    const std::uint32_t record[3] = {0xFFFF, 2, 2};
    ASSERT_TRUE(bound->device.uploadGlobal(environment, record, sizeof record));
    // Seeding the table and the environment also goes through the driver. Clearing here keeps
    // those calls, the table's allocation above all, out of the counts at the end.
    cudaStandIn::clearLogs();
    const bool built = set->launchEnvironmentCdf(2, 2, table);
    EXPECT_TRUE(built || !standIns.standsIn("sampleForEnvironmentCdf"));
    EXPECT_EQ(launches(), (std::vector<Launch>{{"sampleForEnvironmentCdf", 1, 1, 16, 16},
                                               {"do_cumsum_scan_blocks", 1, 1, 128, 1},
                                               {"fillMarginalEnvironmentCdf", 1, 1, 256, 1},
                                               {"normalizeEnvironmentCdf", 1, 1, 16, 16}}));
    if (standIns.standsIn("sampleForEnvironmentCdf") && standIns.standsIn("normalizeEnvironmentCdf"))
    {
        ASSERT_TRUE(bound->device.copyMemory(values.data(), table, false));
        // Each pixel gets the sum of the weights before it, without its own: 0, 1, 1 + 2 = 3, 1 +
        // 2 + 3 = 6. The total of 10 does not appear.
        EXPECT_EQ(std::vector<float>(values.begin() + 2, values.begin() + 6), (std::vector<float>{0, 1, 3, 6}));
    }
    EXPECT_EQ(cudaStandIn::calls("cuMemAlloc").size(), 1u);
    EXPECT_EQ(cudaStandIn::calls("cuMemFree").size(), 1u) << "the scratch is freed";
}
