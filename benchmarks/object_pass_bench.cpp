// The send thread's object pass after one object moved: the check (the walk, the grouping, the
// links compared), the regeneration (one transform write) and the flush of that change, in scenes
// of 10,000, 100,000 and 1,000,000 movable one-triangle objects (or the counts given as
// arguments); beside them, in the same run, one A_TRANSFORMS write and flush through the exported
// interface, which is all the engine must be told (the whole transform array of the scatter that
// places the moved object). The pass's cost per object is printed, and the objects reached from
// the render target are counted: every object must render, also past what one engine group node
// takes.
// Each scene size runs in a process of its own (the program runs itself with --one N), so that
// its peak resident memory is its own: the time from the export's start to the first image with
// every object, the resident memory the export added over the host documents per object, and
// the process's peak per object are printed beside the pass. Every size runs twice: with
// objects that share one mesh (the same points) and with objects of their own geometry
// (distinct points, one mesh each); the last line gives the export's bytes per object of both
// at the largest size, beside the goal of 4 KB a distinct object (distinct objects at 1,000,000
// need some 5 GB more than shared ones).
// The regeneration after the move is the export's end of activity for that edit: its growth from
// the smallest scene to the largest is printed too (work that follows the edit, not the scene,
// gives a ratio near 1).
// The figure the user waits for is the last: from the host's edit of one object (moved) to the
// next image that shows it, with its parts (the dirty scan that notices the edit, the check, the
// regeneration, the engine's flush, the wait for the image), medians of the moves; its growth
// per object from the smallest scene to the largest is the last line.
// With --host-road, the user's road: for each count, shared and distinct geometry, the live
// viewer started as the user starts it and moves made as the host's object manager makes them
// (undo step, change event), to the engine's change level and to the image of it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/ChangeFlush.h"
#include "core/MyPrefs.h"
#include "export/ExportIds.h"
#include "export/GeometryGroupTree.h"
#include "export/updatemanager.h"
#include "live/zizuzaLive.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace {

constexpr int kRepeats = 3;
// Moves per size for the edit-to-image figure (--moves M changes it, for profiles).
constexpr int kMoves = 5;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Triangles in a grid: cheap meshes, so the scene's size is its object count. Shared: every
// triangle has the same points (the objects share one mesh); distinct: each its own.
BaseDocument* generatedScene(int objects, bool distinct = false, BaseDocument* into = nullptr)
{
    SceneBuilder scene(into);
    scene.renderSize(64, 48);
    std::vector<Vector64> points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const std::vector<CPolygon> polygons = {CPolygon(0, 1, 2)};
    for (int i = 0; i < objects; ++i)
    {
        if (distinct)
            points[2].y = 10.0 + Float(i % 997) * 0.01 + Float(i / 997) * 1e-5;
        scene.polygon("Tri " + std::to_string(i), points, polygons).at(Vector64(Float(i % 300) * 20.0, Float(i / 300) * 20.0, 0));
    }
    scene.camera("Camera").at(Vector64(3000, 3000, -20000)).sceneCamera("Camera");
    return scene.release();
}

// The objects the render target reaches through mesh group 1: the transforms of the scatter
// nodes with geometry there (objects that share a mesh are the transforms of one scatter).
size_t reachedObjects()
{
    Zizuza::ApiNode* main = mainGroupOf(RVLLIVE->renderTarget);
    std::vector<Zizuza::ApiNode*> leaves;
    if (main != nullptr)
        collectGroupLeaves(main->connectedNodeIx(unsigned(MAIN_GROUP_FIRST_MESH + 1)), leaves);
    std::unordered_set<Zizuza::ApiNode*> reached;
    size_t objects = 0;
    for (Zizuza::ApiNode* leaf : leaves)
        if (leaf->type() == NT_GEO_SCATTER && leaf->connectedNode(P_GEOMETRY) != nullptr && reached.insert(leaf).second)
            objects += leaf->getMatrixArray(A_TRANSFORMS).size;
    return objects;
}

// A field of /proc/self/status in bytes (VmRSS: resident now, VmHWM: the peak).
double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atof(line.c_str() + length + 1) * 1024.0;
    return 0.0;
}

