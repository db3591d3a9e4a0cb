// Path tracing throughput against Cycles on the same scene: the comparison scene of the render
// tests (grey boxes and a sphere on a ground plane under a white sky), rendered (800 x 600 unless
// told) by Blender's Cycles on the CPU and by the path tracing kernel on one stand-in device, with
// the same samples per pixel, the same bounce limit (16) and the same number of threads, at 1, 4
// and all of this process's CPUs, one renderer right after the other at each count. Both run as
// processes of their own under `taskset -c` on the same CPUs: the first n of the CPUs this
// program may use (so `taskset -c 0-3 pathtrace_compare_bench` keeps everything on 0-3). Blender
// runs the scene's own script, which exports the OBJ this program then renders and prints Cycles'
// render time (scene synchronisation and render, without writing the image) and the processor
// time its process spent in it; ours is the time from handing the render target its node to the
// blended image with every sample (the scene compile included), at PRIORITY_HIGH, where the
// kernel set never pauses after a launch, as Cycles renders without one, with the processor time
// of every thread of its process over that span. Both give pixel samples per second from their
// own times. Prints a Markdown table, our processor time over wall time at 4 threads (the cores
// kept busy), our processor time at 4 threads over the one at 1 and, as its last line, ours /
// Cycles at every count.
//
//   pathtrace_compare_bench [--scene=KIND] [--rounds=N] [samples per pixel (16)]
//                           [blender executable ("blender")] [thread counts ("1,4,all")]
//                           [size ("800x600")] [image prefix]
//
// With N rounds (1 unless told) the counts run N times in turn (1, 4, 1, 4, ...): this machine's
// speed for one thread drifts by a quarter within a minute, so each ratio line gives the median
// of the rounds' own ratios, each of renders minutes apart at most.
//
// KIND is one of the reference script's scenes: "comparison" (the default), "textured" (every
// surface under one 1024 x 1024 PNG image), "glossy" (glossy metal boxes and sphere), "glass"
// (a glass sphere and box), "terrain" (one height field of 5 million triangles, where the
// preparation of the mesh takes most of the time: the scene compile on our side, Blender's scene
// synchronisation and hierarchy build on Cycles') or "lights" (the shapes under a black sky, lit
// by 512 small emitting triangles of unequal sizes: every light sample chooses one). Each has its
// goal for ours / Cycles, which the last line names.
//
// With "none" for the executable only ours renders, the OBJ an earlier run exported: for
// comparing two builds of our kernels, or profiling them, without Blender in the process tree.
// With an image prefix, each of our renders leaves its blended beauty image, the result's rows
// as they lie in memory, in "<prefix><threads>.rgba": two builds that render alike leave the
// same bytes.

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/ZizuzaApp.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/standin/DriverControl.h"
#include "image/ImageTypeInfo.h"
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

constexpr int bounces = 16;
// The argument that makes this program our side of one comparison, run under taskset.
constexpr const char* oursOption = "--ours";

struct Frame
{
    int width = 800;
    int height = 600;
    int samples = 16;
};

// The reference script's scenes, the files it leaves for ours, and our goal against Cycles there
// (0: none).
struct SceneKind
{
    const char* name;
    std::vector<const char*> files;
    double goal;
};

const SceneKind sceneKinds[] = {
    {"comparison", {"scene.obj", "scene.mtl"}, 1.0},
    {"textured", {"scene.obj", "scene.mtl", "texture.png"}, 0.9},
    {"glossy", {"scene.obj", "scene.mtl"}, 0.0},
    {"glass", {"scene.obj", "scene.mtl"}, 0.9},
    {"terrain", {"scene.obj", "scene.mtl"}, 1.0},
    {"lights", {"scene.obj", "scene.mtl"}, 1.0},
};

// The lights scene's emitting material and its power: the script's Cycles Emission of strength
// 10 is radiance 10, which our surface brightness gives at 7 times that.
constexpr const char* lightMaterial = "light_white";
constexpr float lightSurfaceBrightness = 70.0f;

bool isLightsScene(const SceneKind& kind) { return std::string(kind.name) == "lights"; }

