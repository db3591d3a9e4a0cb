// Path tracing throughput against Cycles on the same scene: the comparison scene of the render
// tests (grey boxes and a sphere on a ground plane under a white sky), rendered at 800 x 600 by
// Blender's Cycles on the CPU and by the path tracing kernel on one stand-in device, with the same
// samples per pixel, the same bounce limit (16) and the same number of threads, at 1, 4 and all
// of the machine's threads, one renderer right after the other at each count. Blender runs the
// scene's own script, which exports the OBJ this program then renders and prints Cycles' render
// time (scene synchronisation and render, without writing the image); ours is the time from
// handing the render target its node to the blended image with every sample (the scene compile
// included), at high render priority (no pause after a launch), as Cycles renders without one.
// Both give pixel samples per second from their own times. Prints a Markdown table with the load
// average at the start, and the processor time each used (ours: every thread of this process over
// the render; Blender's: its whole process, start-up and scene export included), which a loaded
// machine stretches less than the times.
//
//   pathtrace_compare_bench [samples per pixel (16)] [blender executable ("blender")] [thread counts ("1,4,all")]
//
// With "none" for the executable only ours renders, the OBJ an earlier run exported: for
// comparing two builds of our kernels, or profiling them, without Blender in the process tree.

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "app/ZizuzaApp.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/standin/DriverControl.h"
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

namespace pathtraceCompareBench
{
using Clock = std::chrono::steady_clock;

constexpr int width = 800;
constexpr int height = 600;
constexpr int bounces = 16;

struct Timing
{
    bool ok = false;
    double seconds = 0;
    // Ours only: the device's launches, of them tone mappings, and the time spent inside them
    // (the rest of the render is the compile and the render thread's work between launches).
    int launches = 0;
    int toneMappings = 0;
    double launchSeconds = 0;
    // Processor time, user and system (see the head of the file).
    double cpuSeconds = 0;
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// User and system time of this process (RUSAGE_SELF) or of its children it has waited for.
double cpuSecondsOf(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the reference script at the benchmark's size; it leaves scene.obj in the folder and
// prints "CYCLES_RENDER_SECONDS <s> PIXEL_SAMPLES <n>".
Timing cyclesRender(const std::string& blender, const std::filesystem::path& folder, int samples, int threads)
{
    const std::string script = std::string(ZIZUZA_REFERENCE_DIR) + "/make_reference.py";
    const std::string command = quoted(blender) + " -b --factory-startup --python " + quoted(script) + " -- " +
                                quoted(folder.string()) + " " + std::to_string(width) + " " + std::to_string(height) +
                                " " + std::to_string(samples) + " " + std::to_string(threads) + " 2>&1";
    Timing timing;
    const double cpuBefore = cpuSecondsOf(RUSAGE_CHILDREN);
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        return timing;
    char line[4096];
    while (std::fgets(line, sizeof line, output) != nullptr)
    {
        double seconds = 0;
        long long pixelSamples = 0;
        if (std::sscanf(line, "CYCLES_RENDER_SECONDS %lf PIXEL_SAMPLES %lld", &seconds, &pixelSamples) == 2)
        {
            timing.ok = true;
            timing.seconds = seconds;
        }
    }
    timing.ok = pclose(output) == 0 && timing.ok;
    timing.cpuSeconds = cpuSecondsOf(RUSAGE_CHILDREN) - cpuBefore;
    return timing;
}

bool pumpUntil(const std::function<bool()>& condition, double seconds)
{
    const Clock::time_point start = Clock::now();
    while (!condition())
    {
        if (secondsSince(start) > seconds)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

// The exported OBJ with its MTL greys, the script's camera, a white sky of power 1 and the path
// tracing kernel with a one-pixel box filter.
Node* buildScene(const std::filesystem::path& obj, int samples)
{
    RootNodeGraph& graph = *ProjectManager::instance()->project->sceneGraph;
    Node* renderTargetNode = graph.createNode(NT_RENDERTARGET, 0, "", false, true, {0, 0});
    Node* mesh = graph.createNode(NT_GEO_MESH, 0, "", false, true, {0, 0});
    AttributeValue file(mesh->attributes().valueById(A_FILENAME));
    file.setString(obj.string().c_str());
    mesh->setAttrValue(A_FILENAME, file, 2);
    renderTargetNode->pin(P_MESH).connectTo(mesh, 2);
    Node* camera = renderTargetNode->pin(P_CAMERA).connectedItem();
    camera->pin(P_POSITION).writeFloat3({3.4f, 1.6f, 3.8f}, 2);
    camera->pin(P_TARGET).writeFloat3({0.0f, 0.6f, -0.2f}, 2);
    camera->pin(P_UP).writeFloat3({0.0f, 1.0f, 0.0f}, 2);
    camera->pin(P_FOV).writeFloat(50.0f, 2);
    renderTargetNode->pin(P_RESOLUTION).writeInt2({width, height}, 2);
    Node* environment = renderTargetNode->pin(P_ENVIRONMENT).connectedItem();
    Node* sky = environment->pin(P_TEXTURE).createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    AttributeValue white(sky->attributes().valueById(A_VALUE));
    white.setFloat3({1.0f, 1.0f, 1.0f});
    sky->setAttrValue(A_VALUE, white, 2);
    environment->pin(P_POWER).writeFloat(1.0f, 2);
    Node* kernel = renderTargetNode->pin(P_KERNEL).createNode(NT_KERN_PATHTRACING, 0, "", false, true, {0, 0});
    kernel->pin(P_MAX_SAMPLES).writeInt(samples, 2);
    kernel->pin(P_FILTERSIZE).writeFloat(1.0f, 2);
    kernel->pin(P_MAX_DIFFUSEDEPTH).writeInt(bounces, 2);
    kernel->pin(P_MAX_GLOSSYDEPTH).writeInt(bounces, 2);
    ChangeManager::update();
    return renderTargetNode;
}

float blendedSamples(RenderTarget& target)
{
    float samples = 0;
    RenderResultGroup& results = target.lockRenderResults();
    if (RefPtr<RenderResult> result = results.find(RENDER_PASS_BEAUTY))
        if (result->changeLevel == target.currentChangeLevel())
            samples = result->samples;
    target.unlockRenderResults();
    return samples;
}

Timing ourRender(const std::filesystem::path& obj, int samples)
{
    Timing timing;
    Node* renderTargetNode = buildScene(obj, samples);
    // Cycles renders flat out; at the default medium priority the kernel set pauses a tenth of
    // each launch's time after it to leave the display its share.
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_HIGH);
    RenderTarget* target = RenderEngine::instance()->renderTarget();
    const Clock::time_point start = Clock::now();
    const double cpuBefore = cpuSecondsOf(RUSAGE_SELF);
    target->setRenderTargetNode(renderTargetNode, nullptr, nullptr, nullptr);
    timing.ok = pumpUntil([&] { return blendedSamples(*target) >= float(samples); }, 3600.0);
    timing.seconds = secondsSince(start);
    timing.cpuSeconds = cpuSecondsOf(RUSAGE_SELF) - cpuBefore;
    RenderEngine::stopRendering();
    return timing;
}
} // namespace pathtraceCompareBench

namespace pathtraceCompareBench
{
// Runs our render in an application of its own whose one device has that many threads: a
// launch runs its blocks on the device's workers and on the render thread that launched it,
// and the pool counts the latter.
Timing ourRenderWithThreads(const std::filesystem::path& obj, int samples, int threads)
{
    cudaStandIn::reset();
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0)});
    cudaStandIn::setWorkersPerDevice(unsigned(threads));
    forgetRenderDeviceHandles();
    std::string errorText;
    if (!zizuzaApp().start("path tracing comparison benchmark", errorText))
    {
        std::fprintf(stderr, "the application did not start: %s\n", errorText.c_str());
        return {};
    }
    Timing ours = ourRender(obj, samples);
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
    {
        ++ours.launches;
        ours.toneMappings += launch.kernel.find("tonemap") != std::string::npos ? 1 : 0;
        ours.launchSeconds += launch.seconds;
        if (std::getenv("ZZ_LAUNCHES"))
            std::fprintf(stderr, "%s %ux%u %ux%u %.4f\n", launch.kernel.c_str(), launch.grid[0], launch.grid[1], launch.block[0], launch.block[1], launch.seconds);
    }
    zizuzaApp().stop();
    return ours;
}

std::vector<int> threadCounts(const std::string& list)
{
    const int all = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
    {
        const int count = item == "all" ? all : std::atoi(item.c_str());
        if (count > 0)
            counts.push_back(count);
    }
    return counts;
}

double loadAverage()
{
    double load = -1.0;
    if (FILE* file = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(file);
    }
    return load;
}
} // namespace pathtraceCompareBench

