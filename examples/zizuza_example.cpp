// A client of the engine library that renders as a host program does. Without arguments it shows
// a material on the material ball of the library's preview scene, as the viewport shows a
// material; given an OBJ file it renders that file with its MTL materials under a daylight sky,
// through a camera that frames the model; given a scene (a DRUX package or an RVS file) it renders
// the scene's render target. It prints a progress line a second while it reads, compiles and
// renders, and a line per pass once it has its samples, then writes the passes as one multi-layer
// EXR file and one PNG per pass. A time limit (--time-limit) or an interrupt (Ctrl-C, SIGTERM, SIGHUP)
// ends the render early: the passes are written with the samples they have, and the exit code
// says so (exitTimeLimit, 128 + the signal). A model's geometry compiles on the library's
// compiler thread, so that an interrupt cancels the compile at once; a step the library cannot
// cancel (reading a file) is abandoned, with nothing saved. When standard output goes away (a
// closed pipe) the run stops and leaves nothing behind.
// "--package" runs the older demonstration instead: a small scene saved as a package into the
// output folder and loaded back. "--script FILE" loads a Lua script into a scripted graph, drives
// the graph's first input with a few values and prints what the script computed for each.
//
// The output folder is checked before anything renders: a path that is not a folder is refused,
// and a folder that cannot be written is found at once. The client removes only what it created
// itself (its staging folder, and the output folder when it made it and the run failed).
//
// Scenes are built and rendered through the exported interface (api/zizuza.h) alone, with two
// exceptions that it has no form for, both reached through the library's internal access header
// api/ApiRenderEngineAccess.h: showing a material on the preview scene's ball
// (showMaterialPreview) and the engine's render target, which the pass exporters
// (render/MultiLayerExrExporter.h, render/DiscreteFileExporter.h) read.
#include <tclap/CmdLine.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "api/ApiRenderEngineAccess.h"
#include "api/zizuza.h"
#include "render/DiscreteFileExporter.h"
#include "render/MultiLayerExrExporter.h"

