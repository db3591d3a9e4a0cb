// The CUDA render device on the CPU driver: enumeration, the kernel binary of each compute
// model, binding only on the render thread and leaving nothing behind when any bind step
// fails, the module globals it fills, and memory figures published for other threads.
#include "cuda/CudaRenderDevice.h"

#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/DeviceDataTextures.h"
#include "cuda/RenderPassBuffers.h"
#include "render/EnvironmentSettingsData.h"
#include "render/EnvironmentState.h"
#include "render/KernelSettingsData.h"
#include "image/RenderPassIdSet.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <set>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace renderDeviceTest {

// The bytes of a module global as the kernels see them.
std::vector<std::uint8_t> globalBytes(CudaRenderDevice& device, CudaRenderDevice::GlobalIndex index)
{
    // Reads the global back from the device, so it needs a bound device with its module loaded. A
    // failed copy gives an empty vector, which then fails the caller's check of size or content.
    const ModuleGlobal& global = device.moduleGlobal(index);
    std::vector<std::uint8_t> bytes(global.size);
    if (!device.copyMemory(bytes.data(), DeviceMemory{global.ptr, global.size}, false))
        bytes.clear();
    return bytes;
}

bool isOptionalEntry(const std::string& arguments)
{
    // Entries a module may lack without the bind failing. The failure test below expects a
    // successful bind when the lookup of one of these fails, so a kernel that becomes required has
    // to leave this list.
    static const std::set<std::string> optional = {
        "do_pathtracing", "do_directlighting", "do_trace_paths", "do_cumsum_pmc_scan_blocks",
        "do_cumsum_pmc_add_offsets", "do_choose_seed_samples", "do_copy_seed_samples", "do_info",
        "do_wireframe", "do_matpreview", "do_texpreview"};
    const std::string prefix = "name=";
    // The prefix must stand at the very start, and the name is cut out only once that is known:
    // "name=do_info" gives "do_info", which is in the set.
    return arguments.rfind(prefix, 0) == 0 && optional.count(arguments.substr(prefix.size())) != 0;
}

} // namespace renderDeviceTest

using namespace renderDeviceTest;

class CudaRenderDeviceTest : public RenderDeviceTest
{
};

TEST_F(CudaRenderDeviceTest, EachComputeModelTakesItsBinary)
{
    // An array needs at least one element. The size of 0 passed with it is what makes the slot
    // count as missing.
    static const std::uint8_t noBytes[1] = {0};
    // Models 2.1, 3.5 and 5.2 have a binary of their own, and the others take the one of their
    // major version. If the own binary is missing, the major version's is used: 5.2 without
    // position 5 falls back from 155 to 154. Nothing stands behind that one, so 5.0 without
    // position 4 finds none.
    const struct
    {
        int major, minor;
        std::vector<int> missingPositions;
        int expectedSlot; // -1: none
    } cases[] = {
        {2, 0, {}, 150}, {2, 1, {}, 151}, {2, 3, {}, 150}, {2, 1, {1}, 150}, {3, 0, {}, 152}, {3, 5, {}, 153},
        {3, 7, {}, 152}, {3, 2, {}, 152}, {5, 0, {}, 154}, {5, 2, {}, 155}, {5, 3, {}, 154}, {5, 0, {4}, -1},
        {5, 2, {5}, 154},  {6, 0, {}, -1},  {1, 3, {}, -1},
    };
    for (const auto& c : cases)
    {
        std::string errorText;
        // Loaded again for each case, so that a slot emptied for one case doesn't carry over into
        // the next.
        ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin")));
        for (int position : c.missingPositions)
            overrideResourceSlot(ResourceSlot::firstKernel + position, noBytes, 0);
        clearLines();
        // The binary is chosen when the device is constructed, so the overrides have to be in
        // place before this line. No bind is needed to read the slot.
        const std::unique_ptr<CudaRenderDevice> device = makeDevice(c.major, c.minor);
        ASSERT_NE(device, nullptr);
        const std::string model = std::to_string(c.major) + "." + std::to_string(c.minor);
        EXPECT_EQ(device->kernelSlot(), c.expectedSlot) << model;
        EXPECT_EQ(device->isSupported(), c.expectedSlot >= 0) << model;
        EXPECT_EQ(countLinesContaining("device 0: failed to find a CUDA binary matching compute model " + model),
                  c.expectedSlot >= 0 ? 0 : 1);
    }
}

