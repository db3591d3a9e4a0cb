// The kernel set against the CPU driver: its bind order and failures, the prefix sum, the
// banding of the render launches by priority, their pauses and interruption, and the
// parameter block each launch uploads.
#include "cuda/CudaKernelSet.h"

#include "cuda/KernelSetTestSupport.h"
#include "cuda/RenderPassBuffers.h"
#include "render/RenderEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>

using ::testing::HasSubstr;
using namespace kernelSetTest;

namespace kernelSetTest {

using Kind = CudaKernelSet::RenderKind;

// The corners are inclusive, so this is 1920 x 1080 pixels. In tiles of 8 x 16 it makes 240 x 68
// blocks, the last row only half covered; the expected grids below add up to these two numbers.
const RenderWorkItem fullHd = windowOf(0, 0, 1919, 1079);

// The common form in which a planned launch and a logged one are compared. Origins are left out,
// as originsOf checks them separately.
struct LaunchShape
{
    std::uint32_t gridX, gridY, blockX, blockY, shared;
    bool operator==(const LaunchShape& other) const
    {
        return gridX == other.gridX && gridY == other.gridY && blockX == other.blockX && blockY == other.blockY &&
               shared == other.shared;
    }
};

// Found by GoogleTest when a comparison fails, so that the message shows grids and blocks instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const LaunchShape& shape)
{
    return out << "grid " << shape.gridX << "x" << shape.gridY << " block " << shape.blockX << "x" << shape.blockY
               << " shared " << shape.shared;
}

std::vector<LaunchShape> shapesOf(const CudaKernelSet::BandPlan& plan)
{
    std::vector<LaunchShape> shapes;
    for (const CudaKernelSet::BandLaunch& launch : plan.launches)
        shapes.push_back({launch.grid[0], launch.grid[1], launch.block[0], launch.block[1], launch.sharedBytes});
    return shapes;
}

// Keeps the launch order of the log and filters by kernel, so launches of other kernels between
// the bands do not disturb the comparison.
std::vector<LaunchShape> loggedShapes(const std::string& kernel)
{
    std::vector<LaunchShape> shapes;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        if (launch.kernel == kernel)
            shapes.push_back({launch.grid[0], launch.grid[1], launch.block[0], launch.block[1], launch.sharedBytes});
    return shapes;
}

std::vector<std::string> loggedKernels()
{
    std::vector<std::string> kernels;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        kernels.push_back(launch.kernel);
    return kernels;
}

// The same shape repeated: bands of columns whose sizes the table lists.
std::vector<LaunchShape> bandsOf(const std::vector<std::uint32_t>& rows, const std::vector<std::uint32_t>& columns,
                                 std::uint32_t blockX, std::uint32_t blockY)
{
    // Rows are the outer loop because a plan finishes all columns of one band before it goes on to
    // the next. The shared size is 0, so the wireframe expectations are written out by hand.
    std::vector<LaunchShape> shapes;
    for (std::uint32_t row : rows)
        for (std::uint32_t column : columns)
            shapes.push_back({column, row, blockX, blockY, 0});
    return shapes;
}

// Pixel positions along one axis, 0 for x and 1 for y, one for each launch in plan order.
std::vector<std::int32_t> originsOf(const CudaKernelSet::BandPlan& plan, int axis)
{
    std::vector<std::int32_t> origins;
    for (const CudaKernelSet::BandLaunch& launch : plan.launches)
        origins.push_back(launch.origin[axis]);
    return origins;
}

// Puts a kernel of the test's in place of an entry's registered one for the test's length. The
// registration is overwritten in place, so modules loaded before call the test's kernel too.
class SwappedKernel
{
public:
    // Keeps the name's pointer and not a copy, so the string must outlive the object; the tests
    // pass literals.
    SwappedKernel(const char* entry, cudaStandIn::KernelFunction function) : entry(entry)
    {
        // The registered declaration must be saved before the next statement overwrites it. If
        // there was none, original keeps a null entry, and the destructor removes the test's
        // kernel instead of restoring one.
        if (const cudaStandIn::KernelDeclaration* registered = cudaStandIn::findKernel(entry))
            original = *registered;
        cudaStandIn::registerKernel({entry, {}, {0, 0, 0}, 0, function});
    }
    ~SwappedKernel()
    {
        if (original.entry != nullptr)
            cudaStandIn::registerKernel(original);
        else
            cudaStandIn::unregisterKernel(entry);
    }
    // A copy would restore the registration a second time, possibly while the first object's
    // kernel is still wanted.
    SwappedKernel(const SwappedKernel&) = delete;
    SwappedKernel& operator=(const SwappedKernel&) = delete;

private:
    const char* entry;
    cudaStandIn::KernelDeclaration original;
};

// What the sample launches found in cuParams: every block of a launch notes the caustic blur
// of the block it read.
std::mutex seenMutex;
// Blocks of a launch can run on several threads, so appending, clearing and reading all take
// seenMutex.
std::vector<float> seenCausticBlur;

void noteCausticBlur(cudaStandIn::BlockContext& block, void* const*)
{
    std::size_t bytes = 0;
    const unsigned char* params = block.global("cuParams", &bytes);
    // Stays -1 when the parameter block is absent or too short. No launch uploads that value, so
    // the comparison in the test then fails instead of passing by chance.
    float value = -1.0f;
    if (params != nullptr && bytes >= kernelParams::causticBlur + sizeof(float))
        std::memcpy(&value, params + kernelParams::causticBlur, sizeof(float));
    const std::lock_guard<std::mutex> lock(seenMutex);
    seenCausticBlur.push_back(value);
}

// Serves a pick between every two launches of a batch, as the render thread does when a client
// picks during a render.
class PickingInterrupt : public RenderPassInterrupt
{
public:
    PickingInterrupt(CudaKernelSet& set, const DeviceMemory& buffer) : set(set), buffer(buffer) {}
    bool shouldContinue() override
    {
        // The launch stands on the left of the && so that every pick runs even after one has
        // failed, while a single failure keeps picked false to the end.
        picked = set.launchPick(buffer, DeviceMemory{}, 5, 7, 1, 0.001f) && picked;
        ++calls;
        return true;
    }