namespace
{
using namespace Zizuza;
namespace fs = std::filesystem;

// The library's lines reach the user whatever their wording: the reason a file could not be
// read, a script's error or the end of a killed script, a warning about what a scene names. The
// callback carries no level, and in a render the library writes nothing else; only the log's own
// banners stay out: its start and stop lines, the title line and the empty lines around them.
// The title is read before the callback is registered: a log procedure makes no library call.
std::string logTitle;

bool isLogBanner(const char* line)
{
    return *line == '\0' || std::strncmp(line, "Started logging on ", 19) == 0 ||
           std::strncmp(line, "Stopped logging on ", 19) == 0 || logTitle == line;
}

void printLogLine(const char* line)
{
    if (line != nullptr && !isLogBanner(line))
        std::fprintf(stderr, "%s\n", line);
}

struct RenderOptions
{
    int width = 320;
    int height = 240;
    int samples = 64;
    // Which of them the command line gave: a scene file keeps its own values for the others.
    bool widthGiven = false;
    bool heightGiven = false;
    bool samplesGiven = false;
};

// The passes rendered beside the beauty pass.
const PinId extraPasses[] = {P_RENDER_PASS_DIFFUSE_DIRECT, P_RENDER_PASS_DIFFUSE_INDIRECT,
                             P_RENDER_PASS_REFLECTION_DIRECT};

// A render target node in the project with a path tracing kernel and the extra passes.
ApiNode* createRenderTarget(ApiRootNodeGraph& root, const RenderOptions& options)
{
    ApiNode* target = ApiNode::create(NT_RENDERTARGET, root, true);
    if (target == nullptr)
        return nullptr;
    target->setPinValue(P_RESOLUTION, Vec2<int>{options.width, options.height}, true);
    if (ApiNode* kernel = target->createInternal(P_KERNEL, NT_KERN_PATHTRACING, true, true))
        kernel->setPinValue(P_MAX_SAMPLES, options.samples, true);
    if (ApiNode* passes = target->inputNode(P_RENDER_PASSES))
        for (PinId pass : extraPasses)
            passes->setPinValue(pass, true, true);
    return target;
}

// A warm diffuse base under a thin glossy coat.
ApiNode* createVarnishedClay(ApiRootNodeGraph& root)
{
    ApiNode* diffuse = ApiNode::create(NT_MAT_DIFFUSE, root, true);
    ApiNode* glossy = ApiNode::create(NT_MAT_GLOSSY, root, true);
    ApiNode* mix = ApiNode::create(NT_MAT_MIX, root, true);
    diffuse->setName("clay");
    glossy->setName("varnish");
    mix->setName("varnished clay");
    mix->connectTo(P_MATERIAL1, diffuse, false, true);
    mix->connectTo(P_MATERIAL2, glossy, false, true);
    mix->setPinValue(P_AMOUNT, 0.3f, true);
    diffuse->setPinValue(P_DIFFUSE, Vec3<float>{0.8f, 0.3f, 0.1f}, true);
    return mix;
}

ApiNode* showPreviewScene(const RenderOptions& options)
{
    ApiRootNodeGraph& root = *ApiProjectManager::rootNodeGraph();
    ApiNode* target = createRenderTarget(root, options);
    ApiNode* material = createVarnishedClay(root);
    ApiChangeManager::update();
    return target != nullptr && apiRenderEngineAccess::showMaterialPreview(target, material) ? target : nullptr;
}

struct Bounds
{
    Vec3<float> low{0, 0, 0};
    Vec3<float> high{0, 0, 0};
};

// The bounds grown by the vertices; while empty is set, the next vertex starts them anew.
void include(Bounds& bounds, bool& empty, const ApiArray<Vec3<float>>& vertices)
{
    for (size_t i = 0; i < vertices.size; ++i)
    {
        const Vec3<float>& v = vertices.data[i];
        if (empty)
            bounds = {v, v};
        empty = false;
        bounds.low = {std::min(bounds.low.x, v.x), std::min(bounds.low.y, v.y), std::min(bounds.low.z, v.z)};
        bounds.high = {std::max(bounds.high.x, v.x), std::max(bounds.high.y, v.y), std::max(bounds.high.z, v.z)};
    }
}

Bounds boundsOf(const ApiArray<Vec3<float>>& vertices)
{
    Bounds bounds;
    bool empty = true;
    include(bounds, empty, vertices);
    return bounds;
}

// Looks at the bounds' centre from the front, right and a little above, far enough that the
// bounding sphere fits the narrower of the two fields of view.
void frameBounds(ApiNode& camera, const Bounds& bounds, const RenderOptions& options)
{
    constexpr float horizontalFov = 40.0f;
    constexpr float margin = 1.05f;
    const Vec3<float> centre{(bounds.low.x + bounds.high.x) / 2, (bounds.low.y + bounds.high.y) / 2,
                             (bounds.low.z + bounds.high.z) / 2};
    const float dx = bounds.high.x - bounds.low.x, dy = bounds.high.y - bounds.low.y,
                dz = bounds.high.z - bounds.low.z;
    const float radius = std::max(0.5f * std::sqrt(dx * dx + dy * dy + dz * dz), 1e-3f);
    const float halfHorizontal = horizontalFov * 3.14159265f / 360.0f;
    const float halfVertical = std::atan(std::tan(halfHorizontal) * float(options.height) / float(options.width));
    const float distance = margin * radius / std::sin(std::min(halfHorizontal, halfVertical));
    const Vec3<float> direction{0.5f, 0.17f, 0.85f};
    camera.setPinValue(P_FOV, horizontalFov, true);
    camera.setPinValue(P_APERTURE, 0.0f, true);
    camera.setPinValue(P_TARGET, centre, true);
    camera.setPinValue(P_POSITION,
                       Vec3<float>{centre.x + direction.x * distance, centre.y + direction.y * distance,
                                   centre.z + direction.z * distance},
                       true);
    camera.setPinValue(P_UP, Vec3<float>{0.0f, 1.0f, 0.0f}, true);
}

// Exit codes (README.md lists them): every pass complete; a failure (after an error line); the
// time limit ended the render (its files are saved); an interrupt, SIGTERM or SIGHUP ended the
// run (128 plus the signal's number, as a shell reports it; files saved when the passes had
// samples);
// standard output went away (a closed pipe), as the shell reports SIGPIPE, with nothing saved.
constexpr int exitComplete = 0;
constexpr int exitFailed = 1;
constexpr int exitTimeLimit = 3;
constexpr int exitOutputGone = 128 + SIGPIPE;

// Set by SIGINT, SIGTERM or SIGHUP (the terminal closed) to the signal's number: the render ends
// as at its time limit.
volatile std::sig_atomic_t interruptSignal = 0;

extern "C" void noteInterrupt(int signal)
{
    interruptSignal = signal;
}

int interruptExitCode()
{
    return 128 + int(interruptSignal);
}

// SIGPIPE is ignored: a line written into a closed pipe fails and marks the stream.
bool outputGone()
{
    return std::ferror(stdout) != 0;
}

// Removes what the run made in its output folder (defined with OutputFolder, below).
void removeRunOutput();

// Ends a run whose current step the library cannot cancel (reading a model, a blocking compile):
// nothing is saved, and the process ends from the watching thread while the step still runs.
[[noreturn]] void abandonRun()
{
    const bool gone = outputGone();
    removeRunOutput();
    if (!gone)
        std::fprintf(stderr, "interrupted: ending at once, nothing saved\n");
    std::_Exit(gone ? exitOutputGone : interruptExitCode());
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// While a step that gives no progress of its own runs (reading a model, a blocking compile), a
// line a second says that it still runs, and an interrupt or a closed output abandons the run
// within a tenth of a second; the last line says how long the step took.
class StepTicker
{
public:
    explicit StepTicker(std::string what) : step(std::move(what)), ticker([this] { tick(); })
    {
        std::printf("%s\n", step.c_str());
    }

    ~StepTicker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_all();
        ticker.join();
        std::printf("%s: done in %.1f s\n", step.c_str(), secondsSince(start));
    }

    StepTicker(const StepTicker&) = delete;
    StepTicker& operator=(const StepTicker&) = delete;

private:
    void tick()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (int tenths = 1; !wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return done; }); ++tenths)
        {
            if (interruptSignal != 0 || outputGone())
                abandonRun();
            if (tenths % 10 == 0)
                std::printf("%s: %d s\n", step.c_str(), tenths / 10);
        }
    }

    const std::string step;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread ticker; // last: it starts once the rest is in place
};

// The sky's light is in candela per square metre (api/zizuza.h): this power and exposure show a
// daylight scene without burning it out.
constexpr float daylightPower = 0.001f;
constexpr float daylightExposure = 0.03f;

bool modelReadable(const fs::path& model)
{
    if (std::ifstream(model).good() && !fs::is_directory(model))
        return true;
    std::fprintf(stderr, "error: cannot read the file %s\n", model.string().c_str());
    return false;
}

// Sets the render target without its geometry, which compiles at once, then connects the
// geometry in an update: with the update callback that main registers, the library compiles it
// on its compiler thread while the wait loop reports and listens, and an interrupt cancels it.
// (setRenderTargetNode would compile the whole scene on this thread before it returns.)
ApiNode* showGeometry(ApiNode& target, ApiNode* geometry)
{
    if (!ApiRenderEngine::setRenderTargetNode(&target))
        return nullptr;
    target.connectTo(P_MESH, geometry, true, true);
    ApiChangeManager::update();
    return &target;
}

// The file's extension in lower case, the dot included.
std::string extensionOf(const fs::path& file)
{
    std::string suffix = file.extension().string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return suffix;
}

// A DRUX package or an RVS scene file, by its extension in any case.
bool isSceneFile(const fs::path& file)
{
    return extensionOf(file) == ".drux" || extensionOf(file) == ".rvs";
}