TEST_F(CudaRenderDeviceTest, AnUnsupportedDeviceRefusesEveryBind)
{
    // The device searches for its binary once, on construction, and logs that once. The two binds
    // below each log their own refusal, hence the counts of 1 and 2.
    const std::unique_ptr<CudaRenderDevice> device = makeDevice(6, 0);
    onRenderThread(*device, [&] {
        EXPECT_FALSE(device->bind());
        EXPECT_FALSE(device->bind());
    });
    EXPECT_EQ(countLinesContaining("device 0: failed to find a CUDA binary matching compute model 6.0"), 1);
    EXPECT_EQ(countLinesContaining("device 0: no CUDA binary found - device can't be used"), 2);
    // The refusal comes before a context is created, so there is nothing to release afterwards.
    EXPECT_THAT(cudaStandIn::calls("cuCtxCreate"), IsEmpty());
}

TEST_F(CudaRenderDeviceTest, BindLoadsTheChosenModuleWithItsImageSlots)
{
    // A model without its own binary loads the one of its major version, so 3.7 must load model
    // 30. The image slot counts follow the major version as well: 2.1 and 2.3 share the small set,
    // 3.7 and 5.2 the large one.
    const struct
    {
        int major, minor;
        const char* loadedModel;
        std::array<int, 4> slots;
    } cases[] = {
        {3, 7, "computeModel=30", {144, 68, 10, 10}},
        {2, 1, "computeModel=21", {64, 32, 4, 4}},
        {2, 3, "computeModel=20", {64, 32, 4, 4}},
        {5, 2, "computeModel=52", {144, 68, 10, 10}},
    };
    for (const auto& c : cases)
    {
        // Starts the call log afresh, so that the single module load counted below belongs to this
        // case. The device list has to be set up after it, which makeDevice does.
        cudaStandIn::reset();
        const std::unique_ptr<CudaRenderDevice> device = makeDevice(c.major, c.minor);
        // Checked before the bind: the slot counts depend on the compute model alone and not on a
        // loaded module.
        EXPECT_EQ(device->dataTextures().slotCounts(), c.slots) << c.loadedModel;
        onRenderThread(*device, [&] {
            ASSERT_TRUE(device->bind()) << c.loadedModel;
            EXPECT_TRUE(device->hasModule());
            EXPECT_TRUE(device->unbind());
        });
        ASSERT_EQ(cudaStandIn::calls("cuModuleLoadData").size(), 1u);
        EXPECT_THAT(cudaStandIn::calls("cuModuleLoadData").front().arguments, HasSubstr(c.loadedModel));
        // The device object still exists here, so the context and driver memory must have been
        // released by unbind and not by the destructor.
        EXPECT_FALSE(device->hasContext());
        EXPECT_THAT(cudaStandIn::leaks(), IsEmpty()) << c.loadedModel;
    }
}

TEST_F(CudaRenderDeviceTest, OnlyTheRenderThreadBindsAndUnbinds)
{
    const std::unique_ptr<CudaRenderDevice> device = makeDevice();
    // With no render thread attached, unbind complains that the device is not bound. Once a
    // foreign thread is attached, the same call below gives the thread message instead.
    EXPECT_FALSE(device->unbind());
    EXPECT_EQ(countLinesContaining("device 0: can't unbind because device is not bound"), 1);

    std::thread other([] {});
    // Read before the join, because a joined std::thread returns the empty id. The thread itself
    // does no work; the test needs nothing but an id that isn't its own.
    const std::thread::id otherId = other.get_id();
    device->attachRenderThread(otherId);
    other.join();
    // Called from the test's thread while the other thread is registered, so the device must
    // refuse before it creates a context.
    EXPECT_FALSE(device->bind());
    EXPECT_EQ(countLinesContaining("device 0: can't bind to render thread ("), 1);
    EXPECT_FALSE(device->unbind());
    EXPECT_EQ(countLinesContaining("device 0: can't unbind from render thread in scope of other thread"), 1);
    EXPECT_THAT(cudaStandIn::calls("cuCtxCreate"), IsEmpty());

    RenderEngine engine;
    RenderTarget target(engine);
    // A device keeps one render thread. While an id is registered, a second thread is refused with
    // a null result and the first registration stays as it is.
    EXPECT_EQ(device->createRenderThread(target), nullptr);
    EXPECT_EQ(countLinesContaining("device 0: can't create second render thread"), 1);
    EXPECT_EQ(device->renderThread(), otherId) << "the first thread stays";
    device->deleteRenderThread();
    EXPECT_EQ(device->renderThread(), std::thread::id());
}

