// The render engine: the render priority and its per-device flag, and the device list on the
// CPU driver (activation with its limit, the active set, the priority devices, the render
// target's lifetime).
#include "render/RenderEngine.h"

#include "app/AppTestSupport.h"
#include "base/FileName.h"
#include "base/ResourceData.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/CudaTestSupport.h"
#include "render/RenderTarget.h"
#include "render/RenderView.h"
#include "base/TestPatience.h"

#include <gmock/gmock.h>
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

TEST(RenderEngineTest, PriorityAboveHighIsRefusedAndKept)
{
    RenderEngine* engine = RenderEngine::instance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(RenderEngine::instance(), engine);
    appTest::logLines().clear();
    Log::addCallback(appTest::collectLine);
    engine->setRenderPriority(RenderEngine::PRIORITY_MEDIUM);
    EXPECT_EQ(engine->renderPriority(), 1u);
    for (std::uint32_t invalid : {3u, 0xFFFFFFFFu})
    {
        engine->setRenderPriority(invalid);
        EXPECT_EQ(engine->renderPriority(), 1u) << invalid;
    }
    engine->setRenderPriority(RenderEngine::PRIORITY_LOW);
    EXPECT_EQ(engine->renderPriority(), 0u);
    engine->setRenderPriority(RenderEngine::PRIORITY_HIGH);
    Log::removeCallback(appTest::collectLine);
    EXPECT_EQ(appTest::logLines().size(), 2u);
    EXPECT_EQ(appTest::countLinesContaining("Invalid render priority specified!"), 2);
}

TEST(RenderEngineTest, DevicesOutOfRangeIgnoreThePriorityFlag)
{
    RenderEngine* engine = RenderEngine::instance();
    const std::uint32_t beyond = engine->deviceCount();
    EXPECT_EQ(engine->device(beyond), nullptr);
    engine->setDeviceUsesPriority(beyond, true);
    EXPECT_FALSE(engine->deviceUsesPriority(beyond));
}

TEST(RenderEngineTest, LaunchesReadThePriorityWithoutCreatingTheEngine)
{
    RenderEngine::destroyInstance();
    EXPECT_EQ(RenderEngine::currentRenderPriority(), RenderEngine::PRIORITY_HIGH);
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_LOW);
    EXPECT_EQ(RenderEngine::currentRenderPriority(), RenderEngine::PRIORITY_LOW);
    RenderEngine::destroyInstance();
    EXPECT_EQ(RenderEngine::currentRenderPriority(), RenderEngine::PRIORITY_HIGH);
}

namespace renderEngineTest {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Devices of the given compute majors, in handle order (major 6 has no kernel binary).
std::vector<cudaStandIn::DeviceConfig> devicesOfMajors(const std::vector<int>& majors)
{
    std::vector<cudaStandIn::DeviceConfig> devices;
    for (std::size_t handle = 0; handle < majors.size(); ++handle)
    {
        cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice(CUdevice(handle));
        config.computeMajor = majors[handle];
        config.computeMinor = majors[handle] == 5 ? 2 : 0;
        devices.push_back(config);
    }
    return devices;
}

std::vector<std::uint32_t> indicesUpTo(std::uint32_t count)
{
    std::vector<std::uint32_t> indices;
    for (std::uint32_t index = 0; index < count; ++index)
        indices.push_back(index);
    return indices;
}

// Each test starts from a fresh driver with its own devices and no engine.
class EngineDevicesTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        RenderEngine::destroyInstance();
        cudaTest::DriverTest::SetUp();
        std::string errorText;
        ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin"))) << errorText;
        forgetRenderDeviceHandles();
    }

    void TearDown() override
    {
        RenderEngine::destroyInstance();
        forgetRenderDeviceHandles();
        releaseResourceData();
        cudaTest::DriverTest::TearDown();
    }

    // A new engine over devices of the given compute majors.
    RenderEngine& engineWith(const std::vector<int>& majors)
    {
        cudaStandIn::setDevices(devicesOfMajors(majors));
        return *RenderEngine::instance();
    }
};