// The scene file as the current project, rendered through its first render target with the
// extra passes (when it has a passes node), at the width, height and samples given on the
// command line or its own; null after an error line when it does not load or has no render
// target.
ApiNode* showSceneFile(const fs::path& file, const RenderOptions& options)
{
    bool loaded = false;
    {
        const StepTicker reading("reading " + file.string());
        loaded = ApiProjectManager::loadProject(fs::absolute(file).string().c_str());
    }
    if (!loaded)
    {
        std::fprintf(stderr, "error: cannot load the scene %s\n", file.string().c_str());
        return nullptr;
    }
    ApiNodeArray targets;
    ApiProjectManager::rootNodeGraph()->findNodes(NT_RENDERTARGET, targets, true);
    ApiNode* target = targets.size() > 0 ? targets.get(0) : nullptr;
    if (target == nullptr)
    {
        std::fprintf(stderr, "error: the scene %s has no render target to render\n", file.string().c_str());
        return nullptr;
    }
    const Vec2<int> own = target->getPinInt2(P_RESOLUTION);
    if (options.widthGiven || options.heightGiven)
        target->setPinValue(P_RESOLUTION,
                            Vec2<int>{options.widthGiven ? options.width : own.x,
                                      options.heightGiven ? options.height : own.y},
                            true);
    ApiNode* kernel = target->inputNode(P_KERNEL);
    if (options.samplesGiven && kernel != nullptr)
        kernel->setPinValue(P_MAX_SAMPLES, options.samples, true);
    if (ApiNode* passes = target->inputNode(P_RENDER_PASSES))
        for (PinId pass : extraPasses)
            passes->setPinValue(pass, true, true);
    const Vec2<int> size = target->getPinInt2(P_RESOLUTION);
    std::printf("the scene's render target: %d x %d, %d samples\n", size.x, size.y,
                kernel != nullptr ? kernel->getPinInt(P_MAX_SAMPLES) : 0);
    ApiChangeManager::update();
    // Geometry the target only connects can compile on the compiler thread; geometry the target
    // owns compiles here, and an interrupt abandons the run meanwhile.
    ApiNode* geometry = target->connectedNode(P_MESH);
    if (geometry != nullptr && target->ownedItem(P_MESH) == nullptr)
    {
        target->connectTo(P_MESH, nullptr, true, false);
        return showGeometry(*target, geometry);
    }
    const StepTicker compiling("compiling the scene");
    return ApiRenderEngine::setRenderTargetNode(target) ? target : nullptr;
}

// A render target of the options that frames the bounds under a daylight sky.
ApiNode* createDaylightTarget(ApiRootNodeGraph& root, const Bounds& bounds, const RenderOptions& options)
{
    ApiNode* target = createRenderTarget(root, options);
    if (target == nullptr)
        return nullptr;
    if (ApiNode* camera = target->inputNode(P_CAMERA))
        frameBounds(*camera, bounds, options);
    if (ApiNode* sky = target->createInternal(P_ENVIRONMENT, NT_ENV_DAYLIGHT, true, true))
    {
        sky->setPinValue(P_SUN_DIR, Vec3<float>{0.5f, 0.8f, 0.6f}, true);
        sky->setPinValue(P_POWER, daylightPower, true);
        if (ApiNode* imager = target->inputNode(P_IMAGER))
            imager->setPinValue(P_EXPOSURE, daylightExposure, true);
    }
    return target;
}

// The OBJ file as the render target's mesh, framed by its camera under a daylight sky; null
// after an error line when the file holds no geometry.
ApiNode* showObjScene(const fs::path& objFile, const RenderOptions& options)
{
    ApiRootNodeGraph& root = *ApiProjectManager::rootNodeGraph();
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, root, true);
    if (mesh == nullptr)
        return nullptr;
    mesh->setName(objFile.stem().string().c_str());
    {
        const StepTicker reading("reading " + objFile.string());
        mesh->set(A_FILENAME, fs::absolute(objFile).string().c_str(), true);
    }
    const ApiArray<Vec3<float>> vertices = mesh->getFloat3Array(A_VERTICES);
    if (vertices.size == 0 || mesh->getIntArray(A_VERTICES_PER_POLY).size == 0)
    {
        std::fprintf(stderr, "error: the OBJ file %s holds no geometry\n", objFile.string().c_str());
        return nullptr;
    }
    // Read while the view of the mesh's vertices is certainly valid.
    ApiNode* target = createDaylightTarget(root, boundsOf(vertices), options);
    if (target == nullptr)
        return nullptr;
    ApiChangeManager::update();
    return showGeometry(*target, mesh);
}

// An Alembic archive, as a client renders one: a mesh node reads OBJ files only, so a geometry
// archive graph reads the archive (its A_FILENAME) into nodes of its own, and the graph's output
// node carries the archive's geometry to the render target's mesh pin. The camera frames the
// archive's meshes as the archive stores their points. Null after an error line when the
// archive holds no geometry. (README.md shows this function.)
ApiNode* showAlembicScene(const fs::path& archiveFile, const RenderOptions& options)
{
    ApiRootNodeGraph& root = *ApiProjectManager::rootNodeGraph();
    ApiNodeGraph* archive = ApiNodeGraph::create(GT_GEOMETRYARCHIVE, root);
    if (archive == nullptr)
        return nullptr;
    archive->setName(archiveFile.stem().string().c_str());
    {
        const StepTicker reading("reading " + archiveFile.string());
        archive->set(A_FILENAME, fs::absolute(archiveFile).string().c_str(), true);
    }
    ApiNode* geometry = archive->findFirstOutputNode(PT_GEOMETRY);
    ApiNodeArray meshes;
    archive->findNodes(NT_GEO_MESH, meshes, true);
    Bounds bounds;
    bool empty = true;
    for (size_t i = 0; i < meshes.size(); ++i)
        include(bounds, empty, meshes.get(i)->getFloat3Array(A_VERTICES));
    if (geometry == nullptr || empty)
    {
        std::fprintf(stderr, "error: the Alembic archive %s holds no geometry\n", archiveFile.string().c_str());
        return nullptr;
    }
    ApiNode* target = createDaylightTarget(root, bounds, options);
    if (target == nullptr)
        return nullptr;
    ApiChangeManager::update();
    return showGeometry(*target, geometry);
}