int main(int argc, char** argv)
{
    using namespace pathtraceCompareBench;
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16;
    const std::string blender = argc > 2 ? argv[2] : "blender";
    const std::vector<int> counts = threadCounts(argc > 3 ? argv[3] : "1,4,all");
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zizuza_pathtrace_compare";
    std::filesystem::create_directories(folder);

    const double pixelSamples = double(width) * height * samples;
    std::printf("| %d x %d, %d samples, %d bounces, load average %.1f at the start | Cycles s | ours s | Cycles pixel "
                "samples / s | ours pixel samples / s | ours / Cycles (goal >= 0.5) | our launches (tone mappings) | ours s in "
                "launches | Blender processor s | ours processor s |\n",
                width, height, samples, bounces, loadAverage());
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (int threads : counts)
    {
        const bool oursOnly = blender == "none";
        if (oursOnly && !std::filesystem::exists(folder / "scene.obj"))
        {
            std::fprintf(stderr, "no %s: run once with Blender first\n", (folder / "scene.obj").c_str());
            return 1;
        }
        const Timing cycles = oursOnly ? Timing{true, 0.0} : cyclesRender(blender, folder, samples, threads);
        if (!cycles.ok)
        {
            std::fprintf(stderr, "Cycles did not render (is Debian's blender installed?)\n");
            return 1;
        }
        const Timing ours = ourRenderWithThreads(folder / "scene.obj", samples, threads);
        if (!ours.ok)
        {
            std::fprintf(stderr, "our render did not finish\n");
            return 1;
        }
        std::printf("| %d threads | %.2f | %.2f | %.3g | %.3g | %.2f | %d (%d) | %.2f | %.2f | %.2f |\n", threads,
                    cycles.seconds, ours.seconds, pixelSamples / cycles.seconds, pixelSamples / ours.seconds,
                    oursOnly ? 0.0 : cycles.seconds / ours.seconds, ours.launches, ours.toneMappings, ours.launchSeconds,
                    cycles.cpuSeconds, ours.cpuSeconds);
        std::fflush(stdout);
    }
    return 0;
}