    CudaKernelSet& set;
    DeviceMemory buffer;
    bool picked = true;
    int calls = 0;
};

// A restart that becomes due after a given number of blocks of a launch have started, as a
// snapshot handed to the render thread mid-launch makes it.
std::atomic<int> blocksStarted{0};

void countBlock(cudaStandIn::BlockContext&, void* const*)
{
    ++blocksStarted;
}

// Gives both answers of an interrupt from one counter: batchAbandoned can be asked while blocks
// are running, and shouldContinue, asked between launches, follows it and counts how often it was
// asked.
class RestartAfterBlocks : public RenderPassInterrupt
{
public:
    explicit RestartAfterBlocks(int blocks) : blocks(blocks) {}
    bool shouldContinue() override
    {
        ++calls;
        return !batchAbandoned();
    }
    // A negative limit never becomes due. A limit of 0 is due at once, as 0 blocks started already
    // satisfy it.
    bool batchAbandoned() const override { return blocks >= 0 && blocksStarted.load() >= blocks; }

    int blocks;
    int calls = 0;
};

// Whole numbers keep float sums exact: 70000 values of at most 9 add up to at most 630000, far
// below 2^24, so the scan can be compared for equality in whatever order it adds. The fixed seed
// makes a failure repeatable.
std::vector<float> smallIntegers(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<float> values(count);
    for (float& value : values)
        value = static_cast<float>(pick(random));
    return values;
}

} // namespace kernelSetTest

// Each plan must cover the grid of 240 x 68 exactly: 22 + 23 + 23 and 4 x 17 are both 68, and 6 x
// 40 and 8 x 30 are both 240. Lower priorities cut the same work into more and smaller launches.
TEST(KernelSetBands, FullHdWindowPerKindAndPriority)
{
    const std::vector<std::uint32_t> quarterRows = {17, 17, 17, 17}, halfRows = {34, 34};
    const struct
    {
        Kind kind;
        std::uint32_t priority;
        std::vector<LaunchShape> launches;
        // High priority has a factor of 0, which means no pause on account of priority; the other
        // two share the factor 100.
        std::uint32_t pauseFactor;
    } rows[] = {
        {Kind::PathTracing, RenderEngine::PRIORITY_HIGH, bandsOf(halfRows, {120, 120}, 8, 16), 0},
        {Kind::PathTracing, RenderEngine::PRIORITY_MEDIUM, bandsOf({22, 23, 23}, std::vector<std::uint32_t>(6, 40), 8, 16),
         100},
        {Kind::PathTracing, RenderEngine::PRIORITY_LOW, bandsOf(quarterRows, std::vector<std::uint32_t>(8, 30), 8, 16),
         100},
        {Kind::DirectLighting, RenderEngine::PRIORITY_HIGH, bandsOf({68}, {120, 120}, 8, 16), 0},
        {Kind::DirectLighting, RenderEngine::PRIORITY_MEDIUM, bandsOf(halfRows, {60, 60, 60, 60}, 8, 16), 100},
        {Kind::DirectLighting, RenderEngine::PRIORITY_LOW, bandsOf({22, 23, 23}, std::vector<std::uint32_t>(6, 40), 8, 16),
         100},
        {Kind::Info, RenderEngine::PRIORITY_HIGH, bandsOf({68}, {240}, 8, 16), 0},
        {Kind::Info, RenderEngine::PRIORITY_MEDIUM, bandsOf(halfRows, {120, 120}, 8, 16), 100},
        {Kind::Info, RenderEngine::PRIORITY_LOW, bandsOf(halfRows, {60, 60, 60, 60}, 8, 16), 100},
    };
    for (const auto& row : rows)
    {
        const CudaKernelSet::BandPlan plan = CudaKernelSet::planBands(row.kind, fullHd, 1, row.priority);
        EXPECT_EQ(shapesOf(plan), row.launches) << static_cast<int>(row.kind) << " priority " << row.priority;
        EXPECT_EQ(plan.pauseFactor, row.pauseFactor);
    }

    // Medium path tracing: columns of 40 blocks of 8 pixels, bands of 22 and 23 block rows.
    const CudaKernelSet::BandPlan medium = CudaKernelSet::planBands(Kind::PathTracing, fullHd, 1, 1);
    const std::vector<std::int32_t> columnOrigins = {0, 320, 640, 960, 1280, 1600};
    for (int band = 0; band < 3; ++band)
        for (int column = 0; column < 6; ++column)
        {
            // Six launches per band, so the launch of a band and column is at band * 6 + column.
            // The rows start at 22 * 16 = 352 and (22 + 23) * 16 = 720 pixels, which shows that
            // the shorter band comes first.
            EXPECT_EQ(medium.launches[band * 6 + column].origin[0], columnOrigins[column]);
            EXPECT_EQ(medium.launches[band * 6 + column].origin[1], std::vector<std::int32_t>({0, 352, 720})[band]);
        }
}