// The passes the target renders: the beauty pass and those its passes node switches on. A
// target without a passes node (as the plug-in exports a scene) renders its beauty pass alone.
size_t passCountOf(const ApiNode& target)
{
    const ApiNode* passes = target.inputNode(P_RENDER_PASSES);
    size_t count = 1;
    unsigned long ids = 0;
    const RenderPassId* all = ApiInfo::getAllRenderPassIds(ids);
    for (unsigned long i = 0; passes != nullptr && i < ids; ++i)
    {
        const PinId pin = ApiInfo::renderPassIdToPinId(all[i]);
        count += pin != P_UNKNOWN && passes->hasPin(pin) && passes->getPinBool(pin) ? 1 : 0;
    }
    return count;
}

// The passes a render ended with (none after a failure, or when nothing is to be saved) and the
// run's exit code: exitComplete, or what ended it first.
struct RenderedPasses
{
    std::vector<RenderPassId> passes;
    int exitCode = exitFailed;
};

// The statistics of the current scene; empty while the engine reports an older change level
// (the scene before the last edits) or nothing at all.
std::vector<RenderPassStats> currentStatistics(Vec2<uint32_t>& size)
{
    uint64_t level = 0;
    ApiArray<RenderPassStats> statistics;
    ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
    std::vector<RenderPassStats> current;
    if (level == ApiRenderEngine::getCurrentChangeLevel())
        current.assign(statistics.data, statistics.data + statistics.size);
    ApiRenderEngine::freeRenderPassStatistics(statistics);
    return current;
}

// One line on the slowest pass: its samples, the time so far and an estimate of what remains.
void printProgress(const std::vector<RenderPassStats>& statistics, Vec2<uint32_t> size, double elapsed)
{
    const RenderPassStats* slowest = nullptr;
    for (const RenderPassStats& pass : statistics)
        if (!pass.finished() && (slowest == nullptr || pass.calculatedProgress() < slowest->calculatedProgress()))
            slowest = &pass;
    if (slowest == nullptr && !statistics.empty())
        return;
    if (slowest == nullptr)
    {
        std::printf("progress: compiling the scene, %.0f s\n", elapsed);
        return;
    }
    // The rate counts the samples of all pixels.
    const double remaining = double(slowest->maxSamples - slowest->calculatedSamples) * size.x * size.y;
    std::printf("progress: %.0f of %.0f samples, %.0f s", double(slowest->calculatedSamples),
                double(slowest->maxSamples), elapsed);
    if (slowest->samplesPerSecond > 0.0f)
        std::printf(", about %.0f s left\n", remaining / double(slowest->samplesPerSecond));
    else
        std::printf("\n");
}

// The passes that have samples, for a render that ends early; the render is paused first so that
// the files agree with each other.
RenderedPasses passesSoFar(const char* reason, int exitCode)
{
    ApiRenderEngine::pauseRendering();
    Vec2<uint32_t> size{0, 0};
    RenderedPasses rendered;
    rendered.exitCode = exitCode;
    float fewest = 0.0f, maximum = 0.0f;
    for (const RenderPassStats& pass : currentStatistics(size))
        if (pass.calculatedSamples > 0.0f)
        {
            fewest = rendered.passes.empty() ? pass.calculatedSamples : std::min(fewest, pass.calculatedSamples);
            maximum = pass.maxSamples;
            rendered.passes.push_back(RenderPassId(pass.renderPassId));
        }
    if (rendered.passes.empty())
        std::fprintf(stderr, "error: %s before the first samples: nothing to save\n", reason);
    else
        std::printf("%s: saving the passes with %.0f of %.0f samples\n", reason, double(fewest), double(maximum));
    return rendered;
}

bool everyPassHasSamples(const std::vector<RenderPassStats>& statistics)
{
    return !statistics.empty() && std::all_of(statistics.begin(), statistics.end(),
                                               [](const RenderPassStats& pass) { return pass.calculatedSamples > 0.0f; });
}