TEST_F(EngineDevicesTest, TwelveOfThirteenDevicesBecomeActiveAndTheThirteenthOnceOneLeaves)
{
    RenderEngine& engine = engineWith(std::vector<int>(13, 5));
    ASSERT_EQ(engine.deviceCount(), 13u);
    EXPECT_EQ(engine.activeDeviceCount(), 12u);
    EXPECT_THAT(engine.activeDeviceIndices(), ElementsAreArray(indicesUpTo(12)));
    EXPECT_FALSE(engine.isDeviceActive(12));
    EXPECT_THAT(linesContaining("Can't activate"),
                ElementsAre("Can't activate device 12, because the maximum limit of 12 GPUs has been reached."));
    EXPECT_EQ(engine.activeDevices().size(), 12u);
    EXPECT_EQ(engine.activeDevices().front(), engine.device(0));

    clearLines();
    engine.setDeviceActive(12, true);
    EXPECT_FALSE(engine.isDeviceActive(12));
    EXPECT_EQ(countLinesContaining("Can't activate device 12"), 1);

    engine.setDeviceActive(3, false);
    EXPECT_EQ(engine.activeDeviceCount(), 11u);
    engine.setDeviceActive(12, true);
    EXPECT_TRUE(engine.isDeviceActive(12));
    EXPECT_FALSE(engine.isDeviceActive(3));
    EXPECT_EQ(engine.activeDeviceCount(), 12u);
    EXPECT_EQ(countLinesContaining("Can't activate"), 1);
}

TEST_F(EngineDevicesTest, UnsupportedDevicesAreNeverActivatedAndGiveNoActivationMessage)
{
    RenderEngine& engine = engineWith({5, 6, 3, 6, 5});
    EXPECT_THAT(engine.activeDeviceIndices(), ElementsAre(0u, 2u, 4u));
    EXPECT_FALSE(engine.isSupportedDevice(1));
    EXPECT_TRUE(engine.isSupportedDevice(2));
    EXPECT_FALSE(engine.isSupportedDevice(5));

    engine.setDeviceActive(1, true);
    engine.setActiveDevices({0, 1, 2, 3, 4});
    EXPECT_THAT(engine.activeDeviceIndices(), ElementsAre(0u, 2u, 4u));
    engine.setActiveDevices({1, 3});
    EXPECT_THAT(engine.activeDeviceIndices(), IsEmpty());
    EXPECT_EQ(engine.activeDeviceCount(), 0u);
    EXPECT_EQ(countLinesContaining("activate"), 0);
}

TEST_F(EngineDevicesTest, SetActiveDevicesMakesExactlyTheListedDevicesActive)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> before;
        std::vector<std::uint32_t> list;
        std::vector<std::uint32_t> after;
    };
    const Case cases[] = {
        {"the current set", {0, 2}, {0, 2}, {0, 2}},
        {"empty list", {0, 1, 2, 3}, {}, {}},
        {"indices beyond the list are ignored", {0, 1}, {1, 4, 99}, {1}},
        {"order and repeats do not matter", {}, {3, 1, 3}, {1, 3}},
        {"swap", {0, 1}, {2, 3}, {2, 3}},
    };
    RenderEngine& engine = engineWith({5, 5, 5, 5});
    for (const Case& c : cases)
    {
        engine.setActiveDevices(c.before);
        ASSERT_THAT(engine.activeDeviceIndices(), ElementsAreArray(c.before)) << c.name;
        engine.setActiveDevices(c.list);
        EXPECT_THAT(engine.activeDeviceIndices(), ElementsAreArray(c.after)) << c.name;
        EXPECT_EQ(engine.activeDeviceCount(), c.after.size()) << c.name;
        for (std::uint32_t index = 0; index < engine.deviceCount(); ++index)
            EXPECT_EQ(engine.isDeviceActive(index),
                      std::find(c.after.begin(), c.after.end(), index) != c.after.end())
                << c.name << " device " << index;
    }
}