// Subsampling must change the threads of a block but not the pixels it covers, and small or
// shifted windows must be widened to whole tiles.
TEST(KernelSetBands, SubsamplingAndSmallWindows)
{
    // s = 4: blocks of 2 x 4 threads each covering 4 x 4 pixels; the same 240 x 68 grid.
    const CudaKernelSet::BandPlan subsampled = CudaKernelSet::planBands(Kind::PathTracing, fullHd, 4, 2);
    EXPECT_EQ(shapesOf(subsampled), bandsOf({34, 34}, {120, 120}, 2, 4));
    // Origins are in pixels of the full image, not of the subsampled one: 120 blocks of 8 pixels
    // make 960, and 34 blocks of 16 make 544.
    EXPECT_EQ(originsOf(subsampled, 0), (std::vector<std::int32_t>{0, 960, 0, 960}));
    EXPECT_EQ(originsOf(subsampled, 1), (std::vector<std::int32_t>{0, 0, 544, 544}));

    // One pixel at (5, 5): the tile around it.
    const CudaKernelSet::BandPlan pixel = CudaKernelSet::planBands(Kind::PathTracing, windowOf(5, 5, 5, 5), 1, 0);
    EXPECT_EQ(shapesOf(pixel), (std::vector<LaunchShape>{{1, 1, 8, 16, 0}}));
    EXPECT_EQ(originsOf(pixel, 0), std::vector<std::int32_t>{0});
    EXPECT_EQ(originsOf(pixel, 1), std::vector<std::int32_t>{0});

    // A window off the tile grid starts at the tile corner below it.
    const CudaKernelSet::BandPlan offset = CudaKernelSet::planBands(Kind::Info, windowOf(13, 37, 40, 50), 2, 2);
    // Counted from the tile corner at (8, 32): x up to 40 is 33 pixels, so five tiles of 8, and y
    // up to 50 is 19 pixels, so two tiles of 16. At s = 2 a block has half the threads each way.
    EXPECT_EQ(shapesOf(offset), (std::vector<LaunchShape>{{5, 2, 4, 8, 0}}));
    EXPECT_EQ(originsOf(offset, 0), std::vector<std::int32_t>{8});
    EXPECT_EQ(originsOf(offset, 1), std::vector<std::int32_t>{32});

    // No block: a reversed window or no subsampling factor.
    EXPECT_TRUE(CudaKernelSet::planBands(Kind::Info, windowOf(10, 10, 9, 20), 1, 2).launches.empty());
    // A factor of 0 must be caught before the block size is divided by it; the empty plan is what
    // the launch functions report as an invalid size.
    EXPECT_TRUE(CudaKernelSet::planBands(Kind::Info, windowOf(0, 0, 7, 7), 0, 2).launches.empty());
}

// A tile takes two wireframe blocks at s = 1, one at s = 2 and half a block at s = 4, so the 240
// tiles of a row become 480, 240 and 120. Shared memory follows the block at 8 bytes for each
// thread.
TEST(KernelSetBands, WireframeGridRoundsUpAtSubsamplingFour)
{
    const struct
    {
        std::uint32_t subsample;
        LaunchShape first;
    } rows[] = {
        {1, {480, 68, 16, 16, 16 * 16 * 8}},
        {2, {240, 68, 16, 8, 16 * 8 * 8}},
        {4, {120, 68, 16, 4, 16 * 4 * 8}},
    };
    for (const auto& row : rows)
    {
        const CudaKernelSet::BandPlan plan = CudaKernelSet::planBands(Kind::Wireframe, fullHd, row.subsample, 2);
        // The whole window goes in one launch here, even where the other kinds are split into
        // bands.
        ASSERT_EQ(plan.launches.size(), 1u);
        EXPECT_EQ(shapesOf(plan)[0], row.first) << row.subsample;
    }
    // Three blocks wide at s = 4 need one and a half wireframe blocks: the grid takes two.
    const CudaKernelSet::BandPlan narrow = CudaKernelSet::planBands(Kind::Wireframe, windowOf(0, 0, 23, 15), 4, 2);
    ASSERT_EQ(narrow.launches.size(), 1u);
    EXPECT_EQ(narrow.launches[0].grid[0], 2u);
}

class KernelSetTest : public KernelSetFixture
{
};