// Waits until every pass of the current scene (at least passCount) has its samples, printing a
// progress line a second and a line for each pass as it finishes. A time limit (0: none) or an
// interrupt ends the wait early with the passes so far; a failure or a closed output gives none.
RenderedPasses waitForPasses(size_t passCount, int timeLimit)
{
    const auto start = std::chrono::steady_clock::now();
    auto nextProgress = start + std::chrono::seconds(1);
    std::map<int32_t, bool> reported;
    for (;;)
    {
        if (ApiRenderEngine::isRenderFailure())
        {
            std::fprintf(stderr, "error: the render failed\n");
            return {};
        }
        if (outputGone())
        {
            ApiRenderEngine::pauseRendering();
            return {{}, exitOutputGone};
        }
        Vec2<uint32_t> size{0, 0};
        const std::vector<RenderPassStats> statistics = currentStatistics(size);
        RenderedPasses rendered;
        rendered.exitCode = exitComplete;
        bool allFinished = statistics.size() >= passCount;
        for (const RenderPassStats& pass : statistics)
        {
            allFinished = allFinished && pass.finished();
            if (!pass.finished())
                continue;
            rendered.passes.push_back(RenderPassId(pass.renderPassId));
            if (!reported[pass.renderPassId])
                std::printf("%-18s %4.0f of %.0f samples, %u x %u, %.2f s\n",
                            ApiInfo::renderPassName(rendered.passes.back()), double(pass.calculatedSamples),
                            double(pass.maxSamples), size.x, size.y, double(pass.renderTime));
            reported[pass.renderPassId] = true;
        }
        if (allFinished)
            return rendered;
        if (interruptSignal != 0)
            return passesSoFar("interrupted", interruptExitCode());
        // A limit that comes before the first samples (a slow compile) waits for them: the user
        // asked for images, and one sample of each pass follows soon.
        if (timeLimit > 0 && secondsSince(start) >= double(timeLimit) && everyPassHasSamples(statistics))
            return passesSoFar(("time limit of " + std::to_string(timeLimit) + " s reached").c_str(), exitTimeLimit);
        if (std::chrono::steady_clock::now() >= nextProgress)
        {
            printProgress(statistics, size, secondsSince(start));
            nextProgress += std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The text kept to letters, digits, '-' and '_' (others become '_'), so that it names one file
// inside the output folder, without spaces.
std::string fileSafeName(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    return name;
}

// The passes under file-safe names: the EXR file's layers and the PNG files are named alike.
bool runExporter(RenderPassesExporter& exporter, const std::vector<RenderPassId>& passes)
{
    std::vector<RenderPassExport> entries;
    for (RenderPassId pass : passes)
        entries.push_back({pass, fileSafeName(exporter.exportName(pass))});
    exporter.addPasses(entries);
    std::string error;
    if (exporter.exportPasses(error))
        return true;
    std::fprintf(stderr, "error: export failed: %s\n", error.c_str());
    return false;
}

// The folder a run writes into. It is checked, and made where it is missing, before anything
// renders; files are written into a staging folder of this run inside it and moved into place
// only when all were written (files of the same names in the folder are replaced). What the run
// did not create is never removed: after a failure only the staging folder and the folders the
// run made go again.
class OutputFolder
{
public:
    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    ~OutputFolder()
    {
        removeWhatItMade();
        if (prepared == this)
            prepared = nullptr;
    }

    // The staging folder (unless a file that could not be put back stays in it, which its line
    // names) and, unless the run's files are in place, the folders the run made.
    void removeWhatItMade()
    {
        std::error_code error;
        if (!staging.empty() && !strandedFiles)
            fs::remove_all(staging, error);
        if (!kept)
            for (const fs::path& made : created)
                fs::remove(made, error); // only while empty
    }

    // The folder of the run in progress, for a run abandoned from another thread.
    static OutputFolder* prepared;

    // False after an error line when the path names something other than a folder or the folder
    // cannot be made or written.
    bool prepare(const fs::path& path)
    {
        folder = path;
        if (!createMissing())
            return false;
        removeAbandonedStaging();
        std::error_code error;
        const fs::path candidate = folder / stagingName(::getpid());
        if (!fs::create_directory(candidate, error))
        {
            std::fprintf(stderr, "error: cannot write into %s: %s\n", folder.string().c_str(),
                         error ? error.message().c_str() : "a file of the staging folder's name is in the way");
            return false;
        }
        staging = candidate;
        prepared = this;
        return true;
    }

    const fs::path& stagingPath() const { return staging; }

    // Moves the staged files into the folder, in name order. A file of the folder that one of
    // them replaces is first set aside in the staging folder, so that after a failed move the
    // files moved so far go again and the folder's own files come back: it gets all files of the
    // run or none, and loses nothing.
    bool commit(std::vector<fs::path>& moved)
    {
        std::error_code error;
        std::vector<fs::path> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(staging, error))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        const fs::path setAside = setAsideFolder();
        std::vector<fs::path> replaced;
        for (const fs::path& name : names)
        {
            const fs::path target = folder / name;
            const fs::file_status status = fs::symlink_status(target, error);
            if (fs::exists(status) && !fs::is_directory(status))
            {
                if (replaced.empty())
                    fs::create_directory(setAside, error);
                if (!error)
                    fs::rename(target, setAside / name, error);
                if (error)
                    return undoCommit(name, error, moved, replaced);
                replaced.push_back(name);
            }
            fs::rename(staging / name, target, error);
            if (error)
                return undoCommit(name, error, moved, replaced);
            moved.push_back(target);
        }
        kept = !moved.empty();
        return kept;
    }

private:
    static std::string stagingName(pid_t process)
    {
        return stagingPrefix + std::to_string(static_cast<long long>(process)) + stagingSuffix;
    }

    static constexpr const char* stagingPrefix = ".zizuza_example.";
    static constexpr const char* stagingSuffix = ".partial";

    // The process whose staging folder the name is; 0 for another name.
    static pid_t stagingProcess(const std::string& name)
    {
        const size_t prefix = std::strlen(stagingPrefix), suffix = std::strlen(stagingSuffix);
        if (name.size() <= prefix + suffix || name.compare(0, prefix, stagingPrefix) != 0 ||
            name.compare(name.size() - suffix, suffix, stagingSuffix) != 0)
            return 0;
        const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return pid_t(std::stol(digits));
    }

    // The staging folders that runs left when they died (killed, the machine went down): their
    // process is gone. One that holds files a commit had set aside (the folder's own files,
    // moved out of the way) stays, with a line: they are the user's.
    void removeAbandonedStaging() const
    {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        {
            const pid_t process = stagingProcess(entry.path().filename().string());
            if (process <= 0 || process == ::getpid() || ::kill(process, 0) == 0 || errno != ESRCH ||
                !fs::is_directory(entry.symlink_status(error)))
                continue;
            std::error_code ignored;
            if (fs::exists(entry.path() / ".replaced", ignored))
            {
                std::fprintf(stderr, "note: %s holds files an ended run had moved aside; it stays\n",
                             entry.path().string().c_str());
                continue;
            }
            fs::remove_all(entry.path(), ignored);
        }
    }

    fs::path setAsideFolder() const { return staging / ".replaced"; }

    // After a failed move: an error line, the files moved so far removed and the folder's files
    // set aside put back; false.
    bool undoCommit(const fs::path& name, const std::error_code& cause, std::vector<fs::path>& moved,
                    const std::vector<fs::path>& replaced)
    {
        std::fprintf(stderr, "error: cannot move %s into %s: %s\n", name.string().c_str(), folder.string().c_str(),
                     cause.message().c_str());
        std::error_code error;
        for (const fs::path& file : moved)
            fs::remove(file, error);
        moved.clear();
        for (const fs::path& file : replaced)
        {
            fs::rename(setAsideFolder() / file, folder / file, error);
            if (!error)
                continue;
            std::fprintf(stderr, "error: cannot put %s back into %s: %s; it is in %s\n", file.string().c_str(),
                         folder.string().c_str(), error.message().c_str(), setAsideFolder().string().c_str());
            strandedFiles = true;
        }
        return false;
    }

    // Makes the missing folders of the path from the outside in, noting each; an existing path
    // that is not a folder, or a file among its parents, is refused before anything is made.
    bool createMissing()
    {
        std::error_code error;
        std::vector<fs::path> missing;
        fs::path existing = folder;
        while (!existing.empty() && !fs::exists(fs::symlink_status(existing, error)))
        {
            missing.push_back(existing);
            const fs::path parent = existing.parent_path();
            existing = parent == existing ? fs::path() : parent;
        }
        if (!existing.empty() && !fs::is_directory(existing, error))
        {
            std::fprintf(stderr, "error: %s is not a folder: the output goes into a folder\n",
                         existing.string().c_str());
            return false;
        }
        for (auto step = missing.rbegin(); step != missing.rend(); ++step)
        {
            if (!fs::create_directory(*step, error))
            {
                std::fprintf(stderr, "error: cannot create the folder %s: %s\n", step->string().c_str(),
                             error ? error.message().c_str() : "it appeared meanwhile");
                return false;
            }
            created.insert(created.begin(), *step);
        }
        return true;
    }

    fs::path folder;
    fs::path staging;
    std::vector<fs::path> created; // innermost first
    bool kept = false;
    bool strandedFiles = false;
};

OutputFolder* OutputFolder::prepared = nullptr;

void removeRunOutput()
{
    if (OutputFolder::prepared != nullptr)
        OutputFolder::prepared->removeWhatItMade();
}

// Writes the passes into the staging folder and moves them into place when every file was
// written.
bool writePasses(const std::vector<RenderPassId>& passes, OutputFolder& output, const std::string& baseName)
{
    const fs::path& staging = output.stagingPath();
    // The exporters read the render target while it renders; the hold keeps it meanwhile.
    const RenderTargetHold held = apiRenderEngineAccess::heldTarget();
    RenderTarget& target = held.target();
    MultiLayerExrExporter exr(target, FileName((staging / (baseName + ".exr")).string()), false,
                              ExrCompressionType::ZIP, true, {"software", ApiInfo::zizuzaName()}, false);
    DiscreteFileExporter png(target, FileName(staging.string()), baseName + "-%l.%e",
                             RenderPassesExporter::LDR_TONEMAP, false, ExrCompressionType::ZIP, false, false);
    std::vector<fs::path> moved;
    const bool written = runExporter(exr, passes) && runExporter(png, passes) && output.commit(moved);
    for (const fs::path& file : moved)
        std::printf("wrote %s\n", file.string().c_str());
    return written;
}

// The older demonstration: a diffuse and a glossy material mixed on one triangle whose placement
// moves over one second, with a render target that sees it under the daylight sky, saved as a
// package into the output folder (which the client renders as a scene file), and loaded back.
bool saveAndReload(const std::string& outputFolder, const RenderOptions& options)
{
    OutputFolder output;
    if (!output.prepare(outputFolder))
        return false;
    ApiRootNodeGraph& root = *ApiProjectManager::rootNodeGraph();
    ApiNode* material = createVarnishedClay(root);
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, root, false);
    mesh->setName("triangle");
    const Vec3<float> vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int counts[] = {3};
    const int indices[] = {0, 1, 2};
    mesh->set(A_VERTICES, vertices, 3, false);
    mesh->set(A_VERTICES_PER_POLY, counts, 1, false);
    mesh->set(A_POLY_VERTEX_INDICES, indices, 3, false);
    mesh->addDynamicPinForLoading(PT_MATERIAL, "surface");
    mesh->connectTo("surface", material, true, true);
    ApiNode* placement = ApiNode::create(NT_GEO_PLACEMENT, root, false);
    placement->connectTo(P_GEOMETRY, mesh, true, true);
    ApiNode* transform = placement->createInternal(P_TRANSFORM, NT_TRANSFORM_VALUE, false, true);
    Matrix<float> frames[2] = {Matrix<float>::identity(), Matrix<float>::identity()};
    frames[1].m[1].w = 2.0f;
    const float times[] = {0.0f};
    transform->setAnim(A_TRANSFORM, ApiTimeSampling(times, 1, 1.0f), frames, 2, true);
    if (ApiNode* target = createRenderTarget(root, options))
    {
        target->connectTo(P_MESH, placement, true, true);
        if (ApiNode* camera = target->inputNode(P_CAMERA))
            frameBounds(*camera, Bounds{{0, 0, 0}, {1, 1, 0}}, options);
        if (ApiNode* sky = target->createInternal(P_ENVIRONMENT, NT_ENV_DAYLIGHT, true, true))
        {
            sky->setPinValue(P_POWER, daylightPower, true);
            if (ApiNode* imager = target->inputNode(P_IMAGER))
                imager->setPinValue(P_EXPOSURE, daylightExposure, true);
        }
    }
    ApiChangeManager::update();
    const TimeSpan span = root.animationTimeSpan();
    std::printf("built %s, animated from %.1f s to %.1f s\n", material->name(), double(span.start), double(span.end));

    const std::string name = "zizuza_example.drux";
    if (!ApiProjectManager::saveProject(fs::absolute(output.stagingPath() / name).string().c_str()))
    {
        std::fprintf(stderr, "error: cannot save the package into %s\n", outputFolder.c_str());
        return false;
    }
    std::vector<fs::path> moved;
    if (!output.commit(moved))
        return false;
    const std::string package = fs::absolute(moved.front()).string();
    ApiProjectManager::resetProject();
    const bool loaded = ApiProjectManager::loadProject(package.c_str());
    ApiNode* reloaded = ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_MIX);
    std::printf("saved %s and loaded it back: %s, material \"%s\" at %.2f\n", package.c_str(),
                loaded ? "ok" : "failed", reloaded != nullptr ? reloaded->name() : "(none)",
                reloaded != nullptr ? double(reloaded->getPinFloat(P_AMOUNT)) : 0.0);
    return loaded && reloaded != nullptr;
}