const SceneKind* sceneKindNamed(const std::string& name)
{
    for (const SceneKind& kind : sceneKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

struct Timing
{
    bool ok = false;
    double seconds = 0;
    // Processor time, user and system (see the head of the file).
    double cpuSeconds = 0;
    // Ours only: the device's launches, of them tone mappings, and the time spent inside them
    // (the rest of the render is the compile and the render thread's work between launches).
    int launches = 0;
    int toneMappings = 0;
    double launchSeconds = 0;
    // Blender only: its whole process, start-up and scene export included.
    double processCpuSeconds = 0;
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

// The CPUs this process may run on, in order.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

// The first count of the allowed CPUs as a taskset list, runs as ranges ("0-3,8").
std::string cpuList(const std::vector<int>& cpus, int count)
{
    const std::size_t end = std::min(cpus.size(), std::size_t(std::max(0, count)));
    std::string list;
    for (std::size_t first = 0; first < end;)
    {
        std::size_t last = first;
        while (last + 1 < end && cpus[last + 1] == cpus[last] + 1)
            ++last;
        list += (list.empty() ? "" : ",") + std::to_string(cpus[first]);
        if (last > first)
            list += "-" + std::to_string(cpus[last]);
        first = last + 1;
    }
    return list;
}

// Runs command, handing every output line to the reader; true when the command succeeded.
bool runCommand(const std::string& command, const std::function<void(const char*)>& reader)
{
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        return false;
    char line[4096];
    while (std::fgets(line, sizeof line, output) != nullptr)
        reader(line);
    return pclose(output) == 0;
}

// Runs the reference script at the benchmark's size on the CPUs; it leaves scene.obj in the
// folder and prints "CYCLES_RENDER_SECONDS <s> PIXEL_SAMPLES <n> CPU_SECONDS <s>".
Timing cyclesRender(const std::string& blender, const std::filesystem::path& folder, const Frame& frame, int threads,
                    const std::string& cpus, const SceneKind& kind)
{
    const std::string script = std::string(ZIZUZA_REFERENCE_DIR) + "/make_reference.py";
    const std::string command = "taskset -c " + cpus + " " + quoted(blender) + " -b --factory-startup --python " +
                                quoted(script) + " -- " + quoted(folder.string()) + " " + std::to_string(frame.width) +
                                " " + std::to_string(frame.height) + " " + std::to_string(frame.samples) + " " +
                                std::to_string(threads) + " " + kind.name + " 2>&1";
    Timing timing;
    bool reported = false;
    const double cpuBefore = cpuSecondsOf(RUSAGE_CHILDREN);
    const bool ran = runCommand(command, [&](const char* line) {
        long long pixelSamples = 0;
        if (std::sscanf(line, "CYCLES_RENDER_SECONDS %lf PIXEL_SAMPLES %lld CPU_SECONDS %lf", &timing.seconds,
                        &pixelSamples, &timing.cpuSeconds) == 3)
            reported = true;
    });
    timing.ok = ran && reported;
    timing.processCpuSeconds = cpuSecondsOf(RUSAGE_CHILDREN) - cpuBefore;
    return timing;
}

// Each run works in a folder of its own, so that two runs at once (a build and the one it is
// compared with) never read a scene the other is rewriting. The last Blender run's scene is
// published in the shared folder, whole files by rename, for the runs without Blender.
struct RunFolder
{
    const SceneKind& kind;
    // The comparison scene's folder keeps its name; the other kinds have one each beside it.
    std::filesystem::path shared =
        std::filesystem::temp_directory_path() /
        (std::string("zizuza_pathtrace_compare") + (kind.name == sceneKinds[0].name ? "" : std::string("_") + kind.name));
    std::filesystem::path own = std::filesystem::temp_directory_path() /
                                ("zizuza_pathtrace_compare." + std::to_string(getpid()));

    explicit RunFolder(const SceneKind& kind) : kind(kind)
    {
        std::filesystem::create_directories(shared);
        std::filesystem::create_directories(own);
    }
    ~RunFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool takeSharedScene() const
    {
        for (const char* name : kind.files)
        {
            std::error_code error;
            std::filesystem::copy_file(shared / name, own / name, std::filesystem::copy_options::overwrite_existing,
                                       error);
            if (error)
                return false;
        }
        return true;
    }
    void publishScene() const
    {
        std::error_code ignored;
        for (const char* name : kind.files)
        {
            const std::filesystem::path staged = shared / (std::string(name) + "." + std::to_string(getpid()));
            if (std::filesystem::copy_file(own / name, staged, std::filesystem::copy_options::overwrite_existing, ignored))
                std::filesystem::rename(staged, shared / name, ignored);
        }
    }
};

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

// The material the mesh node made for the OBJ's material of that name, once the file is read;
// null when it has none.
Node* importedMaterial(Node& mesh, const char* name)
{
    for (NodePin* pin : mesh.dynamicPinList())
        if (pin != nullptr && std::string(pin->name()) == name)
            return pin->connectedItem();
    return nullptr;
}

// The MTL file has no emission: the lights' material gets a white emission of surface brightness.
bool makeLightsEmit(Node& mesh)
{
    Node* material = nullptr;
    if (!pumpUntil([&] { return (material = importedMaterial(mesh, lightMaterial)) != nullptr; }, 600.0))
        return false;
    Node* emission = material->pin(P_EMISSION).createNode(NT_EMIS_TEXTURE, 0, "", false, true, {0, 0});
    Node* colour = emission->pin(P_TEX_OR_EFF).createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    AttributeValue white(colour->attributes().valueById(A_VALUE));
    white.setFloat3({1.0f, 1.0f, 1.0f});
    colour->setAttrValue(A_VALUE, white, 2);
    emission->pin(P_POWER).writeFloat(lightSurfaceBrightness, 2);
    emission->pin(P_SURFACE_BRIGHTNESS).writeBool(true, 2);
    ChangeManager::update();
    return true;
}

// The exported OBJ with its MTL materials, the script's camera (a pinhole), a white sky of power 1
// (black for the lights) and the path tracing kernel with a one-pixel box filter; null when the
// lights' material never came.
Node* buildScene(const std::filesystem::path& obj, const Frame& frame, const SceneKind& kind)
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
    // A pinhole, as the script's Cycles camera is (the thin lens camera's own default aperture
    // would blur what lies off its focal plane, at a lens sample for every path).
    camera->pin(P_APERTURE).writeFloat(0.0f, 2);
    renderTargetNode->pin(P_RESOLUTION).writeInt2({frame.width, frame.height}, 2);
    Node* environment = renderTargetNode->pin(P_ENVIRONMENT).connectedItem();
    Node* sky = environment->pin(P_TEXTURE).createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    AttributeValue white(sky->attributes().valueById(A_VALUE));
    const float skyValue = isLightsScene(kind) ? 0.0f : 1.0f;
    white.setFloat3({skyValue, skyValue, skyValue});
    sky->setAttrValue(A_VALUE, white, 2);
    environment->pin(P_POWER).writeFloat(1.0f, 2);
    Node* kernel = renderTargetNode->pin(P_KERNEL).createNode(NT_KERN_PATHTRACING, 0, "", false, true, {0, 0});
    kernel->pin(P_MAX_SAMPLES).writeInt(frame.samples, 2);
    kernel->pin(P_FILTERSIZE).writeFloat(1.0f, 2);
    kernel->pin(P_MAX_DIFFUSEDEPTH).writeInt(bounces, 2);
    kernel->pin(P_MAX_GLOSSYDEPTH).writeInt(bounces, 2);
    ChangeManager::update();
    if (isLightsScene(kind) && !makeLightsEmit(*mesh))
        return nullptr;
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

// The blended beauty image's rows, without the padding of its pitch; false without one.
bool saveBlendedImage(RenderTarget& target, const std::string& file)
{
    bool saved = false;
    RenderResultGroup& results = target.lockRenderResults();
    if (RefPtr<RenderResult> result = results.find(RENDER_PASS_BEAUTY))
        if (const unsigned char* pixels = result->pixels(); pixels != nullptr && result->height() > 0)
            if (FILE* out = std::fopen(file.c_str(), "wb"))
            {
                const std::size_t rowBytes = std::size_t(result->width()) * imageTypeInfo(result->type()).bytesPerPixel;
                saved = true;
                for (unsigned y = 0; y < result->height(); ++y)
                    saved = saved && std::fwrite(pixels + std::size_t(y) * result->pitch(), 1, rowBytes, out) == rowBytes;
                saved = std::fclose(out) == 0 && saved;
            }
    target.unlockRenderResults();
    return saved;
}

Timing ourRender(const std::filesystem::path& obj, const Frame& frame, const SceneKind& kind,
                 const std::string& imageFile)
{
    Timing timing;
    Node* renderTargetNode = buildScene(obj, frame, kind);
    if (renderTargetNode == nullptr)
    {
        std::fprintf(stderr, "the mesh has no material %s\n", lightMaterial);
        return timing;
    }
    // Cycles renders flat out: at PRIORITY_HIGH the kernel set never pauses after a launch
    // (low and medium give a display back a tenth of each launch's time).
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_HIGH);
    RenderTarget* target = RenderEngine::instance()->renderTarget();
    const Clock::time_point start = Clock::now();
    const double cpuBefore = cpuSecondsOf(RUSAGE_SELF);
    target->setRenderTargetNode(renderTargetNode, nullptr, nullptr, nullptr);
    timing.ok = pumpUntil([&] { return blendedSamples(*target) >= float(frame.samples); }, 3600.0);
    timing.seconds = secondsSince(start);
    timing.cpuSeconds = cpuSecondsOf(RUSAGE_SELF) - cpuBefore;
    if (timing.ok && !imageFile.empty() && !saveBlendedImage(*target, imageFile))
        std::fprintf(stderr, "could not write %s\n", imageFile.c_str());
    RenderEngine::stopRendering();
    return timing;
}

// Our side of one comparison, in a process of its own that taskset has put on the CPUs: an
// application whose one device has that many threads (a launch runs its blocks on the device's
// workers and on the render thread that launched it, and the pool counts the latter). Prints
// "OURS_RENDER <s> CPU_SECONDS <s> LAUNCHES <n> TONE_MAPPINGS <n> LAUNCH_SECONDS <s>".
int oursMain(const std::filesystem::path& obj, const Frame& frame, int threads, const SceneKind& kind,
             const std::string& imageFile)
{
    cudaStandIn::reset();
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0)});
    cudaStandIn::setWorkersPerDevice(unsigned(threads));
    forgetRenderDeviceHandles();
    std::string errorText;
    if (!zizuzaApp().start("path tracing comparison benchmark", errorText))
    {
        std::fprintf(stderr, "the application did not start: %s\n", errorText.c_str());
        return 1;
    }
    Timing ours = ourRender(obj, frame, kind, imageFile);
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
    {
        ++ours.launches;
        ours.toneMappings += launch.kernel.find("tonemap") != std::string::npos ? 1 : 0;
        ours.launchSeconds += launch.seconds;
    }
    zizuzaApp().stop();
    if (!ours.ok)
        return 1;
    std::printf("OURS_RENDER %.6f CPU_SECONDS %.6f LAUNCHES %d TONE_MAPPINGS %d LAUNCH_SECONDS %.6f\n", ours.seconds,
                ours.cpuSeconds, ours.launches, ours.toneMappings, ours.launchSeconds);
    return 0;
}