// The order is checked because the failure test below picks its steps by their position in it: the
// twelfth function is initSpectrum1, and the third global is cuPassParams.
TEST_F(KernelSetTest, BindsInTheModulesOrderAndUnbindsEverything)
{
    ASSERT_TRUE(set->bind());
    for (int entry = 0; entry < CudaKernelSet::ENTRY_COUNT; ++entry)
        EXPECT_TRUE(set->hasEntry(entry)) << entry;
    // One below and one past the valid range: the query must answer false there and not read
    // outside the table of entries.
    EXPECT_FALSE(set->hasEntry(-1));
    EXPECT_FALSE(set->hasEntry(CudaKernelSet::ENTRY_COUNT));

    std::vector<std::string> order;
    for (const cudaStandIn::CallRecord& call : cudaStandIn::callLog())
        if (call.call == "cuModuleGetFunction" || call.call == "cuModuleGetTexRef" || call.call == "cuModuleGetGlobal")
            order.push_back(call.arguments.substr(call.arguments.find('=') + 1));
    const std::vector<std::string> expected = {
        "do_pathtracing", "do_directlighting", "do_trace_paths", "do_cumsum_pmc_scan_blocks",
        "do_cumsum_pmc_add_offsets", "do_choose_seed_samples", "do_copy_seed_samples", "do_info", "do_wireframe",
        "do_matpreview", "do_texpreview", "filmBuffer_tex", "weightsBuffer_tex", "alphaBuffer_tex", "cuParams",
        "cuImagerParams", "initSpectrum1", "initSpectrum2", "do_cumsum_scan_blocks", "do_cumsum_add_offsets", "do_pick",
        "do_pick_white_point", "do_simpletonemap", "do_cameratonemap", "do_postprocblurx", "do_postprocblury",
        "do_postprocglarex", "do_postprocglarey", "do_postprocconvert", "do_postprochotpixel", "do_postprocadd",
        "sampleForEnvironmentCdf", "fillMarginalEnvironmentCdf", "normalizeEnvironmentCdf", "cuPassParams"};
    EXPECT_EQ(order, expected);
    for (const cudaStandIn::CallRecord& call : cudaStandIn::calls("cuFuncSetCacheConfig"))
        EXPECT_THAT(call.arguments, HasSubstr("2")) << "prefer L1";
    EXPECT_EQ(set->params.size, kernelParams::blockBytes);
    EXPECT_EQ(set->imagerParams.size, 96u);

    // Handles into the module must not survive an unbind, or a later launch could use one after
    // the module has been unloaded.
    set->unbind();
    for (int entry = 0; entry < CudaKernelSet::ENTRY_COUNT; ++entry)
        EXPECT_FALSE(set->hasEntry(entry)) << entry;
    EXPECT_EQ(set->params.ptr, 0u);
    EXPECT_EQ(set->imagerParams.ptr, 0u);
    EXPECT_EQ(set->filmTexture.texref, nullptr);
    EXPECT_EQ(set->alphaTexture.texref, nullptr);
}

// The use is the running number of that driver call within one bind. The eleven optional render
// entries come first, then the eighteen required ones from 12 to 29, so the rows test both sides
// of the border.
TEST_F(KernelSetTest, EveryRequiredStepFailsTheBindButOptionalEntriesDoNot)
{
    const struct
    {
        const char* call;
        unsigned use;
        bool binds;
    } rows[] = {
        {"cuModuleGetFunction", 1, true},   // path tracing, optional
        {"cuModuleGetFunction", 11, true},  // texture preview, optional
        {"cuModuleGetTexRef", 1, false},    // film
        {"cuModuleGetTexRef", 3, false},    // alpha film
        {"cuModuleGetGlobal", 1, false},    // cuParams
        {"cuModuleGetGlobal", 2, false},    // cuImagerParams
        {"cuModuleGetFunction", 12, false}, // init1, the first required entry
        {"cuModuleGetFunction", 29, false}, // envNorm, the last
        {"cuFuncSetCacheConfig", 20, false},
        {"cuModuleGetGlobal", 3, true}, // cuPassParams, optional
    };
    for (const auto& row : rows)
    {
        // Every row starts unbound, so that the call numbers count from the beginning of the bind.
        set->unbind();
        cudaStandIn::failCall(row.call, row.use, CUDA_ERROR_NOT_FOUND);
        EXPECT_EQ(set->bind(), row.binds) << row.call << " " << row.use;
        // A fault that was not reached would otherwise still be armed for the next row.
        cudaStandIn::clearFaults();
    }
    // A module without the pass run block renders one pass per launch.
    set->unbind();
    cudaStandIn::failCall("cuModuleGetGlobal", 3, CUDA_ERROR_NOT_FOUND);
    ASSERT_TRUE(set->bind());
    EXPECT_EQ(set->passesPerLaunch(), 1u);
    const std::vector<KernelParamsImage> twoPasses(2);
    // Two passes cannot be passed to a module that lacks the block for them, so the launch is
    // refused instead of rendering only the first.
    EXPECT_FALSE(set->launchPasses(CudaKernelSet::RenderKind::PathTracing, twoPasses, jobFor(windowOf(0, 0, 63, 47)),
                                   nullptr));
    cudaStandIn::clearFaults();
    set->unbind();
    ASSERT_TRUE(set->bind());
    // Binding again with the block present restores the larger limit, so the 1 from before was not
    // kept.
    EXPECT_EQ(set->passesPerLaunch(), 8u);

    set->unbind();
    cudaStandIn::failCall("cuModuleGetFunction", 1, CUDA_ERROR_NOT_FOUND);
    ASSERT_TRUE(set->bind());
    EXPECT_FALSE(set->hasEntry(CudaKernelSet::PATH_TRACING));
    cudaStandIn::clearLogs();
    // The missing entry is noticed at the launch and not at the bind, and it must return false
    // before anything reaches the device.
    EXPECT_FALSE(set->launchPathTracing(view, jobFor(windowOf(0, 0, 63, 47)), nullptr));
    EXPECT_TRUE(cudaStandIn::launchLog().empty());
}