// Waits until the render shows the change level given (bounded: false at the bound).
bool waitForImage(uint64_t level, double boundSeconds)
{
    const Clock::time_point start = Clock::now();
    while (Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < level)
    {
        if (millisecondsSince(start) > boundSeconds * 1000.0 || Zizuza::ApiRenderEngine::isRenderFailure())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

// The figures of one scene size; the child prints them after its row for the parent.
struct SizeFigures
{
    double passPerObjectUs = 0.0;
    double exportBytesPerObject = 0.0;
    double regenerationMs = 0.0;
    double editToImageMs = 0.0;
};

// The parts of one move, from the host's edit to the image that shows it.
struct MoveParts
{
    std::vector<double> scan, check, regen, flush, image, total;
};

int runOneSize(int objects, bool distinct, int moves);
int runHostRoad(int objects, bool distinct, int moves);

// Runs each size in a child process (this program with --one N), prints its rows and the
// growth of the per-object figures from the first size to the last.
int runSizes(const char* self, const std::vector<int>& counts, int moves)
{
    std::printf("check and regeneration after one object moved (best of %d), beside one transform write and flush;\n", kRepeats);
    std::printf("sent: from the export's start to the flush of the user's document's first pass; first image: from the export's\n"
                "start to the first image of every object; export KB/obj: resident memory the export added over the two host\n"
                "documents, per object; peak KB/obj: the process's peak resident memory per object\n");
    std::printf("%10s %9s %10s %10s %10s %12s %10s %16s %10s %10s %10s %14s %12s\n", "objects", "geometry", "check ms", "regen ms", "pass ms",
                "pass us/obj", "flush ms", "write+flush ms", "reached", "sent s", "first s", "export KB/obj", "peak KB/obj");
    // Per geometry (shared, distinct), per size.
    std::vector<SizeFigures> figuresOf[2];
    for (int objects : counts)
        for (const bool distinct : {false, true})
        {
            const std::string command = std::string(self) + " --one " + std::to_string(objects) + " --moves " + std::to_string(moves) +
                                        (distinct ? " --distinct" : "");
            std::unique_ptr<FILE, int (*)(FILE*)> child(popen(command.c_str(), "r"), pclose);
            if (child == nullptr)
                return 1;
            char line[512];
            bool got = false;
            while (std::fgets(line, sizeof line, child.get()) != nullptr)
            {
                SizeFigures f;
                if (std::sscanf(line, "#figures %lf %lf %lf %lf", &f.passPerObjectUs, &f.exportBytesPerObject, &f.regenerationMs,
                                &f.editToImageMs) == 4)
                {
                    figuresOf[distinct].push_back(f);
                    got = true;
                }
                else
                    std::fputs(line, stdout);
            }
            if (!got)
            {
                std::printf("%10d %9s: the run of this size failed\n", objects, distinct ? "distinct" : "shared");
                return 1;
            }
        }
    const std::vector<SizeFigures>& figures = figuresOf[0];
    const SizeFigures& first = figures.front();
    const SizeFigures& last = figures.back();
    std::printf("per object, %d objects against %d: pass %.2f (goal <= 2), export memory %.2f\n", counts.back(), counts.front(),
                first.passPerObjectUs > 0.0 ? last.passPerObjectUs / first.passPerObjectUs : 0.0,
                first.exportBytesPerObject > 0.0 ? last.exportBytesPerObject / first.exportBytesPerObject : 0.0);
    std::printf("end of activity after the move (the regeneration), %d objects against %d: %.3f ms against %.3f ms, ratio %.2f "
                "(following the edit: near 1; following the scene: %.0f)\n",
                counts.back(), counts.front(), last.regenerationMs, first.regenerationMs,
                first.regenerationMs > 0.0 ? last.regenerationMs / first.regenerationMs : 0.0, double(counts.back()) / double(counts.front()));
    const double firstPerObject = first.editToImageMs / counts.front();
    const double lastPerObject = last.editToImageMs / counts.back();
    std::printf("edit to image per object, %d objects against %d: %.3f ms against %.3f ms, ratio %.3f (following the edit: %.3f; "
                "following the scene: 1)\n",
                counts.back(), counts.front(), last.editToImageMs, first.editToImageMs, firstPerObject > 0.0 ? lastPerObject / firstPerObject : 0.0,
                double(counts.front()) / double(counts.back()));
    const double distinctBytes = figuresOf[1].back().exportBytesPerObject;
    std::printf("export memory per object at %d objects: shared %.0f bytes, distinct %.0f bytes (goal for distinct <= 4096: %s)\n",
                counts.back(), last.exportBytesPerObject, distinctBytes, distinctBytes <= 4096.0 ? "met" : "not met");
    return 0;
}

// The user's road for each size, shared and distinct geometry, each in a process of its own
// (this program with --road N).
int runRoads(const char* self, const std::vector<int>& counts, int moves)
{
    std::printf("one object moved as the user moves it: the host's edit (undo step, change event) with the live viewer open, to the\n"
                "engine's new change level (reach) and to the image of it (image); medians of %d moves, each after the last one's image\n",
                moves);
    std::printf("%10s %10s %10s %10s %12s %12s\n", "objects", "geometry", "reach ms", "image ms", "scan visits", "check visits");
    for (int objects : counts)
        for (const char* geometry : {"shared", "distinct"})
        {
            const std::string command = std::string(self) + " --road " + std::to_string(objects) + " --moves " + std::to_string(moves) +
                                        (std::strcmp(geometry, "distinct") == 0 ? " --distinct" : "");
            if (std::system(command.c_str()) != 0)
                std::printf("%10d %10s: the run failed\n", objects, geometry);
        }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int one = 0;
    int road = 0;
    bool distinct = false;
    bool roads = false;
    int moves = kMoves;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--one") == 0 && i + 1 < argc)
            one = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--moves") == 0 && i + 1 < argc)
            moves = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--road") == 0 && i + 1 < argc)
            road = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--distinct") == 0)
            distinct = true;
        else if (std::strcmp(argv[i], "--host-road") == 0)
            roads = true;
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (road > 0)
        return runHostRoad(road, distinct, moves);
    if (one > 0)
        return runOneSize(one, distinct, moves);
    if (counts.empty())
        counts = {10000, 100000, 1000000};
    if (roads)
        return runRoads(argv[0], counts, moves);
    return runSizes(argv[0], counts, moves);
}

namespace {

// Moves the object once per round, each round after the image of the last, and times each part
// on the way from the host's edit to the next image.
bool measureEditToImage(BaseDocument* doc, BaseObject* moved, int moves, MoveParts& parts)
{
    // The live update's scan has taken the counts of the scene before the user's edit.
    RVLLIVE->dirtyChecker.checkScene(doc);
    for (int r = 0; r < moves; ++r)
    {
        if (!waitForImage(Zizuza::ApiRenderEngine::getCurrentChangeLevel(), 600.0))
            return false;
        const Clock::time_point edit = Clock::now();
        moved->SetRelPos(Vector64(Float(r % 7 + 1) * 7.0, Float(r % 3) * 3.0, 0));
        Clock::time_point start = Clock::now();
        const Int32 dirty = RVLLIVE->dirtyChecker.checkScene(doc);
        parts.scan.push_back(millisecondsSince(start));
        start = Clock::now();
        const Int32 flags = sendThread->objectPass.checkObjectsNEW(doc, 0, 0);
        parts.check.push_back(millisecondsSince(start));
        start = Clock::now();
        const bool changed = sendThread->objectPass.GenerateObjectsNEW(doc, 1, 0, 1);
        parts.regen.push_back(millisecondsSince(start));
        start = Clock::now();
        ApiUpdate(true, String("bench"));
        parts.flush.push_back(millisecondsSince(start));
        if ((dirty & UPDATEFLAG_GEOMETRY) == 0 || flags != UPDATEFLAG_GEOMETRY || !changed)
        {
            std::printf("the move was not seen (scan %d, flags %d)\n", dirty, flags);
            return false;
        }
        start = Clock::now();
        if (!waitForImage(Zizuza::ApiRenderEngine::getCurrentChangeLevel(), 600.0))
            return false;
        parts.image.push_back(millisecondsSince(start));
        parts.total.push_back(millisecondsSince(edit));
    }
    return true;
}

HostSessionOptions realClock()
{
    HostSessionOptions options;
    options.virtualClock = false;
    return options;
}

// The plug-in as the host starts it, in the session made before.
bool pluginStarted()
{
    plugintest::copyPluginTexts();
    if (PluginStart() && RVLLIVE != nullptr && rvlPrefs != nullptr && sendThread != nullptr)
        return true;
    std::printf("the plug-in did not start\n");
    return false;
}

int runOneSize(int objects, bool distinct, int moves)
{
    HostSession session(realClock());
    if (!pluginStarted())
        return 1;
    rvlPrefs->allMovable = true;
    RVLLIVE->deviceManager.restoreDeviceStates(RVLLIVE->getStatus());
    {
        BaseDocument* doc = generatedScene(objects, distinct);
        BaseDocument* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
        const double documentsResident = statusBytes("VmRSS");
        const Clock::time_point exportStart = Clock::now();
        if (!RVLLIVE->liveExport.transferScene(doc, copy, 0, nullptr))
        {
            std::printf("the export gave up\n");
            return 1;
        }
        RVLLIVE->liveExport.giveUpExport();
        // The user's document: its first check rebinds the links.
        sendThread->objectPass.checkObjectsNEW(doc, 0, 0);
        sendThread->objectPass.GenerateObjectsNEW(doc, 1, 0, 1);
        ApiUpdate(true, String("bench"));
        const double exportedSeconds = millisecondsSince(exportStart) / 1000.0;
        const bool imaged = waitForImage(Zizuza::ApiRenderEngine::getCurrentChangeLevel(), 600.0);
        const double firstImageSeconds = millisecondsSince(exportStart) / 1000.0;
        const double exportResident = statusBytes("VmRSS") - documentsResident;
        BaseObject* moved = doc->GetFirstObject();
        ObjectLink* link = nullptr;
        for (ObjectLink& l : sendThread->objectPass.linkers[1].links)
            if (l.object == moved)
                link = &l;
        double checkBest = 1e300, regenBest = 1e300, flushBest = 1e300, writeBest = 1e300;
        for (int r = 0; r < kRepeats; ++r)
        {
            moved->SetRelPos(Vector64(Float(r + 1) * 5.0, 0, 0));
            Clock::time_point start = Clock::now();
            const Int32 flags = sendThread->objectPass.checkObjectsNEW(doc, 0, 0);
            checkBest = std::min(checkBest, millisecondsSince(start));
            start = Clock::now();
            const bool changed = sendThread->objectPass.GenerateObjectsNEW(doc, 1, 0, 1);
            regenBest = std::min(regenBest, millisecondsSince(start));
            start = Clock::now();
            ApiUpdate(true, String("bench"));
            flushBest = std::min(flushBest, millisecondsSince(start));
            if (flags != UPDATEFLAG_GEOMETRY || !changed)
            {
                std::printf("the move was not seen (flags %d)\n", flags);
                return 1;
            }
            // The scatter that places the moved object: its own, or its chunk of its shared
            // mesh's objects, whose transforms are written whole.
            Zizuza::ApiNode* scatter = link != nullptr ? sendThread->objectPass.placementOf(*link) : nullptr;
            if (scatter != nullptr)
            {
                const Zizuza::ApiArray<Zizuza::Matrix<float>> sent = scatter->getMatrixArray(A_TRANSFORMS);
                std::vector<Zizuza::Matrix<float>> transforms(sent.data, sent.data + sent.size);
                if (transforms.empty())
                    transforms.push_back(Zizuza::Matrix<float>::identity());
                start = Clock::now();
                scatter->set(A_TRANSFORMS, transforms.data(), transforms.size(), true);
                Zizuza::ApiChangeManager::update();
                writeBest = std::min(writeBest, millisecondsSince(start));
            }
        }
        MoveParts parts;
        if (!measureEditToImage(doc, moved, moves, parts))
        {
            std::printf("%10d: no image after a move\n", objects);
            return 1;
        }
        const double pass = checkBest + regenBest;
        const double peak = statusBytes("VmHWM");
        char first[32];
        std::snprintf(first, sizeof first, imaged ? "%.2f" : "> %.0f", firstImageSeconds);
        std::printf("%10d %9s %10.3f %10.3f %10.3f %12.4f %10.3f %16.3f %10zu %10.2f %10s %14.2f %12.2f\n", objects,
                    distinct ? "distinct" : "shared", checkBest, regenBest, pass,
                    1000.0 * pass / objects, flushBest, writeBest, reachedObjects(), exportedSeconds, first,
                    exportResident / 1024.0 / objects, peak / 1024.0 / objects);
        std::printf("%10s edit to image %.3f ms: scan %.3f, check %.3f, regen %.3f, flush %.3f, image %.3f (medians of %d moves)\n", "",
                    median(parts.total), median(parts.scan), median(parts.check), median(parts.regen), median(parts.flush), median(parts.image),
                    moves);
        std::printf("#figures %f %f %f %f\n", 1000.0 * pass / objects, exportResident / objects, regenBest, median(parts.total));
        Zizuza::ApiRenderEngine::stopRendering();
        RVLLIVE->StopAndResetRender();
        BaseDocument::Free(copy);
        BaseDocument::Free(doc);
    }
    closeZizuzaLive();
    return 0;
}

// The render's image of the engine's current state has come.
bool imageIsCurrent()
{
    return Zizuza::ApiRenderEngine::getRenderImageChangeLevel() >= Zizuza::ApiRenderEngine::getCurrentChangeLevel() &&
           Zizuza::ApiRenderEngine::getRenderTargetNode() != nullptr;
}

int runHostRoad(int objects, bool distinct, int moves)
{
    HostSession session(realClock());
    if (!pluginStarted())
        return 1;
    BaseDocument* doc = session.newDocument();
    generatedScene(objects, distinct, doc);
    SetActiveDocument(doc);
    // The live viewer as the user opens and starts it, and the draw a host makes meanwhile.
    session.callCommand(1029499);
    session.runPending();
    SpecialEventAdd(18016, 0, 0);
    constexpr Int64 kBound = 600000;
    if (!session.runUntil([] { return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && imageIsCurrent(); }, kBound))
    {
        std::printf("%10d: no first image\n", objects);
        return 1;
    }
    DrawViews(DRAWFLAGS_0);
    BaseObject* moved = doc->GetFirstObject();
    for (int i = 0; i < objects / 2 && moved->GetNext() != nullptr; ++i)
        moved = moved->GetNext();
    std::vector<double> reach, image;
    for (int r = 0; r < moves; ++r)
    {
        if (!session.runUntil(imageIsCurrent, kBound))
            return 1;
        const uint64_t before = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
        const Clock::time_point edit = Clock::now();
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, moved);
        moved->SetRelPos(moved->GetRelPos() + Vector64(r % 2 == 0 ? -40.0 : 40.0, 0, 0));
        doc->EndUndo();
        session.objectEdited(moved);
        if (!session.runUntil([before] { return Zizuza::ApiRenderEngine::getCurrentChangeLevel() > before; }, kBound))
        {
            std::printf("%10d: move %d never reached the engine\n", objects, r + 1);
            return 1;
        }
        reach.push_back(millisecondsSince(edit));
        if (!session.runUntil(imageIsCurrent, kBound))
            return 1;
        image.push_back(millisecondsSince(edit));
    }
    std::printf("%10d %10s %10.2f %10.2f %12d %12d\n", objects, distinct ? "distinct" : "shared", median(reach), median(image),
                RVLLIVE->dirtyChecker.lastScanVisits(), sendThread->objectPass.lastCheckVisits());
    Zizuza::ApiRenderEngine::stopRendering();
    RVLLIVE->StopAndResetRender();
    closeZizuzaLive();
    return 0;
}

} // namespace