TEST_F(EngineDevicesTest, PriorityDevicesAreExactlyTheListedOnes)
{
    RenderEngine& engine = engineWith({5, 5, 6});
    EXPECT_THAT(engine.priorityDeviceIndices(), ElementsAre(0u, 1u, 2u)) << "every device follows at first";
    engine.setPriorityDevices({2, 7});
    EXPECT_THAT(engine.priorityDeviceIndices(), ElementsAre(2u));
    EXPECT_FALSE(engine.deviceUsesPriority(0));
    engine.setDeviceUsesPriority(0, true);
    EXPECT_THAT(engine.priorityDeviceIndices(), ElementsAre(0u, 2u));
    engine.setPriorityDevices({});
    EXPECT_THAT(engine.priorityDeviceIndices(), IsEmpty());
}

TEST_F(EngineDevicesTest, StopRenderingBeforeAnyInstanceCreatesNoEngine)
{
    cudaStandIn::setDevices(devicesOfMajors({5}));
    RenderEngine::stopRendering();
    EXPECT_THAT(cudaStandIn::calls("cuInit"), IsEmpty()) << "no enumeration, so no engine";
    RenderEngine::destroyInstance();
    EXPECT_THAT(cudaStandIn::calls("cuInit"), IsEmpty());
}

TEST_F(EngineDevicesTest, WithoutDriverTheEngineHasNoDevicesAndStillARenderTarget)
{
    cudaStandIn::failCall("cuInit", 1, CUDA_ERROR_NO_DEVICE);
    RenderEngine& engine = *RenderEngine::instance();
    EXPECT_EQ(engine.deviceCount(), 0u);
    EXPECT_EQ(engine.device(0), nullptr);
    EXPECT_FALSE(engine.isDeviceActive(0));
    EXPECT_FALSE(engine.isSupportedDevice(0));
    unsigned failed = 7;
    EXPECT_EQ(engine.activeDeviceCount(&failed), 0u);
    EXPECT_EQ(failed, 0u);
    EXPECT_NE(engine.renderTarget(), nullptr);
    engine.wakeRenderTarget();
    RenderEngine::stopRendering();
    EXPECT_NE(engine.renderTarget(), nullptr) << "a new target after the stop";
}

// A render view that notes what the engine tells it; the maker counts the views it made.
class RecordingView final : public RenderView
{
public:
    void setRenderTarget(RenderTarget* target) override
    {
        std::lock_guard<std::mutex> guard(lock);
        targets.push_back(target);
    }
    void refreshStatistics() override { ++refreshes; }

    std::vector<RenderTarget*> connections()
    {
        std::lock_guard<std::mutex> guard(lock);
        return targets;
    }

    static RenderView* make()
    {
        ++made;
        return new RecordingView;
    }
    static inline std::atomic<int> made{0};

    std::atomic<int> refreshes{0};

private:
    std::mutex lock;
    std::vector<RenderTarget*> targets;
};

// Registers the recording maker for one test and deletes the view it made.
struct RecordingViewMaker
{
    RecordingViewMaker()
    {
        RecordingView::made = 0;
        RenderEngine::setRenderViewMaker(&RecordingView::make);
    }
    ~RecordingViewMaker()
    {
        RenderEngine::setRenderViewMaker(nullptr);
        if (RenderEngine* engine = RenderEngine::instance(); engine->renderView() != nullptr)
        {
            RenderView* view = engine->renderView();
            engine->releaseRenderView(view);
            delete static_cast<RecordingView*>(view);
        }
    }
};