// Records the driver calls of one clean bind, then repeats the bind once per call with that call
// failing. The sequence comes from the log, so a step added to bind is tested without a change
// here.
TEST_F(CudaRenderDeviceTest, EveryFailedBindStepLeavesTheDeviceUnbound)
{
    const std::unique_ptr<CudaRenderDevice> device = makeDevice();
    std::vector<cudaStandIn::CallRecord> bindCalls;
    onRenderThread(*device, [&] {
        // The log must start with the first call of bind, because the uses counted below are the
        // ones to fail in later binds.
        cudaStandIn::clearLogs();
        ASSERT_TRUE(device->bind());
        // Copied before unbind, so that its calls are not taken for steps of the bind.
        bindCalls = cudaStandIn::callLog();
        ASSERT_TRUE(device->unbind());
    });
    // Every driver call of a clean bind, by name and use, and whether it serves an optional
    // entry or global (a kernel's cache setting follows the lookup of its function).
    struct Step
    {
        cudaStandIn::CallRecord record;
        unsigned use;
        bool optional;
    };
    std::vector<Step> steps;
    std::map<std::string, unsigned> uses;
    // Carried from one record to the next: the test applies the name found at a function lookup to
    // the cache setting that comes after it.
    bool optionalFunction = false;
    for (const cudaStandIn::CallRecord& record : bindCalls)
    {
        if (record.call == "cuModuleGetFunction")
            optionalFunction = isOptionalEntry(record.arguments);
        // The pass run block is optional too: without it a module renders one pass per launch.
        const bool optional =
            (optionalFunction && (record.call == "cuModuleGetFunction" || record.call == "cuFuncSetCacheConfig")) ||
            (record.call == "cuModuleGetGlobal" && record.arguments == "name=cuPassParams");
        // Counts the uses of each call name from 1, the way failCall expects them: the third
        // cuModuleGetFunction is stored with use 3, however many other calls lie between.
        steps.push_back({record, ++uses[record.call], optional});
    }
    // Guards the loop below: a log that came out nearly empty would otherwise let the test pass
    // without trying much.
    ASSERT_GT(steps.size(), 300u);

    for (const Step& step : steps)
    {
        const cudaStandIn::CallRecord& record = step.record;
        if (record.call == "cuMemGetInfo" || record.call == "cuDeviceGetAttribute")
            continue; // figures only
        // Removes the fault of the step before, so that each bind meets one failure and not an
        // older one left waiting.
        cudaStandIn::clearFaults();
        cudaStandIn::clearLogs();
        clearLines();
        cudaStandIn::failCall(record.call, step.use, CUDA_ERROR_UNKNOWN);
        const bool optional = step.optional;
        onRenderThread(*device, [&] {
            // A failed optional step still gives a bound device, which then has to be unbound.
            // After another failure there is nothing to unbind, because bind has cleaned up after
            // itself.
            EXPECT_EQ(device->bind(), optional) << record.call << " " << step.use << " " << record.arguments;
            if (optional)
                device->unbind();
        });
        EXPECT_EQ(countLinesContaining("device 0: failed to initialize resources"), optional ? 0 : 1)
            << record.call << " " << step.use;
        // Nothing outside bind has released anything after a failed required step, so these checks
        // cover its own clean-up for a failure at each point of the sequence.
        EXPECT_FALSE(device->hasContext());
        EXPECT_FALSE(device->hasModule());
        EXPECT_THAT(cudaStandIn::leaks(), IsEmpty()) << record.call << " " << step.use;
    }
}