TEST_F(KernelSetTest, AModuleWithoutOptionalEntriesBindsWithoutThem)
{
    // The set goes first because it holds handles into the module that is unloaded next. A new one
    // is made for the second module.
    set.reset();
    ASSERT_TRUE(bound->device.unloadModule());
    ASSERT_TRUE(bound->device.loadModule(moduleImage(52, 0).data()));
    set = std::make_unique<CudaKernelSet>(bound->device, owner);
    ASSERT_TRUE(set->bind());
    EXPECT_FALSE(set->hasEntry(CudaKernelSet::INFO));
    // The last of the required entries, so the optional ones that are absent did not end the bind
    // early.
    EXPECT_TRUE(set->hasEntry(CudaKernelSet::ENV_NORMALIZE));
    InfoKernelFields info{};
    EXPECT_FALSE(set->launchInfo(view, jobFor(windowOf(0, 0, 63, 47)), info, nullptr));
    EXPECT_FALSE(set->launchDirectLighting(view, jobFor(windowOf(0, 0, 63, 47)), DirectLightingKernelFields{}, nullptr));
}

// Each level keeps a 4-byte sum for each block of 256 and is padded to 1024 bytes, except the
// last, which is a single sum. For 65537 elements: 257 sums padded to 2048, 2 sums padded to 1024,
// and 4 give 3076.
TEST(KernelSetCumsum, ScratchSizes)
{
    const std::pair<std::uint64_t, std::uint64_t> rows[] = {
        {1, 4}, {256, 4}, {257, 1028}, {65536, 1028}, {65537, 3076}, {16777216, 4 * (65536 + 256) + 4},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CudaKernelSet::cumsumScratchSize(row.first), row.second) << row.first;
}

TEST_F(KernelSetTest, PrefixSumEqualsAPlainScanOverEveryLevel)
{
    ASSERT_TRUE(set->bind());
    // The counts reach one, two and three levels: 5 and 256 fit in one block, 257 needs two, and
    // 70000 has 274 blocks, whose sums need two blocks of their own.
    for (std::size_t count : {std::size_t{5}, std::size_t{256}, std::size_t{257}, std::size_t{70000}})
    {
        std::vector<float> values = smallIntegers(count, static_cast<unsigned>(count));
        std::vector<float> padded = values;
        // The scan works on whole blocks of 256, so the data must extend to the end of the last
        // one: 257 values are padded with zeros to 512.
        padded.resize((count + 255) / 256 * 256, 0.0f);
        const std::uint64_t offset = 64; // the data need not start at its allocation
        DeviceMemory data = bound->device.allocMemory(offset + padded.size() * 4);
        DeviceMemory scratch = bound->device.allocMemory(CudaKernelSet::cumsumScratchSize(count));
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(bound->device.copyMemory(padded.data(), data, true, offset, padded.size() * 4));
        cudaStandIn::clearLogs();
        EXPECT_TRUE(set->launchCumsum(data.ptr, offset, count, 0, scratch)) << count;
        std::vector<float> result(padded.size());
        ASSERT_TRUE(bound->device.copyMemory(result.data(), data, false, offset, padded.size() * 4));
        float running = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            // Compared before the value is added, because the sum is exclusive: the first result
            // is 0, and no element includes itself.
            ASSERT_EQ(result[i], running) << count << " at " << i;
            running += values[i];
        }
        if (count == 257)
        {
            // The first level scans two blocks and the second scans the two sums in one block.
            // Only the first level then needs offsets added, once for each of its blocks.
            EXPECT_EQ(loggedShapes("do_cumsum_scan_blocks"),
                      (std::vector<LaunchShape>{{2, 1, 128, 1, 1024}, {1, 1, 128, 1, 1024}}));
            EXPECT_EQ(loggedShapes("do_cumsum_add_offsets"), (std::vector<LaunchShape>{{2, 1, 128, 1, 0}}));
        }
        bound->device.freeMemory(data);
        bound->device.freeMemory(scratch);
    }
}

