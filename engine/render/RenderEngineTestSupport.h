#pragma once
// Test support for whole renders: the application started with its message loop on the test
// thread, stand-in devices for the render engine, a project whose render target node renders an
// OBJ model of Debian's assimp-testmodels through its camera, info kernel, resolution and imager
// nodes, and a consumer that records what the render target tells it and waits for it while it
// pumps the message loop (the poll timer and the compiler's completion need the loop).

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "base/Log.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/standin/DriverControl.h"
#include "image/RenderPassCatalogue.h"
#include "image/RenderResult.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "render/RenderEngine.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"
#include "render/RenderThread.h"
#include "render/RenderingConsumer.h"
#include "base/TestPatience.h"

namespace renderEngineTest
{
// Log lines of every thread (render threads write theirs too).
class LineLog
{
public:
    static LineLog& instance()
    {
        static LineLog log;
        return log;
    }
    static void collect(const char* line) { instance().add(line != nullptr ? line : ""); }

    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.clear();
    }
    int count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        int found = 0;
        for (const std::string& line : lines)
            found += line.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

private:
    std::mutex lock;
    std::vector<std::string> lines;
};

inline void pumpMessages(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

// Pumps the message loop until the condition holds or the time is up; the condition's answer.
inline bool pumpUntil(const std::function<bool()>& condition, int milliseconds = testPatience::milliseconds)
{
    return testPatience::pumpUntil(condition, milliseconds);
}

// Counts the calls of the render target; they come from the blend thread and the render
// threads.
class RecordingConsumer : public RenderingConsumer
{
public:
    void onRenderFailure() override { ++failures; }
    void onNewImage() override { ++images; }
    void onRenderTargetDetached() override { ++detachments; }

    // Waits (pumping the loop) until more than `seen` images were announced.
    bool waitForImageAfter(int seen, int milliseconds = testPatience::milliseconds)
    {
        return pumpUntil([&] { return images.load() > seen; }, milliseconds);
    }

    std::atomic<int> failures{0};
    std::atomic<int> images{0};
    std::atomic<int> detachments{0};
};

// An 8-bit copy of a blended pass, with what the result said about itself.
struct PassImage
{
    unsigned width = 0, height = 0;
    std::uint32_t pitch = 0;
    ImageType type = LDR_RGBA;
    std::vector<unsigned char> bytes;
    std::uint64_t changeLevel = 0;
    float samples = 0;

    bool empty() const { return bytes.empty(); }
    const unsigned char* pixel(unsigned x, unsigned y) const
    {
        return bytes.data() + size_t(y) * pitch + size_t(x) * (type == LDR_RGBA ? 4 : 1);
    }
};

// The render target's blended result of a pass, copied under its read lock.
inline PassImage blendedPass(RenderTarget& target, RenderPassId pass = RENDER_PASS_BEAUTY)
{
    PassImage image;
    RenderResultGroup& results = target.lockRenderResults();
    if (RefPtr<RenderResult> result = results.find(pass))
    {
        image.width = result->width();
        image.height = result->height();
        image.pitch = result->pitch();
        image.type = result->type();
        image.changeLevel = result->changeLevel;
        image.samples = result->samples;
        if (result->pixels() != nullptr)
            image.bytes.assign(result->pixels(), result->pixels() + result->byteCount());
    }
    target.unlockRenderResults();
    return image;
}

// The largest difference of any channel of any pixel; 256 when the images differ in size or
// type.
inline int largestDifference(const PassImage& a, const PassImage& b)
{
    if (a.width != b.width || a.height != b.height || a.type != b.type || a.empty() || b.empty())
        return 256;
    const unsigned channels = a.type == LDR_RGBA ? 4 : 1;
    int largest = 0;
    for (unsigned y = 0; y < a.height; ++y)
        for (unsigned x = 0; x < a.width; ++x)
            for (unsigned c = 0; c < channels; ++c)
                largest = std::max(largest, std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])));
    return largest;
}

// Pixels whose first channel is not the background's (the top left corner's).
inline size_t pixelsUnlike(const PassImage& image, unsigned char background)
{
    size_t count = 0;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            count += image.pixel(x, y)[0] != background ? 1 : 0;
    return count;
}

inline std::string objModel(const std::string& name) { return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + name; }

// The application with N stand-in devices, and a project whose render target node renders the
// assimp box (a unit cube around the origin) with an info kernel at 64 x 48.
class RenderEngineTest : public ::testing::Test
{
public:
    static constexpr int width = 64;
    static constexpr int height = 48;
    static constexpr int maxSamples = 8;
    // Info channel codes of the info kernel's type pin.
    static constexpr int wireframe = 7;
    static constexpr int zDepth = 3;

    // Without withScene the project stays empty for a fixture that builds its own scene.
    explicit RenderEngineTest(unsigned devices = 2, bool withScene = true) : deviceCount(devices), buildsScene(withScene)
    {
    }