TEST_F(CudaRenderDeviceTest, EnumerationListsEveryDeviceAndRetriesAFailedStart)
{
    // The devices are given with handles 3 and 1, against the order expected below. The list has
    // to be sorted by handle, and an index is a position in that sorted list and not a handle.
    cudaStandIn::DeviceConfig first = deviceWithModel(5, 2, 3);
    first.name = "first";
    cudaStandIn::DeviceConfig second = deviceWithModel(3, 0, 1);
    second.name = "second";
    cudaStandIn::setDevices({first, second});
    // Fails the first driver start. The empty list that results must not be remembered, since the
    // next call has to find both devices.
    cudaStandIn::failCall("cuInit", 1, CUDA_ERROR_NOT_INITIALIZED);
    EXPECT_THAT(enumerateRenderDevices(), IsEmpty());

    const std::vector<std::unique_ptr<RenderDevice>> devices = enumerateRenderDevices();
    ASSERT_EQ(devices.size(), 2u);
    // In handle order, indexed by position.
    EXPECT_EQ(devices[0]->name(), "second");
    EXPECT_EQ(devices[0]->index(), 0u);
    EXPECT_EQ(devices[1]->name(), "first");
    EXPECT_EQ(devices[1]->index(), 1u);
    EXPECT_EQ(devices[1]->deviceType(), 0);
    EXPECT_EQ(static_cast<CudaRenderDevice&>(*devices[1]).handle(), 3);
    // The list is read once: new objects, no second driver start.
    const std::size_t starts = cudaStandIn::calls("cuInit").size();
    // Each call hands out new device objects from the remembered list, so the caller owns them
    // while the number of driver starts stays the same.
    EXPECT_EQ(enumerateRenderDevices().size(), 2u);
    EXPECT_EQ(cudaStandIn::calls("cuInit").size(), starts);
}

TEST_F(CudaRenderDeviceTest, SceneBoundsAndEnvironmentReachTheirGlobals)
{
    const std::unique_ptr<CudaRenderDevice> device = makeDevice();
    onRenderThread(*device, [&] {
        ASSERT_TRUE(device->bind());
        const float box[6] = {-1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f};
        EXPECT_TRUE(device->uploadSceneBounds(box));
        // Read back from the module, so the comparison covers the copy to the device and not just
        // the return value of the upload.
        const std::vector<std::uint8_t> bounds = globalBytes(*device, CudaRenderDevice::SCENE_BOUNDS);
        ASSERT_EQ(bounds.size(), sizeof box);
        EXPECT_EQ(std::memcmp(bounds.data(), box, sizeof box), 0);

        EnvironmentSettingsData record;
        record.nodeType = NT_ENV_DAYLIGHT;
        record.black = 0;
        record.shaderIndex = 7;
        // Unequal sides, so that an exchange of columns and rows changes the table size: 3 columns
        // and 2 rows need two row entries, while the reverse would need three.
        record.samplingSize[0] = 3;
        record.samplingSize[1] = 2;
        record.sunDirection = {0.0f, 1.0f, 0.0f};
        record.turbidity = 2.5f;
        record.power = 1.0f;
        EnvironmentState environment;
        // The environment block and the sun and sky model compared below are taken from this
        // state, so the record has to be complete before the update.
        environment.update(record);
        // The launch log now covers the two uploads below. The first launches nothing, so the
        // kernels listed after the second are its own.
        cudaStandIn::clearLogs();
        EXPECT_TRUE(device->uploadEnvironment(environment, environment.sunSkyModel(), false));
        const EnvironmentBlock expected = environment.kernelEnvironment();
        const auto* environmentBytes = reinterpret_cast<const std::uint8_t*>(&expected);
        EXPECT_EQ(globalBytes(*device, CudaRenderDevice::ENVIRONMENT),
                  std::vector<std::uint8_t>(environmentBytes, environmentBytes + sizeof expected));
        const unsigned char* sun = sunSkyBlockBytes(environment.sunSkyModel().kernelData());
        EXPECT_EQ(globalBytes(*device, CudaRenderDevice::SUN_SKY), std::vector<std::uint8_t>(sun, sun + sizeof(SunSkyBlock)));
        // Two rows and 3 x 2 samples padded to 256.
        EXPECT_EQ(device->dataTextures().linearMemory(0, 21).size, 4u * (2 + 256));
        EXPECT_THAT(cudaStandIn::launchLog(), IsEmpty()) << "no table without the build flag";

        // With the build flag set the table is built on the device. ElementsAre also checks the
        // order, which matters because each kernel works on what the ones before it wrote.
        EXPECT_TRUE(device->uploadEnvironment(environment, environment.sunSkyModel(), true));
        std::vector<std::string> kernels;
        for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
            kernels.push_back(launch.kernel);
        EXPECT_THAT(kernels, ElementsAre("sampleForEnvironmentCdf", "do_cumsum_scan_blocks",
                                         "fillMarginalEnvironmentCdf", "normalizeEnvironmentCdf"));
        EXPECT_TRUE(device->unbind());
    });
}