// The script's text; false after an error line when the file cannot be read.
bool readScript(const fs::path& file, std::string& text)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream.good() || fs::is_directory(file))
    {
        std::fprintf(stderr, "error: cannot read the script %s\n", file.string().c_str());
        return false;
    }
    std::ostringstream content;
    content << stream.rdbuf();
    text = content.str();
    return true;
}

// What the script computed: every float value node of the graph, by name.
void printGraphValues(const ApiNodeGraph& graph, float input)
{
    ApiNodeArray values;
    graph.findNodes(NT_FLOAT, values, false);
    std::printf("input %g:", double(input));
    for (size_t i = 0; i < values.size(); ++i)
        std::printf(" \"%s\" = %g", values.get(i)->name(), double(values.get(i)->getFloat3(A_VALUE).x));
    std::printf(values.size() == 0 ? " (no value node)\n" : "\n");
}

// The script file's name as a graph name that Lua quotes whole in its error positions: short, one
// line, no quotes.
std::string scriptGraphName(const fs::path& file)
{
    std::string name = file.filename().string().substr(0, 40);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    return name.empty() ? "script" : name;
}

// What a scripted graph's A_EXECUTE asks of its next evaluation: nothing, or its script's
// onEvaluate. An evaluation that succeeds sets it back to nothing; one that fails (an error, a
// killed script) leaves it, and so does a graph whose script is not running (it failed before),
// which a change of its inputs does not evaluate at all.
constexpr int executeNothing = 0;
constexpr int executeEvaluate = 1;