Timing ourRenderOn(const std::string& self, const std::filesystem::path& obj, const Frame& frame, int threads,
                   const std::string& cpus, const SceneKind& kind, const std::string& imagePrefix)
{
    const std::string command = "taskset -c " + cpus + " " + quoted(self) + " --scene=" + kind.name + " " +
                                oursOption + " " +
                                quoted(obj.string()) + " " + std::to_string(frame.width) + " " +
                                std::to_string(frame.height) + " " + std::to_string(frame.samples) + " " +
                                std::to_string(threads) +
                                (imagePrefix.empty() ? "" : " " + quoted(imagePrefix + std::to_string(threads) + ".rgba"));
    Timing timing;
    bool reported = false;
    const bool ran = runCommand(command, [&](const char* line) {
        if (std::sscanf(line, "OURS_RENDER %lf CPU_SECONDS %lf LAUNCHES %d TONE_MAPPINGS %d LAUNCH_SECONDS %lf",
                        &timing.seconds, &timing.cpuSeconds, &timing.launches, &timing.toneMappings,
                        &timing.launchSeconds) == 5)
            reported = true;
    });
    timing.ok = ran && reported;
    return timing;
}

std::vector<int> threadCounts(const std::string& list, int all)
{
    std::vector<int> counts;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
    {
        const int count = item == "all" ? all : std::atoi(item.c_str());
        // "all" on a machine of four CPUs is the run of 4 again.
        if (count > 0 && std::find(counts.begin(), counts.end(), std::min(count, all)) == counts.end())
            counts.push_back(std::min(count, all));
    }
    return counts;
}