// 512 elements make two sums, padded to 1024 bytes, and the sum above them needs 4 more, so 1024
// is short by exactly one float. The size must be checked before the first launch, which would
// already change the data.
TEST_F(KernelSetTest, PrefixSumRefusesAShortScratch)
{
    ASSERT_TRUE(set->bind());
    DeviceMemory data = bound->device.allocMemory(512 * 4);
    DeviceMemory scratch = bound->device.allocMemory(1024);
    EXPECT_FALSE(set->launchCumsum(data.ptr, 0, 512, 0, scratch));
    EXPECT_EQ(countLinesContaining("too small for 512 elements"), 1);
    EXPECT_TRUE(cudaStandIn::launchLog().empty());
    bound->device.freeMemory(data);
    bound->device.freeMemory(scratch);
}

// Compares what reached the driver with planBands for the same priority, so the two cannot drift
// apart.
TEST_F(KernelSetTest, PathTracingLaunchesThePlannedBandsAtTheEnginePriority)
{
    ASSERT_TRUE(set->bind());
    RenderEngine& engine = *RenderEngine::instance();
    for (std::uint32_t priority : {0u, 1u, 2u})
    {
        engine.setRenderPriority(priority);
        cudaStandIn::clearLogs();
        pauses.clear();
        ASSERT_TRUE(set->launchPathTracing(view, jobFor(fullHd), nullptr));
        const CudaKernelSet::BandPlan plan = CudaKernelSet::planBands(Kind::PathTracing, fullHd, 1, priority);
        EXPECT_EQ(loggedShapes("do_pathtracing"), shapesOf(plan)) << priority;
        // The most blocks a launch may have at low, medium and high priority. The plans stay just
        // below: 30 x 17 = 510, 40 x 23 = 920 and 120 x 34 = 4080.
        for (const LaunchShape& shape : loggedShapes("do_pathtracing"))
            EXPECT_LE(shape.gridX * shape.gridY, std::vector<std::uint32_t>({512, 1024, 4096})[priority]);
        // Low and medium give the GPU back after every launch, at least 5 ms; high never pauses.
        EXPECT_EQ(pauses.size(), priority == 2 ? 0u : plan.launches.size());
        for (std::uint32_t pause : pauses)
            EXPECT_GE(pause, 5u);
        // The bands of a batch share one image, so with nothing launched in between a single
        // upload serves them all.
        EXPECT_EQ(uploads(), 1u) << "cuParams once per batch";
    }

    // A device outside the priority scheme renders with the high limits at any priority.
    engine.setRenderPriority(RenderEngine::PRIORITY_LOW);
    // The low priority set just before must have no effect: both the bands and the absence of
    // pauses are those of high.
    owner.usesPriority = false;
    cudaStandIn::clearLogs();
    pauses.clear();
    ASSERT_TRUE(set->launchPathTracing(view, jobFor(fullHd), nullptr));
    EXPECT_EQ(loggedShapes("do_pathtracing"), bandsOf({34, 34}, {120, 120}, 8, 16));
    EXPECT_TRUE(pauses.empty());
}

// The priority travels with the job: the kernel set reads no engine, whatever the engine holds.
TEST_F(KernelSetTest, PathTracingRunsAtThePriorityItsJobCarries)
{
    ASSERT_TRUE(set->bind());
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_HIGH);
    KernelJob job = jobFor(fullHd);
    // The engine says high and the job says low. The plans differ in launches and pauses, so the
    // checks show which of the two was used.
    job.priority = RenderEngine::PRIORITY_LOW;
    ASSERT_TRUE(set->launchPathTracing(view, job, nullptr));
    const CudaKernelSet::BandPlan plan =
        CudaKernelSet::planBands(Kind::PathTracing, fullHd, 1, RenderEngine::PRIORITY_LOW);
    EXPECT_EQ(loggedShapes("do_pathtracing"), shapesOf(plan));
    EXPECT_EQ(pauses.size(), plan.launches.size());
}

// The sleep time forces pauses even at high priority, which has none of its own.
TEST_F(KernelSetTest, IntegrationSleepTimeAddsToEveryPause)
{
    ASSERT_TRUE(set->bind());
    owner.integrationSleepTime = 20;
    ASSERT_TRUE(set->launchPathTracing(view, jobFor(fullHd), nullptr));
    // One pause for each of the four high-priority launches, each exactly the floor of 5 ms plus
    // the 20 ms set above. No launch time enters, since the factor is 0.
    EXPECT_EQ(pauses, std::vector<std::uint32_t>(4, 25u));

    pauses.clear();
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_MEDIUM);
    ASSERT_TRUE(set->launchPathTracing(view, jobFor(fullHd), nullptr));
    // Three bands of six columns. Here the launch time is multiplied in as well, so only a lower
    // bound can be expected.
    ASSERT_EQ(pauses.size(), 18u);
    for (std::uint32_t pause : pauses)
        EXPECT_GE(pause, 25u);
}

// The argument is how many questions are answered with yes: 0 stops after the first launch, 2
// after the third. The plan at low priority has 32 launches, so both stops come well before the
// end.
TEST_F(KernelSetTest, AnInterruptionLeavesLaterBandsUnrendered)
{
    ASSERT_TRUE(set->bind());
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_LOW);
    CountingInterrupt stopAfterFirst(0);
    EXPECT_TRUE(set->launchPathTracing(view, jobFor(fullHd), &stopAfterFirst));
    EXPECT_EQ(loggedShapes("do_pathtracing").size(), 1u);
    EXPECT_EQ(stopAfterFirst.calls, 1);
    EXPECT_TRUE(pauses.empty()) << "a stop does not pause first";

    cudaStandIn::clearLogs();
    CountingInterrupt stopAfterThird(2);
    EXPECT_TRUE(set->launchPathTracing(view, jobFor(fullHd), &stopAfterThird));
    EXPECT_EQ(loggedShapes("do_pathtracing").size(), 3u);
}