// Loads the script into a scripted graph (named after the file, so that its errors name it),
// connects a float value node to the graph's first input and sets each input value in turn; the
// graph evaluates its script on each change. A script that does not load, raises an error or is
// killed by the sandbox fails the run: the library's line says why (printLogLine), the graph's
// A_EXECUTE says that it failed, whatever the line's wording.
bool runScript(const fs::path& file, const std::vector<float>& inputs)
{
    std::string text;
    if (!readScript(file, text))
        return false;
    ApiRootNodeGraph& root = *ApiProjectManager::rootNodeGraph();
    ApiNodeGraph* graph = ApiNodeGraph::create(GT_SCRIPTED, root);
    if (graph == nullptr)
        return false;
    graph->setName(scriptGraphName(file).c_str());
    graph->set(A_SCRIPT, text.c_str(), true);
    ApiNodeArray linkers;
    graph->getInputNodes(linkers);
    if (linkers.size() == 0 || linkers.get(0)->outType() != PT_FLOAT)
    {
        std::fprintf(stderr, "error: the script %s declares no float input (or did not start: see the lines above)\n",
                     file.string().c_str());
        return false;
    }
    ApiNode* value = ApiNode::create(NT_FLOAT, root, false);
    value->setName("input");
    linkers.get(0)->connectToIx(0, value, true, true);
    std::printf("script %s in graph \"%s\", input \"%s\"\n", file.string().c_str(), graph->name(),
                linkers.get(0)->name());
    for (float input : inputs)
    {
        graph->set(A_EXECUTE, executeEvaluate, false);
        value->set(A_VALUE, Vec3<float>{input, 0.0f, 0.0f}, true);
        ApiChangeManager::update();
        if (graph->getInt(A_EXECUTE) != executeNothing)
        {
            std::fprintf(stderr, "error: the script %s gave no result for the input %g\n", file.string().c_str(),
                         double(input));
            return false;
        }
        printGraphValues(*graph, input);
    }
    return true;
}

struct Arguments
{
    bool valid = true;
    std::string model;
    std::string outputFolder;
    RenderOptions options;
    int timeLimit = 0;
    bool package = false;
    std::string script;
    std::vector<float> inputs;
};

// False after an error line when the option's value lies outside [low, high]: a size beyond what
// the client renders is refused, never rounded into one the machine may not hold.
bool inRange(const TCLAP::ValueArg<int>& option, int low, int high)
{
    const int value = option.getValue();
    if (value >= low && value <= high)
        return true;
    std::fprintf(stderr, "error: --%s %d is outside %d to %d\n", option.getName().c_str(), value, low, high);
    return false;
}