Frame frameOf(int samples, const std::string& size)
{
    Frame frame;
    frame.samples = std::max(1, samples);
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
    {
        frame.width = width;
        frame.height = height;
    }
    return frame;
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

std::string selfPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

struct Row
{
    int threads = 0;
    Timing cycles;
    Timing ours;
};

double ratioOf(const Row& row) { return row.cycles.seconds > 0 ? row.cycles.seconds / row.ours.seconds : 0.0; }

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : 0.5 * (values[half - 1] + values[half]);
}

// Each round's rows at `threads`, paired with the same round's row at 1 thread (null when the
// counts hold no 1): rows lie round after round, `counts.size()` a round.
template <typename Visit>
void forRounds(const std::vector<Row>& rows, const std::vector<int>& counts, int threads, Visit visit)
{
    const size_t perRound = counts.size();
    const auto one = std::find(counts.begin(), counts.end(), 1);
    for (size_t first = 0; first + perRound <= rows.size(); first += perRound)
        for (size_t i = 0; i < perRound; ++i)
            if (counts[i] == threads)
                visit(rows[first + i], one != counts.end() ? &rows[first + size_t(one - counts.begin())] : nullptr);
}

void printSummary(const std::vector<Row>& rows, const std::vector<int>& counts, const SceneKind& kind, bool oursOnly)
{
    std::vector<double> busy;
    std::vector<double> oursGrowth;
    std::vector<double> cyclesGrowth;
    forRounds(rows, counts, 4, [&](const Row& row, const Row* single) {
        busy.push_back(row.ours.cpuSeconds / row.ours.seconds);
        if (single != nullptr && single->ours.cpuSeconds > 0)
            oursGrowth.push_back(row.ours.cpuSeconds / single->ours.cpuSeconds);
        if (!oursOnly && single != nullptr && single->cycles.cpuSeconds > 0)
            cyclesGrowth.push_back(row.cycles.cpuSeconds / single->cycles.cpuSeconds);
    });
    if (!busy.empty())
        std::printf("ours CPU busy at 4 threads: %.2f of 4 CPUs (processor s / wall s; goal >= 3.7)\n", medianOf(busy));
    if (!oursGrowth.empty())
        std::printf("ours CPU s at 4 threads over 1 thread: %.2f (goal <= 1.15; Cycles %.2f)%s\n", medianOf(oursGrowth),
                    medianOf(cyclesGrowth), oursGrowth.size() > 1 ? ", medians of the rounds" : "");
    std::string ratios;
    std::vector<int> shown;
    for (int threads : counts)
    {
        if (std::find(shown.begin(), shown.end(), threads) != shown.end())
            continue;
        shown.push_back(threads);
        std::vector<double> perRound;
        forRounds(rows, counts, threads, [&](const Row& row, const Row*) { perRound.push_back(ratioOf(row)); });
        char item[64];
        std::snprintf(item, sizeof item, "%s%d %s %.2f", ratios.empty() ? "" : ", ", threads,
                      threads == 1 ? "thread" : "threads", medianOf(perRound));
        ratios += item;
    }
    char goal[32] = "no goal";
    if (kind.goal > 0)
        std::snprintf(goal, sizeof goal, "goal >= %.1f", kind.goal);
    std::printf("ours / Cycles, %s scene (pixel samples per second, %s): %s\n", kind.name, goal,
                oursOnly ? "no Cycles run" : ratios.c_str());
}
} // namespace pathtraceCompareBench