TEST_F(CudaRenderDeviceTest, SetKernelReportsAnAlphaChange)
{
    const std::unique_ptr<CudaRenderDevice> device = makeDevice();
    onRenderThread(*device, [&] {
        ASSERT_TRUE(device->bind());
        RenderPassIdSet passes;
        passes.insert(RENDER_PASS_BEAUTY);
        // The answer compares the alpha setting with the film's buffers: a change is reported
        // where one has alpha and the other doesn't. In the last case the film has alpha buffers
        // the kernel no longer wants.
        const struct
        {
            bool alphaBuffers;
            std::uint8_t alphaSetting;
            bool changed;
        } cases[] = {{false, 0, false}, {false, 1, true}, {true, 1, false}, {true, 0, true}};
        for (const auto& c : cases)
        {
            // Sets the film's alpha state for the case before the kernel is compared with it.
            ASSERT_TRUE(device->setFilm(16, 16, c.alphaBuffers, passes, false));
            KernelSettingsData settings;
            settings.alphaChannel = c.alphaSetting;
            // Preset to the wrong answer, so the call has to write the flag even when nothing
            // changed.
            bool changed = !c.changed;
            EXPECT_TRUE(device->setKernel(settings, changed));
            EXPECT_EQ(changed, c.changed) << c.alphaBuffers << int(c.alphaSetting);
        }
        EXPECT_TRUE(device->unbind());
    });
}

