// The send thread's object pass after one object moved: the check (the walk, the grouping, the
// links compared), the regeneration (one transform write) and the flush of that change, in scenes
// of 1,000, 10,000, 100,000 and 1,000,000 movable objects (or the counts given as arguments);
// beside them, in the same run, one A_TRANSFORMS write and flush through the exported interface,
// which is all the engine must be told. The pass's cost per object is printed, and the scatter
// nodes reached from the render target are counted: every object must render, also past what one
// engine group node takes.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <cstdlib>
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

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Triangles in a grid: cheap meshes, so the scene's size is its object count.
BaseDocument* generatedScene(int objects)
{
    SceneBuilder scene;
    scene.renderSize(64, 48);
    const std::vector<Vector64> points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const std::vector<CPolygon> polygons = {CPolygon(0, 1, 2)};
    for (int i = 0; i < objects; ++i)
        scene.polygon("Tri " + std::to_string(i), points, polygons).at(Vector64(Float(i % 300) * 20.0, Float(i / 300) * 20.0, 0));
    scene.camera("Camera").at(Vector64(3000, 3000, -20000)).sceneCamera("Camera");
    return scene.release();
}

// The scatter nodes with geometry that the render target reaches through mesh group 1.
size_t reachedScatters()
{
    Zizuza::ApiNode* main = mainGroupOf(RVLLIVE->renderTarget);
    std::vector<Zizuza::ApiNode*> leaves;
    if (main != nullptr)
        collectGroupLeaves(main->connectedNodeIx(unsigned(MAIN_GROUP_FIRST_MESH + 1)), leaves);
    std::unordered_set<Zizuza::ApiNode*> reached;
    for (Zizuza::ApiNode* leaf : leaves)
        if (leaf->type() == NT_GEO_SCATTER && leaf->connectedNode(P_GEOMETRY) != nullptr)
            reached.insert(leaf);
    return reached.size();
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HostSessionOptions options;
    options.virtualClock = false;
    HostSession session(options);
    plugintest::copyPluginTexts();
    if (!PluginStart() || RVLLIVE == nullptr || rvlPrefs == nullptr || sendThread == nullptr)
    {
        std::printf("the plug-in did not start\n");
        return 1;
    }
    rvlPrefs->allMovable = true;
    RVLLIVE->deviceManager.restoreDeviceStates(RVLLIVE->getStatus());
    std::printf("check and regeneration after one object moved (best of %d), beside one transform write and flush\n", kRepeats);
    std::printf("%10s %10s %10s %10s %14s %10s %16s %10s\n", "objects", "check ms", "regen ms", "pass ms", "pass us/obj", "flush ms",
                "write+flush ms", "reached");
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000, 100000, 1000000};
    double firstPerObject = 0.0, lastPerObject = 0.0;
    for (int objects : counts)
    {
        BaseDocument* doc = generatedScene(objects);
        BaseDocument* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
        // The reset of the previous scene switched the devices off.
        RVLLIVE->deviceManager.restoreDeviceStates(RVLLIVE->getStatus());
        if (!RVLLIVE->liveExport.transferScene(doc, copy, 0, nullptr))
        {
            std::printf("the export gave up\n");
            return 1;
        }
        RVLLIVE->liveExport.giveUpExport();
        // The user's document: its first check rebinds the links.
        sendThread->checkObjectsNEW(doc, 0, 0);
        sendThread->GenerateObjectsNEW(doc, 1, 0, 1);
        ApiUpdate(true, String("bench"));
        BaseObject* moved = doc->GetFirstObject();
        ObjectLink* link = nullptr;
        for (ObjectLink& l : sendThread->linkers[1].links)
            if (l.object == moved)
                link = &l;
        double checkBest = 1e300, regenBest = 1e300, flushBest = 1e300, writeBest = 1e300;
        for (int r = 0; r < kRepeats; ++r)
        {
            moved->SetRelPos(Vector64(Float(r + 1) * 5.0, 0, 0));
            Clock::time_point start = Clock::now();
            const Int32 flags = sendThread->checkObjectsNEW(doc, 0, 0);
            checkBest = std::min(checkBest, millisecondsSince(start));
            start = Clock::now();
            const bool changed = sendThread->GenerateObjectsNEW(doc, 1, 0, 1);
            regenBest = std::min(regenBest, millisecondsSince(start));
            start = Clock::now();
            ApiUpdate(true, String("bench"));
            flushBest = std::min(flushBest, millisecondsSince(start));
            if (flags != UPDATEFLAG_GEOMETRY || !changed)
            {
                std::printf("the move was not seen (flags %d)\n", flags);
                return 1;
            }
            if (link != nullptr && link->scatter != nullptr)
            {
                const Zizuza::Matrix<float> m = Zizuza::Matrix<float>::identity();
                start = Clock::now();
                link->scatter->set(A_TRANSFORMS, &m, 1, true);
                Zizuza::ApiChangeManager::update();
                writeBest = std::min(writeBest, millisecondsSince(start));
            }
        }
        const double pass = checkBest + regenBest;
        lastPerObject = 1000.0 * pass / objects;
        if (firstPerObject == 0.0)
            firstPerObject = lastPerObject;
        std::printf("%10d %10.3f %10.3f %10.3f %14.4f %10.3f %16.3f %10zu\n", objects, checkBest, regenBest, pass, 1000.0 * pass / objects,
                    flushBest, writeBest, reachedScatters());
        Zizuza::ApiRenderEngine::stopRendering();
        RVLLIVE->StopAndResetRender();
        BaseDocument::Free(copy);
        BaseDocument::Free(doc);
    }
    closeZizuzaLive();
    std::printf("pass cost per object, %d objects against %d: %.2f (goal <= 2)\n", counts.back(), counts.front(),
                firstPerObject > 0.0 ? lastPerObject / firstPerObject : 0.0);
    return 0;
}