TEST_F(EngineDevicesTest, WithoutAMakerThereIsNoRenderView)
{
    RenderEngine& engine = engineWith({5});
    EXPECT_EQ(engine.createRenderView(), nullptr);
    EXPECT_EQ(engine.renderView(), nullptr);
    engine.releaseRenderView(nullptr);
    engine.updateRenderView();
    EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(EngineDevicesTest, ReleasingAForeignRenderViewChangesNothing)
{
    // The release warns through Log::warning, which this library's log does not write.
    RecordingViewMaker maker;
    RenderEngine& engine = engineWith({5});
    RenderView* own = engine.createRenderView();
    ASSERT_NE(own, nullptr);
    RecordingView foreign;
    engine.releaseRenderView(&foreign);
    engine.releaseRenderView(nullptr);
    EXPECT_EQ(engine.renderView(), own);
    engine.updateRenderView();
    EXPECT_EQ(static_cast<RecordingView*>(own)->refreshes.load(), 1);
    EXPECT_EQ(foreign.refreshes.load(), 0);
    engine.releaseRenderView(own);
    EXPECT_EQ(engine.renderView(), nullptr);
    delete static_cast<RecordingView*>(own);
}

// The engine's render threads on the CPU driver: created and started with the render target for
// every active device, deleted by deactivation and by the stop. A started render thread makes
// itself its device's render thread; deleting it makes the device forget it.
class EngineThreadsTest : public EngineDevicesTest
{
protected:
    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        // The render target's poll timer needs one.
        juce::MessageManager::getInstance();
    }

    // Lets the render threads start; bounded, and normally over within a few milliseconds.
    static bool waitFor(const std::function<bool()>& condition)
    {
        return testPatience::waitUntil(condition, std::chrono::milliseconds(5));
    }

    static bool hasRenderThread(RenderEngine& engine, std::uint32_t index)
    {
        return static_cast<CudaRenderDevice*>(engine.device(index))->renderThread() != std::thread::id();
    }

    // Which devices have a started render thread, by index.
    static std::vector<bool> startedThreads(RenderEngine& engine)
    {
        std::vector<bool> started;
        for (std::uint32_t index = 0; index < engine.deviceCount(); ++index)
            started.push_back(hasRenderThread(engine, index));
        return started;
    }

    static std::size_t registeredThreads(RenderEngine& engine)
    {
        return engine.renderTarget()->renderThreadCount();
    }

    renderDeviceTest::RequiredKernels requiredKernels;
};

TEST_F(EngineThreadsTest, StopRenderingThenRenderTargetGivesNewThreadsForTheSameDevices)
{
    RenderEngine& engine = engineWith({5, 6, 5});
    ASSERT_NE(engine.renderTarget(), nullptr);
    ASSERT_TRUE(waitFor([&] { return startedThreads(engine) == std::vector<bool>{true, false, true}; }));
    ASSERT_TRUE(waitFor([&] { return registeredThreads(engine) == 2; }));

    RenderEngine::stopRendering();
    EXPECT_EQ(startedThreads(engine), (std::vector<bool>{false, false, false})) << "the stop deletes the threads";
    EXPECT_THAT(engine.activeDeviceIndices(), ElementsAre(0u, 2u)) << "the active set stays";

    ASSERT_NE(engine.renderTarget(), nullptr);
    EXPECT_TRUE(waitFor([&] { return startedThreads(engine) == std::vector<bool>{true, false, true}; }));
    EXPECT_TRUE(waitFor([&] { return registeredThreads(engine) == 2; }));
    unsigned failed = 9;
    EXPECT_EQ(engine.activeDeviceCount(&failed), 2u);
    EXPECT_EQ(failed, 0u);
}