TEST_F(CudaRenderDeviceTest, OtherThreadsReadTheFiguresTheRenderThreadPublished)
{
    const std::unique_ptr<CudaRenderDevice> device = makeDevice();
    std::uint64_t filmBytes = 0;
    std::uint64_t used = 0;
    std::thread renderThread;
    std::mutex lock;
    std::condition_variable changed;
    // Orders the two threads: 1 means the figures are published, 2 that the test has read them and
    // 3 that the device is unbound. Each side advances only when it is its turn, so waiting for an
    // exact value can't miss a stage.
    int stage = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is checked before the first wait and after each wake-up, so a stage
        // reached earlier or a spurious wake-up does no harm.
        changed.wait(guard, [&] { return stage == wanted; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> guard(lock);
        ++stage;
        changed.notify_all();
    };
    // onRenderThread joins before it returns, but here the test has to read the figures while the
    // device is still bound. So the thread is started and registered by hand.
    renderThread = std::thread([&] {
        device->attachRenderThread(std::this_thread::get_id());
        ASSERT_TRUE(device->bind());
        RenderPassIdSet passes;
        passes.insert(RENDER_PASS_BEAUTY);
        passes.insert(RENDER_PASS_LAYER_SHADOWS);
        EXPECT_TRUE(device->setFilm(64, 48, true, passes, false));
        EXPECT_TRUE(device->setPostProcessing(64, 48));
        for (const RenderPassBuffers* table : {&device->filmBuffers(), &device->alphaBuffers()})
            for (const PitchedDeviceMemory& buffer : table->buffers())
                filmBytes += std::uint64_t{buffer.pitch} * buffer.height;
        filmBytes += std::uint64_t{device->outputBuffer().pitch} * device->outputBuffer().height;
        for (const DeviceMemory& buffer : device->postProcessingBuffers())
            filmBytes += buffer.size;
        const std::vector<std::uint8_t> geometry(4096, 1), nodes(800, 2);
        // The expectations below tell the two textures apart: the 4096 bytes at the second
        // argument 1 count as geometry and the 800 bytes at 11 as nodes.
        EXPECT_TRUE(device->setDataTexture(0, 1, geometry.data(), geometry.size()));
        EXPECT_TRUE(device->setDataTexture(0, 11, nodes.data(), nodes.size()));
        // Written before advance(), whose lock makes this sum and filmBytes visible to the test's
        // thread. Neither is changed after that.
        used = device->dataTextures().runtimeDataBytes() + filmBytes + geometry.size() + nodes.size();
        advance();
        waitFor(2);
        EXPECT_TRUE(device->unbind());
        advance();
    });
    waitFor(1);
    // From here the test reads from a thread that isn't the render thread and has no context of
    // its own, so it depends on figures the device stored earlier.
    EXPECT_EQ(device->filmBufferMemory(), filmBytes);
    EXPECT_EQ(device->geometryMemory(), 4096u);
    EXPECT_EQ(device->nodeMemory(), 800u);
    const DeviceMemoryStatistics statistics = device->memoryStatistics();
    EXPECT_EQ(statistics.usedMemory, used);
    EXPECT_EQ(statistics.totalMemory, device->totalMemory());
    EXPECT_GT(statistics.freeMemory, 0u);
    // Lets the render thread unbind. The checks above must be finished by now, because unbinding
    // sets the figures back to zero.
    advance();
    waitFor(3);
    renderThread.join();
    EXPECT_EQ(device->filmBufferMemory(), 0u);
    EXPECT_EQ(device->geometryMemory(), 0u);
    EXPECT_EQ(device->memoryStatistics().usedMemory, 0u);
    // The thread was attached by hand, so its registration has to be removed by hand as well.
    device->deleteRenderThread();
}

TEST_F(CudaRenderDeviceTest, ColourTablesReachTheirGlobals)
{
    const std::unique_ptr<CudaRenderDevice> device = makeDevice();
    onRenderThread(*device, [&] {
        ASSERT_TRUE(device->bind());
        // A flat observer with xbar = 1, ybar = 2, zbar = 0: Y's weights sum to 1, X's to 0.5.
        std::vector<Zizuza::Vec4<float>> observer(CudaRenderDevice::transferTableEntries, {1.0f, 2.0f, 0.0f, 0.0f});
        ASSERT_TRUE(device->uploadTransferTables(observer.data()));
        // The three curves are divided by the same sum, that of Y: 1 / 2 = 0.5 for X, 2 / 2 = 1
        // for Y and 0 for Z.
        const float sums[3] = {0.5f, 1.0f, 0.0f};
        for (int table = 0; table < 3; ++table)
        {
            // Relies on the globals for X, Y and Z following one another in GlobalIndex.
            const std::vector<std::uint8_t> bytes =
                globalBytes(*device, CudaRenderDevice::GlobalIndex(CudaRenderDevice::TRANSFER_X + table));
            // 170 weights of four bytes each. The size is asserted first, because the copy below
            // writes that many bytes into a vector of 170 floats.
            ASSERT_EQ(bytes.size(), 680u);
            std::vector<float> weights(170);
            std::memcpy(weights.data(), bytes.data(), bytes.size());
            double sum = 0;
            for (float weight : weights)
                sum += weight;
            EXPECT_NEAR(sum, sums[table], 1e-5) << table;
        }

        // Curve c's sample k lies in entry 2k of its table, in the channel of its position.
        std::vector<Zizuza::Vec4<float>> first(CudaRenderDevice::colorTableEntries), second(first.size());
        // A value tells where it came from: the hundreds give the curve and the rest the table
        // entry. Curves 0 to 3 fill the four channels of the first table and 4 to 6 three of the
        // second, whose last channel belongs to no curve.
        for (std::size_t entry = 0; entry < first.size(); ++entry)
        {
            const float k = float(entry);
            first[entry] = {k, 100 + k, 200 + k, 300 + k};
            second[entry] = {400 + k, 500 + k, 600 + k, 0.0f};
        }
        ASSERT_TRUE(device->uploadColorTables(first.data(), second.data()));
        for (int curve = 0; curve < 7; ++curve)
        {
            const std::vector<std::uint8_t> bytes =
                globalBytes(*device, CudaRenderDevice::GlobalIndex(CudaRenderDevice::WHITE + curve));
            ASSERT_EQ(bytes.size(), 128u);
            float samples[32];
            std::memcpy(samples, bytes.data(), sizeof samples);
            EXPECT_EQ(samples[0], 100.0f * curve) << curve;
            // The last sample, 31, comes from entry 2 * 31 = 62, so curve 3 ends with 362. Taking
            // the entries one by one would give 331.
            EXPECT_EQ(samples[31], 100.0f * curve + 62.0f) << curve;
        }

        clearLines();
        // Fails the second allocation and not the first, so the upload stops after part of its
        // work is done.
        cudaStandIn::failCall("cuMemAlloc", 2, CUDA_ERROR_OUT_OF_MEMORY);
        EXPECT_FALSE(device->uploadTransferTables(observer.data()));
        EXPECT_EQ(countLinesContaining("device 0: could not allocate initial color memory"), 1);
        cudaStandIn::failCall("cuMemcpyHtoD", 2, CUDA_ERROR_UNKNOWN);
        EXPECT_FALSE(device->uploadColorTables(first.data(), second.data()));
        // The full stop matters. The lines were not cleared in between, and the message of the
        // failed transfer upload has none, so this search finds the colour table's line alone.
        EXPECT_EQ(countLinesContaining("device 0: could not allocate initial color memory."), 1);
        EXPECT_TRUE(device->unbind());
    });
}