int main(int argc, char** argv)
{
    using namespace pathtraceCompareBench;
    // "--scene=KIND" may stand anywhere; the other arguments keep their places.
    const SceneKind* kind = &sceneKinds[0];
    int rounds = 1;
    std::vector<char*> positional;
    for (int i = 0; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i > 0 && option.rfind("--rounds=", 0) == 0)
        {
            rounds = std::max(1, std::atoi(option.c_str() + 9));
            continue;
        }
        if (i > 0 && option.rfind("--scene=", 0) == 0)
        {
            kind = sceneKindNamed(option.substr(8));
            if (kind == nullptr)
            {
                std::fprintf(stderr, "unknown scene %s\n", option.c_str());
                return 1;
            }
            continue;
        }
        positional.push_back(argv[i]);
    }
    argc = int(positional.size());
    argv = positional.data();
    if ((argc == 7 || argc == 8) && std::string(argv[1]) == oursOption)
    {
        Frame frame;
        frame.width = std::atoi(argv[3]);
        frame.height = std::atoi(argv[4]);
        frame.samples = std::atoi(argv[5]);
        // The engine finds the OBJ's material library beside the OBJ's full path only.
        return oursMain(std::filesystem::absolute(argv[2]), frame, std::max(1, std::atoi(argv[6])), *kind,
                        argc == 8 ? argv[7] : "");
    }
    const Frame frame = frameOf(argc > 1 ? std::atoi(argv[1]) : 16, argc > 4 ? argv[4] : "800x600");
    const std::string blender = argc > 2 ? argv[2] : "blender";
    const std::string imagePrefix = argc > 5 ? argv[5] : "";
    const std::vector<int> cpus = allowedCpus();
    const std::vector<int> counts = threadCounts(argc > 3 ? argv[3] : "1,4,all", std::max<int>(1, int(cpus.size())));
    const std::string self = selfPath();
    const RunFolder run(*kind);
    const std::filesystem::path& folder = run.own;
    const bool oursOnly = blender == "none";
    if (cpus.empty() || self.empty())
    {
        std::fprintf(stderr, "cannot read this program's CPUs or its own path\n");
        return 1;
    }
    if (oursOnly && !run.takeSharedScene())
    {
        std::fprintf(stderr, "no %s: run once with Blender first\n", (run.shared / kind->files[0]).c_str());
        return 1;
    }

    const double pixelSamples = double(frame.width) * frame.height * frame.samples;
    std::printf("%s scene, %d x %d, %d samples, %d bounces; ours at render priority PRIORITY_HIGH (no pause after a "
                "launch); each count on the first n of CPUs %s under taskset; load average %.1f at the start\n\n",
                kind->name, frame.width, frame.height, frame.samples, bounces, cpuList(cpus, int(cpus.size())).c_str(),
                loadAverage());
    std::printf("| threads | CPUs | Cycles s | Cycles CPU s | ours s | ours CPU s | Cycles pixel samples / s | ours pixel "
                "samples / s | ours / Cycles | ours CPUs busy | our launches (tone mappings) | ours s in launches | "
                "Blender process CPU s |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    std::vector<Row> rows;
    // One count's renders, Cycles' and ours, printed as a row; false when either failed.
    const auto renderAt = [&](int threads) {
        const std::string list = cpuList(cpus, threads);
        Row row;
        row.threads = threads;
        row.cycles = oursOnly ? Timing{} : cyclesRender(blender, folder, frame, threads, list, *kind);
        if (!oursOnly && !row.cycles.ok)
        {
            std::fprintf(stderr, "Cycles did not render (is Debian's blender installed?)\n");
            return false;
        }
        if (!oursOnly)
            run.publishScene();
        row.ours = ourRenderOn(self, folder / "scene.obj", frame, threads, list, *kind, imagePrefix);
        if (!row.ours.ok)
        {
            std::fprintf(stderr, "our render did not finish\n");
            return false;
        }
        const Timing& cycles = row.cycles;
        const Timing& ours = row.ours;
        std::printf("| %d | %s | %.2f | %.2f | %.2f | %.2f | %.3g | %.3g | %.2f | %.2f of %d | %d (%d) | %.2f | %.2f |\n",
                    threads, list.c_str(), cycles.seconds, cycles.cpuSeconds, ours.seconds, ours.cpuSeconds,
                    cycles.seconds > 0 ? pixelSamples / cycles.seconds : 0.0, pixelSamples / ours.seconds,
                    ratioOf(row), ours.cpuSeconds / ours.seconds, threads, ours.launches, ours.toneMappings,
                    ours.launchSeconds, cycles.processCpuSeconds);
        std::fflush(stdout);
        rows.push_back(row);
        return true;
    };
    for (int round = 0; round < rounds; ++round)
        for (int threads : counts)
            if (!renderAt(threads))
                return 1;
    std::printf("\n");
    printSummary(rows, counts, *kind, oursOnly);
    return 0;
}