// A restart must not wait for the rest of a large launch: the driver asks between blocks, the
// launch ends early, and the batch treats that as an interruption and still returns true.
TEST_F(KernelSetTest, ARestartDueMidLaunchEndsTheLaunchBetweenBlocksAndTheBatchWithIt)
{
    ASSERT_TRUE(set->bind());
    const SwappedKernel counting("do_pathtracing", countBlock);
    // Four launches of 120 x 34 blocks, on a device of four threads.
    cudaStandIn::setWorkersPerDevice(4);
    struct Case
    {
        const char* what;
        int restartAfter; // blocks; -1: never
        std::size_t launches;
        bool firstAbandoned;
    };
    const Case cases[] = {
        {"no restart: every block of every band", -1, 4, false},
        {"a restart due after 10 blocks", 10, 1, true},
        {"a restart due before the first block", 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cudaStandIn::clearLogs();
        // Set back before each case, because a count left over from the case before would make the
        // restart due at once.
        blocksStarted = 0;
        RestartAfterBlocks restart(c.restartAfter);
        EXPECT_TRUE(set->launchPathTracing(view, jobFor(fullHd), &restart)) << "an interruption is no failure";
        const std::vector<cudaStandIn::LaunchRecord> launches = cudaStandIn::launchLog();
        ASSERT_EQ(launches.size(), c.launches);
        EXPECT_EQ(launches.front().abandoned, c.firstAbandoned);
        if (c.restartAfter < 0)
        {
            // Without a restart no block may be lost: four launches of 4080 blocks make 16320.
            EXPECT_EQ(blocksStarted.load(), 4 * 120 * 34);
            continue;
        }
        // The blocks under way when the restart became due finish; no further one starts.
        EXPECT_GE(blocksStarted.load(), c.restartAfter);
        // Up to four blocks, one for each thread, may have passed the check just before the
        // restart became due.
        EXPECT_LE(blocksStarted.load(), c.restartAfter + 4);
        // Asked once, after the abandoned launch; the answer is no, so the batch does not go on to
        // its second band.
        EXPECT_EQ(restart.calls, 1);
    }
    cudaStandIn::setWorkersPerDevice(0);
}

// The picks overwrite cuParams between the bands. The batch has to notice and upload its own image
// again, or the next band would render with the parameters of the pick.
TEST_F(KernelSetTest, PicksServedBetweenLaunchesLeaveEveryLaunchOfTheBatchItsOwnParameters)
{
    SwappedKernel samples("do_pathtracing", noteCausticBlur);
    SwappedKernel pick("do_pick", kernelSetTest::doNothing);
    ASSERT_TRUE(set->bind());
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_LOW);
    DeviceMemory pickBuffer = bound->device.allocMemory(CudaKernelSet::pickBufferBytes);
    ASSERT_FALSE(pickBuffer.empty());
    {
        const std::lock_guard<std::mutex> lock(seenMutex);
        // The list is global, so entries from an earlier run in the same process must go before
        // the launches begin.
        seenCausticBlur.clear();
    }
    PickingInterrupt picking(*set, pickBuffer);
    ASSERT_TRUE(set->launchPathTracing(view, jobFor(fullHd), &picking));
    EXPECT_TRUE(picking.picked);
    const std::size_t launches = loggedShapes("do_pathtracing").size();
    ASSERT_GT(launches, 2u) << "a batch of several launches";
    // The question is asked after every launch, the last one included, so there are as many picks
    // as launches.
    EXPECT_EQ(picking.calls, int(launches));
    {
        const std::lock_guard<std::mutex> lock(seenMutex);
        ASSERT_FALSE(seenCausticBlur.empty());
        for (float value : seenCausticBlur)
            ASSERT_EQ(value, 0.5f) << "a launch ran with the pick's parameters";
    }
    // Uploads: the batch's once, then again after each pick but the last; each pick its own.
    EXPECT_EQ(uploads(), 2 * launches);
    bound->device.freeMemory(pickBuffer);
}

TEST_F(KernelSetTest, AnEmptyWindowReportsAndRendersNothing)
{
    ASSERT_TRUE(set->bind());
    // The window itself is fine; it is the subsampling of 0 that leaves the plan without launches.
    // Nothing to render is reported but does not count as a failure.
    EXPECT_TRUE(set->launchPathTracing(view, jobFor(windowOf(0, 0, 63, 47), 0), nullptr));
    EXPECT_EQ(countLinesContaining("Invalid image size"), 1);
    EXPECT_TRUE(cudaStandIn::launchLog().empty());
}

