// Edit-to-image latency of the render engine on the CPU driver: a camera edit of a render
// target node (960 x 540, subsampling 4, the info kernel's wireframe over the assimp spider)
// flushed through the change manager until the first onNewImage of a consumer, beside the bare
// device work of the same image (one sample batch and one tone mapping called directly on a
// CudaRenderDevice) in the same run. The engine's share is the difference; the goals are at
// most 50 ms for it and at most 100 ms from the edit to the image. Prints a Markdown table of the
// medians and minima over the rounds, with the load average at the start.
//
//   render_latency_bench [rounds]   (default 20)

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ZizuzaApp.h"
#include "base/FileName.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/SceneUploadTestSupport.h"
#include "cuda/standin/DriverControl.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraph.h"
#include "geometry/scene/SceneGraphOwner.h"
#include "image/RenderPassIdSet.h"
#include "image/RenderResult.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "render/CameraSettingsData.h"
#include "render/ImagerParams.h"
#include "render/KernelCamera.h"
#include "render/KernelSettingsData.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"
#include "render/RenderingConsumer.h"
#include "shaders/ShaderSystem.h"

#include "RenderPump.h"

namespace renderLatencyBench
{
using renderPump::Clock;
using renderPump::CountingConsumer;
using renderPump::millisecondsSince;
using renderPump::pumpUntil;

// How long an image may take to come.
constexpr int imageWaitMs = 60000;

// Both measurements use this size and subsampling, so change them only here. Each side divides by
// 4 without a remainder: 960 / 4 = 240 and 540 / 4 = 135.
constexpr int width = 960;
constexpr int height = 540;
constexpr int subsampling = 4;
constexpr float fov = 45.0f;
const Zizuza::Vec3<float> target{0.0f, 20.0f, 0.0f};
// The camera moves between these two places, one edit per round.
const Zizuza::Vec3<float> positions[2] = {{60.0f, 90.0f, 180.0f}, {70.0f, 85.0f, 175.0f}};

// Takes a copy because sorting reorders the values. An even count yields the upper of the two
// middle values, not their mean: with 20 rounds it is index 10, the eleventh smallest. An empty
// list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double minimum(const std::vector<double>& values)
{
    // The empty check must come first, since min_element would return end(), which may not be
    // dereferenced.
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

std::string modelPath() { return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/spider.obj"; }

// Copies the attribute's present value, lets the callback alter the copy and writes it back
// through setAttrValue, so the change goes through the item's own setter.
void setAttribute(NodeItem& item, AttributeId id, const std::function<void(AttributeValue&)>& change)
{
    AttributeValue value(item.attributes().valueById(id));
    change(value);
    item.setAttrValue(id, value, 2);
}

// Plain pointers to nodes that the project's graph made; nothing here deletes them. They are used
// by both measurements, so the application has to keep running until both are done.
struct Scene
{
    Node* renderTargetNode = nullptr;
    Node* mesh = nullptr;
    Node* camera = nullptr;
};

// Needs a started application with a project, because both are dereferenced unchecked.
Scene buildScene()
{
    Scene scene;
    Project& project = *ProjectManager::instance()->project;
    RootNodeGraph& graph = *project.sceneGraph;
    scene.renderTargetNode = graph.createNode(NT_RENDERTARGET, 0, "", false, true, {0, 0});
    scene.mesh = graph.createNode(NT_GEO_MESH, 0, "", false, true, {0, 0});
    setAttribute(*scene.mesh, A_FILENAME, [](AttributeValue& value) { value.setString(modelPath().c_str()); });
    // Runs after the file name is set, so that this evaluation works with the model's path.
    scene.mesh->evaluate(false);
    scene.renderTargetNode->pin(P_MESH).connectTo(scene.mesh, 2);
    // The camera is not created here: it is the item already connected to the render target's
    // camera pin, and the following lines rely on there being one.
    scene.camera = scene.renderTargetNode->pin(P_CAMERA).connectedItem();
    // Starts at place 0 so that round 1, which writes place 1, really changes the value.
    scene.camera->pin(P_POSITION).writeFloat3(positions[0], 2);
    scene.camera->pin(P_TARGET).writeFloat3(target, 2);
    scene.camera->pin(P_UP).writeFloat3({0.0f, 1.0f, 0.0f}, 2);
    scene.camera->pin(P_FOV).writeFloat(fov, 2);
    scene.renderTargetNode->pin(P_RESOLUTION).writeInt2({width, height}, 2);
    Node* kernel = scene.renderTargetNode->pin(P_KERNEL).createNode(NT_KERN_INFO, 0, "", false, true, {0, 0});
    kernel->pin(P_MAX_SAMPLES).writeInt(4, 2);
    kernel->pin(P_DISTRUBUTED_TRACING).writeBool(false, 2);
    if (Node* settings = project.settingsGraph->projectSettingsNode())
        setAttribute(*settings, A_SUBSAMPLING, [](AttributeValue& value) { value.setInt(subsampling); });
    // Flushes the edits above together, before a consumer is attached.
    ChangeManager::update();
    return scene;
}

// Camera edit to the first new image, once per round; the render finishes between rounds.
std::vector<double> engineLatencies(const Scene& scene, int rounds)
{
    CountingConsumer consumer;
    RenderTarget* renderTarget = RenderEngine::instance()->renderTarget();
    renderTarget->addRenderingConsumer(&consumer);
    renderTarget->setRenderTargetNode(scene.renderTargetNode, nullptr, nullptr, nullptr);
    std::vector<double> latencies;
    // An image count is needed beside the change levels, so that levels which agree before any
    // image has come do not pass for a finished render.
    auto settled = [&] {
        return renderTarget->renderImageChangeLevel() == renderTarget->currentChangeLevel() && consumer.images > 0;
    };
    if (!pumpUntil(settled, imageWaitMs))
        std::fprintf(stderr, "the first render did not finish\n");
    for (int round = 1; round <= rounds; ++round)
    {
        pumpUntil(settled, imageWaitMs);
        // Let the last render's result requests run out.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        // Counted after the pumping above, so an image that arrives late from the previous render
        // is not taken for the answer to this edit.
        const int before = consumer.images;
        // The clock starts before the pin is written, so the edit and the flush of the change
        // manager are part of the latency.
        const Clock::time_point start = Clock::now();
        // Odd rounds write place 1 and even rounds place 0. Successive rounds therefore never
        // repeat a position.
        scene.camera->pin(P_POSITION).writeFloat3(positions[round % 2], 2);
        ChangeManager::update();
        if (!pumpUntil([&] { return consumer.images > before; }, imageWaitMs))
        {
            std::fprintf(stderr, "no image after the edit of round %d\n", round);
            // Gives up on the remaining rounds but keeps the latencies gathered so far; if there
            // are none, main returns 1.
            break;
        }
        latencies.push_back(millisecondsSince(start));
    }
    if (consumer.failures > 0)
        std::fprintf(stderr, "%d render failures\n", consumer.failures.load());
    // The consumer is a local, so the render target must let go of it before this function
    // returns.
    renderTarget->removeRenderingConsumer(&consumer);
    return latencies;
}

struct NoShutter : SceneGraphOwner
{
    Zizuza::Vec2<float> shutterInterval() const override { return {0.0f, 0.0f}; }
};

// One batch of the same kernel at the same subsampling and one tone mapping of the beauty film,
// on a device of its own driven from this benchmark's thread.
std::vector<double> deviceLatencies(const Scene& scene, int rounds)
{
    // Declared before the graph that takes its address, so it is destroyed after it.
    NoShutter owner;
    SceneGraph graph(&owner);
    graph.setNodes(scene.mesh, nullptr, nullptr, 1);
    ShaderData shaders;
    graph.shaderSystem().getShaderData(shaders);
    std::unique_ptr<SceneGeometry> geometrySnapshot = graph.createSceneGeometry();
    geometrySnapshot->compile(1, nullptr, nullptr);
    GeometryData geometry;
    geometrySnapshot->toGeometryData(geometry);
    // A null reference to the instance transforms means there are none. The camera upload and the
    // kernel job both get this flag and have to agree on it.
    const bool noInstances = !geometry.instanceTransforms.ref;

    CameraSettingsFields cameraFields;
    cameraFields.nodeType = NT_CAM_THINLENS;
    cameraFields.fov = fov;
    cameraFields.pixelAspectRatio = 1.0f;
    cameraFields.focalDepth = 1.0f;
    cameraFields.position = positions[1];
    cameraFields.target = target;
    cameraFields.up = {0.0f, 1.0f, 0.0f};
    CameraSettingsData cameraSettings;
    cameraSettings.setPayload(cameraFields);
    KernelCamera camera;
    camera.setFromSettings(cameraSettings);
    camera.setResolution(width, height);

    KernelSettingsData kernel;
    kernel.nodeType = NT_KERN_INFO;
    kernel.rayEpsilon = 1e-4f;
    kernel.filterRadius = 1.2f;
    kernel.alphaChannel = 0;
    kernel.info.infoChannel = 7; // wireframe
    kernel.info.zDepthMax = 5.0f;
    // Matches the distributed tracing switched off on the kernel node in buildScene.
    kernel.info.distributedTracing = 0;
    ImagerParams imager;

    std::vector<double> latencies;
    CudaRenderDevice device(0, 0);
    // The worker captures the locals by reference, so they must stay alive and untouched by this
    // thread until the join.
    std::thread worker([&] {
        device.attachRenderThread(std::this_thread::get_id());
        RenderPassIdSet beauty;
        beauty.insert(RENDER_PASS_BEAUTY);
        // The steps run in order and stop at the first that fails. The worker then leaves the
        // latencies empty, which main turns into exit code 1.
        if (!device.bind() || !sceneUploadTest::uploadGeometry(device, geometry) ||
            !sceneUploadTest::uploadShaders(device, shaders) ||
            !device.uploadCamera(camera, width, height, false, noInstances) ||
            !device.setFilm(width, height, false, beauty, false))
        {
            std::fprintf(stderr, "the device could not be set up\n");
            device.unbind();
            return;
        }
        // Prepared once outside the loop, so its cost is not in the timed rounds.
        const ImagerParams::Block block = imager.prepare(0, false, true, kernel);
        KernelJob job;
        job.noInstances = noInstances;
        job.subsample = subsampling;
        // The maxima are inclusive pixel indices, 959 and 539, while the window size below holds
        // the full 960 and 540.
        job.workItem.regionMax[0] = job.workItem.windowMax[0] = width - 1;
        job.workItem.regionMax[1] = job.workItem.windowMax[1] = height - 1;
        job.workItem.windowSize[0] = float(width);
        job.workItem.windowSize[1] = float(height);
        RenderResult output;
        for (int round = 0; round < rounds; ++round)
        {
            const Clock::time_point start = Clock::now();
            // Clearing the film is inside the timed span, and makes each round start from an empty
            // film.
            device.clearFilm(nullptr);
            float samples = 0;
            const bool rendered = device.renderInfoChannels(kernel, job, nullptr, samples);
            const bool toneMapped =
                device.runToneMapping(block, width, height, subsampling, RENDER_PASS_BEAUTY, false, output);
            if (!rendered || !toneMapped)
            {
                std::fprintf(stderr, "the bare batch or tone mapping failed\n");
                break;
            }
            latencies.push_back(millisecondsSince(start));
        }
        device.unbind();
    });
    // The latencies may be read only after this join, and the device's render thread is deleted
    // only once the worker has ended.
    worker.join();
    device.deleteRenderThread();
    return latencies;
}
} // namespace renderLatencyBench

int main(int argc, char** argv)
{
    using namespace renderLatencyBench;
    // Text that is not a number makes atoi return 0, which is raised to 1, as are negative counts.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // The driver is reset and given its single device before the application starts.
    cudaStandIn::reset();
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0)});
    forgetRenderDeviceHandles();
    std::string errorText;
    if (!zizuzaApp().start("render latency benchmark", errorText))
    {
        std::fprintf(stderr, "the application did not start: %s\n", errorText.c_str());
        return 1;
    }
    const Scene scene = buildScene();
    const std::vector<double> engine = engineLatencies(scene, rounds);
    // The last engine round ends at its first image, when the render may still be going on.
    // Stopping it keeps it from competing with the bare device for the CPU.
    RenderEngine::stopRendering();
    const std::vector<double> device = deviceLatencies(scene, rounds);
    // Comes after the device measurement, which still reads the mesh node of the project.
    zizuzaApp().stop();
    if (engine.empty() || device.empty())
        return 1;

    // Stays at -1.0, and is printed so, where /proc/loadavg cannot be opened or parsed.
    double load = -1.0;
    if (FILE* file = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(file);
    }
    std::printf("| %d x %d, subsampling %d, %d rounds, load average %.1f | median ms | minimum ms |\n", width, height,
                subsampling, rounds, load);
    std::printf("|---|---|---|\n");
    std::printf("| camera edit to first onNewImage (goal <= 100) | %.2f | %.2f |\n", median(engine), minimum(engine));
    std::printf("| bare device: one batch + one tone mapping | %.2f | %.2f |\n", median(device), minimum(device));
    // A difference of the two medians, not a median of per-round differences, as the rounds are
    // not paired. Medians of 90 and 60 ms would give 30.
    std::printf("| added by the engine (goal <= 50) | %.2f | %.2f |\n", median(engine) - median(device),
                minimum(engine) - minimum(device));
    return 0;
}