TEST_F(EngineThreadsTest, TheOneRenderViewFollowsEveryRenderTargetAndLetsGoAtTheStop)
{
    RecordingViewMaker maker;
    RenderEngine& engine = engineWith({5});
    RenderView* view = engine.createRenderView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(engine.createRenderView(), view) << "one view per engine";
    EXPECT_EQ(RecordingView::made.load(), 1);
    auto& recorded = *static_cast<RecordingView*>(view);
    EXPECT_THAT(recorded.connections(), IsEmpty()) << "no target to connect to yet";

    RenderTarget* first = engine.renderTarget();
    EXPECT_THAT(recorded.connections(), ElementsAre(first));
    RenderEngine::stopRendering();
    EXPECT_THAT(recorded.connections(), ElementsAre(first, nullptr)) << "disconnected before the target went";
    RenderTarget* second = engine.renderTarget();
    EXPECT_THAT(recorded.connections(), ElementsAre(first, nullptr, second));
}

TEST_F(EngineThreadsTest, ARenderViewMadeWhileATargetExistsIsConnectedAtOnce)
{
    RecordingViewMaker maker;
    RenderEngine& engine = engineWith({5});
    RenderTarget* target = engine.renderTarget();
    auto* view = static_cast<RecordingView*>(engine.createRenderView());
    ASSERT_NE(view, nullptr);
    EXPECT_THAT(view->connections(), ElementsAre(target));
}

TEST_F(EngineThreadsTest, DeactivationDeletesTheThreadAndActivationStartsOne)
{
    RenderEngine& engine = engineWith({5, 5});
    engine.wakeRenderTarget();
    ASSERT_TRUE(waitFor([&] { return startedThreads(engine) == std::vector<bool>{true, true}; }));
    engine.wakeRenderTarget();
    ASSERT_TRUE(waitFor([&] { return registeredThreads(engine) == 2; }));
    engine.setDeviceActive(1, false);
    EXPECT_EQ(startedThreads(engine), (std::vector<bool>{true, false})) << "deleted before the call returned";
    EXPECT_EQ(registeredThreads(engine), 1u) << "and it left the render target as it ended";
    engine.setActiveDevices({1});
    EXPECT_THAT(engine.activeDeviceIndices(), ElementsAre(1u));
    EXPECT_FALSE(hasRenderThread(engine, 0));
    EXPECT_TRUE(waitFor([&] { return hasRenderThread(engine, 1); }));
}

TEST_F(EngineThreadsTest, ADeviceThatCannotBeBoundCountsAsFailedWhileItStaysActive)
{
    RecordingViewMaker maker;
    RenderEngine& engine = engineWith({5, 5});
    auto* view = static_cast<RecordingView*>(engine.createRenderView());
    cudaStandIn::failCall("cuCtxCreate", 1, CUDA_ERROR_OUT_OF_MEMORY);
    engine.renderTarget();
    unsigned failed = 0;
    EXPECT_TRUE(waitFor([&] {
        engine.activeDeviceCount(&failed);
        return failed == 1 && registeredThreads(engine) == 1;
    }));
    EXPECT_EQ(engine.activeDeviceCount(), 2u);
    EXPECT_THAT(engine.activeDeviceIndices(), ElementsAre(0u, 1u));
    EXPECT_TRUE(waitFor([&] { return view->refreshes.load() == 1; })) << "the failed thread asks the view to show it";
}

TEST_F(EngineThreadsTest, ADeviceWhoseThreadCannotBeCreatedIsDeactivatedWithTheTarget)
{
    RenderEngine& engine = engineWith({5, 5});
    auto* second = static_cast<CudaRenderDevice*>(engine.device(1));
    std::thread other([] {});
    const std::thread::id otherId = other.get_id();
    other.join();
    second->attachRenderThread(otherId);
    engine.renderTarget();
    EXPECT_EQ(countLinesContaining("device 1: can't create second render thread"), 1);
    EXPECT_THAT(engine.activeDeviceIndices(), ElementsAre(0u));
    EXPECT_EQ(engine.activeDeviceCount(), 1u);
    EXPECT_FALSE(hasRenderThread(engine, 1)) << "its deletion found nothing to delete and forgot the other";
    EXPECT_TRUE(waitFor([&] { return hasRenderThread(engine, 0); }));
}

} // namespace renderEngineTest