TEST_F(KernelSetTest, LaunchFailuresEndTheBatch)
{
    ASSERT_TRUE(set->bind());
    cudaStandIn::failLaunch("do_pathtracing", 2);
    EXPECT_FALSE(set->launchPathTracing(view, jobFor(fullHd), nullptr));
    // The failed launch is logged too, so two entries mean that none followed it.
    EXPECT_EQ(loggedShapes("do_pathtracing").size(), 2u);
    EXPECT_EQ(countLinesContaining("kernel execution failed"), 1);

    cudaStandIn::clearLogs();
    cudaStandIn::failCall("cuMemcpyHtoD", 1, CUDA_ERROR_INVALID_VALUE);
    EXPECT_FALSE(set->launchPathTracing(view, jobFor(fullHd), nullptr));
    EXPECT_TRUE(cudaStandIn::launchLog().empty()) << "no launch without its parameters";
}

// Two kinds are launched one after the other, so the second half also shows that nothing of the
// first block is left in the image.
TEST_F(KernelSetTest, DirectLightingAndInfoWriteTheirBlocks)
{
    ASSERT_TRUE(set->bind());
    DirectLightingKernelFields light{};
    light.specularDepth = 4;
    light.diffuseDepth = 2;
    light.aoDistance = 3.5f;
    ASSERT_TRUE(set->launchDirectLighting(view, jobFor(windowOf(0, 0, 63, 47)), light, nullptr));
    KernelParamsImage image = uploadedParams();
    EXPECT_EQ(kernelParam<float>(image, kernelParams::causticBlur), 1.0f);
    // Compared as bits, so that the exact pattern is checked and not a rounded decimal. Direct
    // lighting puts its own blur and clamp here, whereas path tracing below uploads 0.5 and 3.
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kernelParams::giClamp), 0x7149F2CAu);
    EXPECT_EQ(kernelParam<std::int32_t>(image, kernelParams::dlSpecularDepth), 4);
    EXPECT_EQ(kernelParam<std::int32_t>(image, kernelParams::dlDiffuseDepth), 2);
    EXPECT_EQ(kernelParam<float>(image, kernelParams::dlAoDistance), 3.5f);
    // Bytes that no field writes keep the filler, so a field written at a wrong offset or with a
    // wrong size shows up.
    EXPECT_EQ(image[60], kernelParams::filler);
    EXPECT_EQ(loggedShapes("do_directlighting"), (std::vector<LaunchShape>{{8, 3, 8, 16, 0}}));

    ASSERT_TRUE(set->launchPathTracing(view, jobFor(windowOf(0, 0, 63, 47)), nullptr));
    image = uploadedParams();
    EXPECT_EQ(kernelParam<float>(image, kernelParams::causticBlur), 0.5f);
    EXPECT_EQ(kernelParam<float>(image, kernelParams::giClamp), 3.0f);
    // Path tracing has no block of its own. Finding the filler where direct lighting had just
    // written shows that the image is built anew for each launch.
    EXPECT_EQ(image[kernelParams::kernelBlock], kernelParams::filler);
}

// The channel alone decides which of the two kernels runs; the window, the view and the other
// fields stay the same.
TEST_F(KernelSetTest, InfoLaunchesTheInfoOrTheWireframeKernel)
{
    ASSERT_TRUE(set->bind());
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_LOW);
    InfoKernelFields info{};
    info.infoChannel = RENDER_PASS_Z_DEPTH - RENDER_PASS_INFO_OFFSET;
    info.zDepthMax = 12.0f;
    info.bump = 1;
    // A real info kernel may refuse a scene that was never uploaded; the launches are the same.
    const bool rendered = set->launchInfo(view, jobFor(windowOf(0, 0, 63, 47)), info, nullptr);
    // Success is demanded only where the kernel is a substitute; in either case the parameters and
    // the launch shape are checked below.
    EXPECT_TRUE(rendered || !standIns.standsIn("do_info"));
    KernelParamsImage image = uploadedParams();
    EXPECT_EQ(kernelParam<std::int32_t>(image, kernelParams::infoChannel), 3);
    EXPECT_EQ(kernelParam<float>(image, kernelParams::infoZDepthMax), 12.0f);
    // Read as a single byte, unlike the channel and the depth.
    EXPECT_EQ(image[kernelParams::infoBump], 1);
    EXPECT_EQ(image[68], kernelParams::filler);
    EXPECT_EQ(loggedShapes("do_info"), (std::vector<LaunchShape>{{8, 3, 8, 16, 0}}));

    cudaStandIn::clearLogs();
    info.infoChannel = CudaKernelSet::wireframeChannel;
    const bool drawn = set->launchInfo(view, jobFor(windowOf(0, 0, 63, 47)), info, nullptr);
    EXPECT_TRUE(drawn || !standIns.standsIn("do_wireframe"));
    // The complete list of kernels, so the info kernel must not have run beside the wireframe one.
    EXPECT_EQ(loggedKernels(), std::vector<std::string>{"do_wireframe"});
    // At s = 1 each of the eight tiles in a row takes two blocks, hence 16 x 3, and 16 x 16
    // threads at 8 bytes need 2048 bytes of shared memory.
    EXPECT_EQ(loggedShapes("do_wireframe"), (std::vector<LaunchShape>{{16, 3, 16, 16, 2048}}));
}