Arguments parseArguments(int argc, char** argv)
{
    const RenderOptions defaults;
    TCLAP::CmdLine commandLine("Renders the material preview scene, an OBJ file, an Alembic archive or a scene file to "
                               "EXR and PNG files. "
                               "Exit codes: 0 every pass complete, 1 failure, 3 the time limit ended the render "
                               "(files saved), 130, 143 and 129 an interrupt, SIGTERM or SIGHUP ended it (files saved when the "
                               "passes had samples), 141 standard output went away (nothing saved).",
                               ' ', ApiInfo::zizuzaName());
    TCLAP::UnlabeledValueArg<std::string> model(
        "model",
        "OBJ file to render (its MTL materials included), an Alembic archive (its meshes, subdivision surfaces and "
        "curves), or a scene to render through its render target (a DRUX package or an RVS file); without it the "
        "material preview scene renders.",
        false, "", "file.obj|file.abc|file.drux|file.rvs", commandLine);
    TCLAP::ValueArg<std::string> output("o", "output",
                                        "Folder the EXR and PNG files (or the package) go to; made when missing. "
                                        "Files of the same names in it are replaced. Default: zizuza_renders.",
                                        false, "zizuza_renders", "folder", commandLine);
    TCLAP::ValueArg<int> samples("s", "samples",
                                 "Samples per pixel of every pass, 1 to 256000. Default: " +
                                     std::to_string(defaults.samples) + " (a scene file: its own).",
                                 false, defaults.samples, "count", commandLine);
    TCLAP::ValueArg<int> width("W", "width",
                               "Image width in pixels, 4 to 4096. Default: " + std::to_string(defaults.width) +
                                   " (a scene file: its own, also when -H alone is given).",
                               false, defaults.width, "pixels", commandLine);
    TCLAP::ValueArg<int> height("H", "height",
                                "Image height in pixels, 4 to 4096. Default: " + std::to_string(defaults.height) +
                                    " (a scene file: its own, also when -W alone is given).",
                                false, defaults.height, "pixels", commandLine);
    TCLAP::ValueArg<int> timeLimit("t", "time-limit",
                                   "Seconds the render may take; then the passes are saved with the samples they "
                                   "have (at least one) and the exit code is 3. Default: 0, wait for all samples.",
                                   false, 0, "seconds", commandLine);
    TCLAP::SwitchArg package("", "package",
                             "Save a small scene as a package into the output folder and load it back instead.",
                             commandLine);
    TCLAP::ValueArg<std::string> script("", "script",
                                        "Load a Lua script into a scripted graph, drive its first input and "
                                        "print what the script computed, instead of rendering.",
                                        false, "", "file.lua", commandLine);
    TCLAP::MultiArg<float> inputs("i", "input", "Value for the script's first input (repeatable). Default: 1 and 2.5.",
                                  false, "number", commandLine);
    commandLine.parse(argc, argv);
    Arguments arguments;
    arguments.model = model.getValue();
    arguments.outputFolder = output.getValue();
    arguments.valid = inRange(width, 4, 4096) & inRange(height, 4, 4096) & inRange(samples, 1, 256000) &
                      inRange(timeLimit, 0, std::numeric_limits<int>::max());
    arguments.options = {width.getValue(), height.getValue(), samples.getValue(),
                         width.isSet(), height.isSet(), samples.isSet()};
    arguments.timeLimit = timeLimit.getValue();
    arguments.package = package.getValue();
    arguments.script = script.getValue();
    arguments.inputs = inputs.getValue();
    if (arguments.inputs.empty())
        arguments.inputs = {1.0f, 2.5f};
    return arguments;
}

// The model's name without its extension, file-safe.
std::string fileBaseName(const std::string& model)
{
    const std::string name = fileSafeName(fs::path(model).stem().string());
    return name.empty() ? "model" : name;
}

// The scene's geometry compiles on the library's compiler thread (showGeometry); the callback
// has nothing to do, the wait loop sees the new change level's statistics.
void noteCompiled(uint64_t, void*)
{
}

int render(const Arguments& arguments)
{
    const bool preview = arguments.model.empty();
    const bool scene = !preview && isSceneFile(arguments.model);
    if (!preview && !modelReadable(arguments.model))
        return exitFailed;
    OutputFolder output;
    if (!output.prepare(arguments.outputFolder))
        return exitFailed;
    ApiRenderEngine::setAsyncUpdateCallback(noteCompiled, nullptr);
    ApiNode* target = nullptr;
    if (preview)
        target = showPreviewScene(arguments.options);
    else if (scene)
        target = showSceneFile(arguments.model, arguments.options);
    else if (extensionOf(arguments.model) == ".abc")
        target = showAlembicScene(arguments.model, arguments.options);
    else
        target = showObjScene(arguments.model, arguments.options);
    if (target == nullptr)
        return exitFailed;
    if (scene)
        std::printf("rendering %s\n", arguments.model.c_str());
    else
        std::printf("rendering %s at %d x %d, %d samples\n", preview ? "the material preview scene" : arguments.model.c_str(),
                    arguments.options.width, arguments.options.height, arguments.options.samples);
    const RenderedPasses rendered = waitForPasses(passCountOf(*target), arguments.timeLimit);
    if (rendered.passes.empty())
        return rendered.exitCode == exitComplete ? exitFailed : rendered.exitCode;
    const std::string baseName = preview ? "preview" : fileBaseName(arguments.model);
    return writePasses(rendered.passes, output, baseName) ? rendered.exitCode : exitFailed;
}
} // namespace

int main(int argc, char** argv)
{
    // Line by line also into a pipe or a log file, so that progress shows while it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Arguments arguments = parseArguments(argc, argv);
    if (!arguments.valid)
        return exitFailed;
    std::signal(SIGINT, noteInterrupt);
    std::signal(SIGTERM, noteInterrupt);
    std::signal(SIGHUP, noteInterrupt);
    // A closed pipe fails the writes instead of killing the process: the run then stops and
    // removes what it made (outputGone).
    std::signal(SIGPIPE, SIG_IGN);
    // Registered before the start: the library's log reaches this client from its first line. The
    // library's stop drops every callback, so a client registers again before a later start.
    logTitle = std::string(ApiInfo::zizuzaName()) + " (" + std::to_string(ApiInfo::zizuzaVersion()) + ")";
    ApiLogManager::registerLogCallbackProc(printLogLine);
    const char* errorText = nullptr;
    if (!apiMode_Shared_start("zizuza_example", true, &errorText))
    {
        std::fprintf(stderr, "error: the library did not start: %s\n", errorText != nullptr ? errorText : "");
        return exitFailed;
    }
    int result = exitComplete;
    if (!arguments.script.empty())
        result = runScript(arguments.script, arguments.inputs) ? exitComplete : exitFailed;
    else if (arguments.package)
        result = saveAndReload(arguments.outputFolder, arguments.options) ? exitComplete : exitFailed;
    else
        result = render(arguments);
    // Without the callback the target's removal compiles at once; a compile still running is
    // cancelled.
    ApiRenderEngine::setAsyncUpdateCallback(nullptr, nullptr);
    ApiRenderEngine::setRenderTargetNode(nullptr);
    ApiRenderEngine::stopRendering();
    apiMode_Shared_exit();
    return result;
}