    void SetUp() override
    {
        // An engine left by an earlier test holds the devices of another driver set-up.
        RenderEngine::stopRendering();
        RenderEngine::destroyInstance();
        cudaStandIn::reset();
        std::vector<cudaStandIn::DeviceConfig> configs;
        for (unsigned handle = 0; handle < deviceCount; ++handle)
        {
            configs.push_back(renderDeviceTest::deviceWithModel(5, 2, CUdevice(handle)));
            configs.back().name = "Stand-in " + std::to_string(handle);
        }
        cudaStandIn::setDevices(configs);
        // A few workers per device keep many devices from crowding the machine.
        cudaStandIn::setWorkersPerDevice(2);
        forgetRenderDeviceHandles();
        LineLog::instance().clear();
        std::string errorText;
        ASSERT_TRUE(zizuzaApp().start("render engine test", errorText)) << errorText;
        Log::addCallback(LineLog::collect);
        kernels = std::make_unique<renderDeviceTest::RequiredKernels>();
        if (buildsScene)
            buildScene();
    }

    void TearDown() override
    {
        // What the engine's threads said, to tell why a render gave no image.
        if (HasFailure())
            for (const std::string& line : LineLog::instance().all())
                std::fprintf(stderr, "log: %s\n", line.c_str());
        if (existingTarget != nullptr)
            existingTarget->removeRenderingConsumer(&consumer);
        RenderEngine::stopRendering();
        RenderEngine::destroyInstance();
        existingTarget = nullptr;
        Log::removeCallback(LineLog::collect);
        zizuzaApp().stop();
        kernels.reset();
        forgetRenderDeviceHandles();
        EXPECT_TRUE(cudaStandIn::leaks().empty());
        cudaStandIn::reset();
    }

    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    void buildScene()
    {
        renderTargetNode = scene().createNode(NT_RENDERTARGET, 0, "", false, true, {0, 0});
        ASSERT_NE(renderTargetNode, nullptr);
        mesh = scene().createNode(NT_GEO_MESH, 0, "", false, true, {0, 0});
        ASSERT_NE(mesh, nullptr);
        loadModel("box.obj");
        renderTargetNode->pin(P_MESH).connectTo(mesh, 2);
        camera = renderTargetNode->pin(P_CAMERA).connectedItem();
        ASSERT_NE(camera, nullptr);
        camera->pin(P_POSITION).writeFloat3({2.0f, 1.5f, 3.0f}, 2);
        camera->pin(P_TARGET).writeFloat3({0.0f, 0.0f, 0.0f}, 2);
        camera->pin(P_UP).writeFloat3({0.0f, 1.0f, 0.0f}, 2);
        camera->pin(P_FOV).writeFloat(45.0f, 2);
        renderTargetNode->pin(P_RESOLUTION).writeInt2({width, height}, 2);
        kernel = renderTargetNode->pin(P_KERNEL).createNode(NT_KERN_INFO, 0, "", false, true, {0, 0});
        ASSERT_NE(kernel, nullptr);
        kernel->pin(P_MAX_SAMPLES).writeInt(maxSamples, 2);
        kernel->pin(P_DISTRUBUTED_TRACING).writeBool(false, 2);
        kernel->pin(P_Z_DEPTH_MAX).writeFloat(6.0f, 2);
        imager = renderTargetNode->pin(P_IMAGER).connectedItem();
        ASSERT_NE(imager, nullptr);
        ChangeManager::update();
    }

    // An edit of the mesh node's file as a user makes it: announced and evaluated.
    void loadModel(const std::string& name)
    {
        AttributeValue file(mesh->attributes().valueById(A_FILENAME));
        file.setString(objModel(name).c_str());
        mesh->setAttrValue(A_FILENAME, file, 2);
    }

    // The material the OBJ file's one material name got.
    Node* boxMaterial() const
    {
        for (NodePin* pin : mesh->dynamicPinList())
            if (pin->type() == PT_MATERIAL)
                return pin->connectedItem();
        return nullptr;
    }

    // The engine's render target with the consumer registered, showing the render target node.
    RenderTarget& startRender()
    {
        RenderTarget* target = RenderEngine::instance()->renderTarget();
        existingTarget = target;
        target->addRenderingConsumer(&consumer);
        target->setRenderTargetNode(renderTargetNode, nullptr, nullptr, nullptr);
        return *target;
    }

    // Waits until a blended beauty image of the target's current level has all samples.
    PassImage waitForFinalImage(RenderTarget& target, int milliseconds = 30000)
    {
        PassImage image;
        pumpUntil(
            [&] {
                image = blendedPass(target);
                return !image.empty() && image.changeLevel == target.currentChangeLevel() &&
                       image.samples >= float(maxSamples);
            },
            milliseconds);
        return image;
    }

    // The render threads of the engine's active devices, in device order.
    std::vector<RenderThread*> renderThreads() const
    {
        std::vector<RenderThread*> threads;
        RenderEngine* engine = RenderEngine::instance();
        for (std::uint32_t index = 0; index < engine->deviceCount(); ++index)
            if (RenderThread* thread = engine->renderThread(index))
                threads.push_back(thread);
        return threads;
    }

    unsigned deviceCount;
    bool buildsScene;
    std::unique_ptr<renderDeviceTest::RequiredKernels> kernels;
    RecordingConsumer consumer;
    RenderTarget* existingTarget = nullptr;
    Node* renderTargetNode = nullptr;
    Node* mesh = nullptr;
    Node* camera = nullptr;
    Node* kernel = nullptr;
    Node* imager = nullptr;
};
} // namespace renderEngineTest
